// Number parsing. The whole-text integer parsers agree with the C
// library's strtoll and strtoull in every base (0, 2 to 36): a text is
// accepted exactly when, less surrounding white space, it is one number in
// range (and unsigned texts carry no minus sign), and then with the same
// value; the value prints and reads back. A double that is read prints in
// shortest form and reads back to the same bits; fingerprints and 128-bit
// values print as hexadecimal that reads back.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/int128.h"
#include "base/logging.h"
#include "strings/number_format.h"
#include "strings/numbers.h"
#include "strings/stringpiece.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The C library's reading of the trimmed text: true with the value when
// all of it is one number in range.
template <typename T>
bool Reference(const std::string& text, int base, T* out) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  const std::string trimmed = text.substr(begin, end - begin);
  // strtol would skip white space after the sign, and reads "0x" alone as
  // 0; neither is a number here.
  if (trimmed.empty() || trimmed.find('\0') != std::string::npos) return false;
  size_t digits = trimmed[0] == '-' || trimmed[0] == '+' ? 1 : 0;
  if (digits < trimmed.size() && IsSpace(trimmed[digits])) return false;
  if (std::is_unsigned<T>::value && trimmed[0] == '-') return false;
  errno = 0;
  char* stop = nullptr;
  T value;
  if (std::is_unsigned<T>::value) {
    const unsigned long long v = strtoull(trimmed.c_str(), &stop, base);
    if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(v);
  } else {
    const long long v = strtoll(trimmed.c_str(), &stop, base);
    if (v > static_cast<long long>(std::numeric_limits<T>::max()) ||
        v < static_cast<long long>(std::numeric_limits<T>::min())) {
      return false;
    }
    value = static_cast<T>(v);
  }
  if (errno != 0 || stop != trimmed.c_str() + trimmed.size()) return false;
  *out = value;
  return true;
}

template <typename T, typename Parse>
void CheckInteger(const std::string& text, int base, Parse parse) {
  T ours = 0, theirs = 0;
  const bool ours_ok = parse(text, &ours, base);
  const bool theirs_ok = Reference(text, base, &theirs);
  CHECK_EQ(ours_ok, theirs_ok) << "base " << base << " text '" << text << "'";
  if (!ours_ok) return;
  CHECK_EQ(ours, theirs) << "base " << base << " text '" << text << "'";
  T back = 0;
  CHECK(parse(SimpleItoa(ours), &back, 10));
  CHECK_EQ(back, ours);
}

void CheckDouble(const std::string& text) {
  double value = 0;
  if (!safe_strtod(text, &value) || std::isnan(value)) return;
  const std::string printed = SimpleDtoa(value);
  double back = 0;
  CHECK(safe_strtod(printed, &back)) << printed;
  CHECK(memcmp(&back, &value, sizeof value) == 0) << text << " -> " << printed;
  float f = 0;
  if (!safe_strtof(text, &f) || std::isnan(f)) return;
  float fback = 0;
  CHECK(safe_strtof(SimpleFtoa(f), &fback));
  CHECK(memcmp(&fback, &f, sizeof f) == 0) << text << " -> " << SimpleFtoa(f);
}

void CheckHex(uint64 fp, uint128 big) {
  uint64 fp_back = 0;
  CHECK(StringToFp(FpToString(fp), &fp_back));
  CHECK_EQ(fp_back, fp);
  uint128 big_back = 0;
  CHECK(HexStringToUint128(Uint128ToHexString(big), &big_back));
  CHECK(big_back == big);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  FuzzedDataProvider p(data, size);
  int base = p.ConsumeIntegralInRange(0, 36);
  if (base == 1) base = 10;
  const uint64 fp = p.ConsumeIntegral<uint64>();
  const uint128 big = uint128(p.ConsumeIntegral<uint64>(), p.ConsumeIntegral<uint64>());
  const std::string text = p.ConsumeRemainingBytesAsString();
  CheckInteger<int32>(text, base, safe_strto32_base);
  CheckInteger<uint32>(text, base, safe_strtou32_base);
  CheckInteger<int64>(text, base, safe_strto64_base);
  CheckInteger<uint64>(text, base, safe_strtou64_base);
  CheckDouble(text);
  CheckHex(fp, big);
  return 0;
}
