// Order-preserving keys: every key of the input's bytes decodes to a value
// whose key is those bytes again (for floating point: unless it decodes to
// NaN, or is the all-zero key no value has), two keys compare as their
// values do, and
// comma-separated key:value text parses into items that join back to the
// text less its empty items.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "strings/ordered_keys.h"
#include "strings/stringpiece.h"

namespace {

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int SignOfCompare(StringPiece a, StringPiece b) {
  const int c = memcmp(a.data(), b.data(), static_cast<size_t>(a.size()));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Decodes two keys of the width of Decode's input from the two halves of
// bytes, checks each re-encodes to itself and that their order is their
// values' order (order: 1 where the layout keeps it, -1 where it reverses
// it, 0 where negative values break it).
template <typename T, typename Decode, typename Encode>
void CheckKeys(StringPiece bytes, size_t width, Decode decode, Encode encode, int order) {
  if (static_cast<size_t>(bytes.size()) < 2 * width) return;
  const StringPiece a = bytes.substr(0, width);
  const StringPiece b = bytes.substr(width, width);
  const T va = decode(a);
  const T vb = decode(b);
  CHECK(encode(va) == a.ToString());
  CHECK(encode(vb) == b.ToString());
  if (order != 0) CHECK_EQ(Sign(va, vb), order * SignOfCompare(a, b));
}

// A float key is a value's key when it encodes back; the keys that are
// not decode to NaN, or are all zero bytes (which decodes to 0.0).
template <typename T, typename Decode, typename Encode>
bool IsValueKey(StringPiece key, Decode decode, Encode encode) {
  const T v = decode(key);
  if (std::isnan(v)) return false;
  if (encode(v) == key.ToString()) return true;
  CHECK(v == 0 && key.find_first_not_of('\0') == StringPiece::npos);
  return false;
}

template <typename T, typename Decode, typename Encode>
void CheckFloatKeys(StringPiece bytes, size_t width, Decode decode, Encode encode) {
  if (static_cast<size_t>(bytes.size()) < 2 * width) return;
  const StringPiece a = bytes.substr(0, width);
  const StringPiece b = bytes.substr(width, width);
  if (!IsValueKey<T>(a, decode, encode) || !IsValueKey<T>(b, decode, encode)) return;
  CHECK_EQ(Sign(decode(a), decode(b)), SignOfCompare(a, b));
}

void CheckDictionary(StringPiece text) {
  std::vector<std::pair<std::string, std::string>> items;
  if (!DictionaryParse(text, &items)) return;
  std::string joined;
  for (const auto& item : items) {
    CHECK_EQ(item.first.find_first_of(":,"), std::string::npos);
    CHECK_EQ(item.second.find_first_of(":,"), std::string::npos);
    if (!joined.empty()) joined += ',';
    joined += item.first + ":" + item.second;
  }
  std::string expected;
  const size_t size = static_cast<size_t>(text.size());
  for (size_t start = 0; start <= size;) {
    size_t comma = text.find(',', start);
    if (comma == StringPiece::npos) comma = size;
    if (comma > start) {
      if (!expected.empty()) expected += ',';
      expected.append(text.data() + start, comma - start);
    }
    start = comma + 1;
  }
  CHECK(joined == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const StringPiece bytes(reinterpret_cast<const char*>(data), size);
  CheckKeys<uint32>(bytes, 4, KeyToUint32, Uint32ToKey, 1);
  CheckKeys<uint64>(bytes, 8, KeyToUint64, Uint64ToKey, 1);
  CheckKeys<int32>(bytes, 4, KeyToInt32,
                   [](int32 v) {
                     std::string k;
                     KeyFromInt32(v, &k);
                     return k;
                   },
                   0);
  CheckKeys<int64>(bytes, 8, KeyToInt64,
                   [](int64 v) {
                     std::string k;
                     KeyFromInt64(v, &k);
                     return k;
                   },
                   0);
  CheckKeys<int32>(bytes, 4, OrderedStringToInt32, Int32ToOrderedString, 1);
  CheckKeys<int64>(bytes, 8, OrderedStringToInt64, Int64ToOrderedString, 1);
  CheckKeys<int32>(bytes, 4, ReverseOrderedStringToInt32, Int32ToReverseOrderedString, -1);
  CheckKeys<int64>(bytes, 8, ReverseOrderedStringToInt64, Int64ToReverseOrderedString, -1);
  CheckFloatKeys<double>(bytes, 8, KeyToDouble, DoubleToKey);
  CheckFloatKeys<float>(bytes, 4, KeyToFloat, FloatToKey);
  CheckDictionary(bytes);
  return 0;
}
