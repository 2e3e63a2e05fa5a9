#include "util/hash/hash_to_32.h"

#include "util/hash/hash64_num.h"
#include "util/hash/string_hash.h"

namespace {

inline uint32 NonReserved(uint32 h) { return h == 0xFFFFFFFF ? 0xFFFFFFFE : h; }

}  // namespace

uint32 HashTo32(const char* s, size_t n) {
  return NonReserved(Hash32StringWithSeed(s, n, 314159265));
}

uint32 HashTo32(uint64 x) {
  return NonReserved(
      static_cast<uint32>(Hash64NumWithSeed(x, 0x2B992DDFA23249D6ull) >> 32));
}

uint32 HashTo32(int64 x) { return HashTo32(static_cast<uint64>(x)); }
