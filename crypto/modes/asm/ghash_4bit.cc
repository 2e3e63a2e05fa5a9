// GHASH with Shoup's 4-bit tables: the portable family, for processors
// without carry-less multiply.
#include <string.h>

#include "crypto/modes/ghash.h"

namespace {

constexpr uint64_t CarrylessProduct(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  for (int i = 0; i < 64; i++) {
    if ((a >> i) & 1) r ^= b << i;
  }
  return r;
}

// Entry i reduces the 4 bits i shifted out of the low end: i times 0x1C20,
// carry-less, in the top 16 bits.
constexpr uint64_t Rem4(uint64_t i) { return CarrylessProduct(i, 0x1C20) << 48; }
constexpr uint64_t kRem4bit[16] = {
    Rem4(0),  Rem4(1),  Rem4(2),  Rem4(3),  Rem4(4),  Rem4(5),  Rem4(6),  Rem4(7),
    Rem4(8),  Rem4(9),  Rem4(10), Rem4(11), Rem4(12), Rem4(13), Rem4(14), Rem4(15),
};
static_assert(kRem4bit[1] == 0x1C20000000000000);
static_assert(kRem4bit[8] == 0xE100000000000000);

inline void ShiftIn(u128* z, const u128& entry) {
  const uint64_t rem = z->lo & 0xf;
  z->lo = (z->hi << 60) | (z->lo >> 4);
  z->hi = (z->hi >> 4) ^ kRem4bit[rem];
  z->hi ^= entry.hi;
  z->lo ^= entry.lo;
}

}  // namespace

extern "C" {

void gcm_gmult_4bit(uint64_t Xi[2], const u128 Htable[16]) {
  uint8_t x[16];
  memcpy(x, Xi, 16);
  u128 z = Htable[x[15] & 0xf];
  ShiftIn(&z, Htable[x[15] >> 4]);
  for (int i = 14; i >= 0; i--) {
    ShiftIn(&z, Htable[x[i] & 0xf]);
    ShiftIn(&z, Htable[x[i] >> 4]);
  }
  Xi[0] = __builtin_bswap64(z.hi);
  Xi[1] = __builtin_bswap64(z.lo);
}

void gcm_ghash_4bit(uint64_t Xi[2], const u128 Htable[16], const uint8_t* inp, size_t len) {
  do {
    uint64_t block[2];
    memcpy(block, inp, 16);
    Xi[0] ^= block[0];
    Xi[1] ^= block[1];
    gcm_gmult_4bit(Xi, Htable);
    inp += 16;
    len -= 16;
  } while (len > 0);
}

}  // extern "C"
