#include "strings/ordered_keys.h"

#include <string.h>

#include "base/logging.h"
#include "strings/split.h"

namespace {

// Writes the low n bytes of v big-endian into p, last byte first.
void PutBigEndian(uint64 v, int n, char* p) {
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

// The bytes of key, first to last, as a big-endian number.
uint64 GetBigEndian(StringPiece key) {
  uint64 value = 0;
  for (char c : key) value = value * 256 + static_cast<unsigned char>(c);
  return value;
}

constexpr uint32 kBias32 = uint32{1} << 31;
constexpr uint64 kBias64 = uint64{1} << 63;

// Maps a float bit pattern of width w to an unsigned integer ordered as
// the values: non-negative ones to the upper half, negative ones below.
template <typename U>
U OrderedBits(U p) {
  constexpr U kTop = U{1} << (sizeof(U) * 8 - 1);
  return (p & kTop) == 0 ? static_cast<U>(p + kTop) : static_cast<U>(U{0} - p);
}

template <typename U>
U UnorderedBits(U u) {
  constexpr U kTop = U{1} << (sizeof(U) * 8 - 1);
  return (u & kTop) != 0 ? static_cast<U>(u - kTop) : static_cast<U>(U{0} - u);
}

}  // namespace

void KeyFromUint32(uint32 u32, std::string* key) {
  key->resize(4);
  PutBigEndian(u32, 4, &(*key)[0]);
}

void KeyFromUint64(uint64 u64, std::string* key) {
  key->resize(8);
  PutBigEndian(u64, 8, &(*key)[0]);
}

void KeyFromUint128(uint128 u128, std::string* key) {
  key->resize(16);
  PutBigEndian(Uint128High64(u128), 8, &(*key)[0]);
  PutBigEndian(Uint128Low64(u128), 8, &(*key)[8]);
}

std::string Uint32ToKey(uint32 u32) {
  std::string key;
  KeyFromUint32(u32, &key);
  return key;
}

std::string Uint64ToKey(uint64 u64) {
  std::string key;
  KeyFromUint64(u64, &key);
  return key;
}

std::string Uint128ToKey(uint128 u128) {
  std::string key;
  KeyFromUint128(u128, &key);
  return key;
}

uint32 KeyToUint32(StringPiece key) {
  uint32 value;
  CHECK(key.size() == sizeof(value));
  value = static_cast<uint32>(GetBigEndian(key));
  return value;
}

uint64 KeyToUint64(StringPiece key) {
  uint64 value;
  CHECK(key.size() == sizeof(value));
  value = GetBigEndian(key);
  return value;
}

void KeyFromInt32(int32 i32, std::string* key) {
  key->resize(4);
  // The arithmetic shift keeps the sign in the bytes written.
  for (int i = 3; i >= 0; --i) {
    (*key)[static_cast<size_t>(i)] = static_cast<char>(i32 & 0xFF);
    i32 >>= 8;
  }
}

void KeyFromInt64(int64 i64, std::string* key) {
  key->resize(8);
  for (int i = 7; i >= 0; --i) {
    (*key)[static_cast<size_t>(i)] = static_cast<char>(i64 & 0xFF);
    i64 >>= 8;
  }
}

int32 KeyToInt32(StringPiece key) {
  int32 i32;
  CHECK(key.size() == sizeof(i32));
  i32 = static_cast<int32>(static_cast<uint32>(GetBigEndian(key)));
  return i32;
}

int64 KeyToInt64(StringPiece key) {
  int64 i64;
  CHECK(key.size() == sizeof(i64));
  i64 = static_cast<int64>(GetBigEndian(key));
  return i64;
}

void KeyFromDouble(double x, std::string* key) {
  uint64 bits;
  memcpy(&bits, &x, sizeof bits);
  KeyFromUint64(OrderedBits(bits), key);
}

void KeyFromFloat(float x, std::string* key) {
  uint32 bits;
  memcpy(&bits, &x, sizeof bits);
  KeyFromUint32(OrderedBits(bits), key);
}

std::string DoubleToKey(double x) {
  std::string key;
  KeyFromDouble(x, &key);
  return key;
}

std::string FloatToKey(float x) {
  std::string key;
  KeyFromFloat(x, &key);
  return key;
}

double KeyToDouble(StringPiece key) {
  const uint64 bits = UnorderedBits(KeyToUint64(key));
  double x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

float KeyToFloat(StringPiece key) {
  const uint32 bits = UnorderedBits(KeyToUint32(key));
  float x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

void OrderedStringFromInt32(int32 i32, std::string* key) {
  key->resize(4);
  PutBigEndian(static_cast<uint32>(i32) + kBias32, 4, &(*key)[0]);
}

void OrderedStringFromInt64(int64 i64, std::string* key) {
  key->resize(8);
  PutBigEndian(static_cast<uint64>(i64) + kBias64, 8, &(*key)[0]);
}

std::string Int32ToOrderedString(int32 i32) {
  std::string key;
  OrderedStringFromInt32(i32, &key);
  return key;
}

std::string Int64ToOrderedString(int64 i64) {
  std::string key;
  OrderedStringFromInt64(i64, &key);
  return key;
}

int32 OrderedStringToInt32(StringPiece key) {
  uint32 ui32;
  CHECK(key.size() == sizeof(ui32));
  ui32 = static_cast<uint32>(GetBigEndian(key));
  return static_cast<int32>(ui32 - kBias32);
}

int64 OrderedStringToInt64(StringPiece key) {
  uint64 ui64;
  CHECK(key.size() == sizeof(ui64));
  ui64 = GetBigEndian(key);
  return static_cast<int64>(ui64 - kBias64);
}

void ReverseOrderedStringFromInt32(int32 i32, std::string* key) {
  OrderedStringFromInt32(~i32, key);
}

void ReverseOrderedStringFromInt64(int64 i64, std::string* key) {
  OrderedStringFromInt64(~i64, key);
}

std::string Int32ToReverseOrderedString(int32 i32) {
  std::string key;
  ReverseOrderedStringFromInt32(i32, &key);
  return key;
}

std::string Int64ToReverseOrderedString(int64 i64) {
  std::string key;
  ReverseOrderedStringFromInt64(i64, &key);
  return key;
}

int32 ReverseOrderedStringToInt32(StringPiece key) {
  return ~OrderedStringToInt32(key);
}

int64 ReverseOrderedStringToInt64(StringPiece key) {
  return ~OrderedStringToInt64(key);
}

bool DictionaryParse(StringPiece text,
                     std::vector<std::pair<std::string, std::string>>* items) {
  for (StringPiece item : strings::Split(text, ",", strings::SkipEmpty())) {
    const std::vector<StringPiece> parts = strings::Split(item, ":");
    if (parts.size() != 2) return false;
    items->emplace_back(parts[0].ToString(), parts[1].ToString());
  }
  return true;
}
