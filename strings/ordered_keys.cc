#include "strings/ordered_keys.h"

namespace {

// Writes v big-endian into the 8 bytes at p, last byte first.
void PutBigEndian64(uint64 v, char* p) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

}  // namespace

void KeyFromUint128(uint128 u128, std::string* key) {
  key->resize(16);
  PutBigEndian64(Uint128High64(u128), &(*key)[0]);
  PutBigEndian64(Uint128Low64(u128), &(*key)[8]);
}

std::string Uint128ToKey(uint128 u128) {
  std::string key;
  KeyFromUint128(u128, &key);
  return key;
}
