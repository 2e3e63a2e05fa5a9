#include "util/hash/hash_to_32.h"

#include "util/hash/string_hash.h"

uint32 HashTo32(const char* s, size_t n) {
  uint32 h = Hash32StringWithSeed(s, n, 314159265);
  return h == 0xFFFFFFFF ? 0xFFFFFFFE : h;
}
