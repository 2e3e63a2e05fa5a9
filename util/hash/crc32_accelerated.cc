// The CRC-32C engine on the SSE4.2 CRC32 instruction. Only built by the
// CRC family when the processor has the instruction; the functions that
// use it are compiled for SSE4.2 alone, so the rest of the tree keeps the
// baseline instruction set.

#include <nmmintrin.h>

#include "base/integral_types.h"
#include "util/coding/endian.h"
#include "util/hash/crc_internal.h"

namespace {

const uint32 kCRC32CPoly = 0x82F63B78;

inline void prefetch(const void* p) { __builtin_prefetch(p, 0, 0); }

// v * x^(8 B) for the skip table of B.
inline uint32 Skip(const uint32 (&table)[8][16], uint32 v) {
  return table[0][v & 0xF] ^ table[1][(v >> 4) & 0xF] ^
         table[2][(v >> 8) & 0xF] ^ table[3][(v >> 12) & 0xF] ^
         table[4][(v >> 16) & 0xF] ^ table[5][(v >> 20) & 0xF] ^
         table[6][(v >> 24) & 0xF] ^ table[7][v >> 28];
}

// CRCs of three streams of block bytes each, starting at p, p + block and
// p + 2 block; the first continues l, the others start from 0. Eight
// 8-byte steps per stream and pass, with prefetching when asked.
template <int kBlock, bool kPrefetch>
__attribute__((target("sse4.2"))) inline void ThreeStreams(
    const uint8* p, uint64* l0, uint64* l1, uint64* l2) {
  static_assert(kBlock % 64 == 0 || !kPrefetch, "passes of 64 bytes");
  const uint8* p1 = p + kBlock;
  const uint8* p2 = p + 2 * kBlock;
  uint64 c0 = *l0, c1 = 0, c2 = 0;
  for (int n = kBlock / 64; n != 0; --n) {
    if (kPrefetch) {
      prefetch(p + 256);
      prefetch(p1 + 256);
      prefetch(p2 + 256);
    }
    for (int i = 0; i != 64; i += 8) {
      c0 = _mm_crc32_u64(c0, LittleEndian::Load64(p + i));
      c1 = _mm_crc32_u64(c1, LittleEndian::Load64(p1 + i));
      c2 = _mm_crc32_u64(c2, LittleEndian::Load64(p2 + i));
    }
    p += 64;
    p1 += 64;
    p2 += 64;
  }
  for (int i = 0; i != kBlock % 64; i += 8) {
    c0 = _mm_crc32_u64(c0, LittleEndian::Load64(p + i));
    c1 = _mm_crc32_u64(c1, LittleEndian::Load64(p1 + i));
    c2 = _mm_crc32_u64(c2, LittleEndian::Load64(p2 + i));
  }
  *l0 = c0;
  *l1 = c1;
  *l2 = c2;
}

}  // namespace

void CRC32Accelerated::InitTables() {
  CRC32::InitTables();
  struct {
    int block;
    uint32 (*table)[16];
  } const skips[] = {
      {5440, skip_table_5440_},
      {1360, skip_table_1360_},
      {336, skip_table_336_},
  };
  for (const auto& skip : skips) {
    // 0x80 stands for x^24: over block - 3 zero bytes it becomes x^(8 B).
    uint64 c = 0x80;
    CRC32::ExtendByZeroes(&c, nullptr, skip.block - 3);
    uint32 power = static_cast<uint32>(c);
    for (int j = 7; j >= 0; --j) {
      for (int bit = 8; bit != 0; bit >>= 1) {
        skip.table[j][bit] = power;
        power = (power >> 1) ^ ((power & 1) != 0 ? kCRC32CPoly : 0);
      }
    }
    for (int j = 0; j != 8; ++j) {
      skip.table[j][0] = 0;
      for (int k = 2; k != 16; k <<= 1) {
        for (int i = 1; i != k; ++i) {
          skip.table[j][k + i] = skip.table[j][k] ^ skip.table[j][i];
        }
      }
    }
  }
}

__attribute__((target("sse4.2"))) void CRC32Accelerated::Extend(
    uint64* lo, uint64* hi, const void* bytes, int64 length) const {
  const uint8* p = static_cast<const uint8*>(bytes);
  const uint8* const e = p + length;
  uint32 l = static_cast<uint32>(*lo);

  if (e - p >= 8192) {
    while ((reinterpret_cast<uintptr_t>(p) & 7) != 0) l = _mm_crc32_u8(l, *p++);
  }

  if (e - p >= 131072) {
    // Three streams of a third each (in 64-byte passes), combined by
    // moving the earlier ones over the later ones' lengths.
    const int64 n = (e - p) / 3 / 64;
    const uint8* p1 = p + 64 * n;
    const uint8* p2 = p + 128 * n;
    uint64 c0 = l, c1 = 0, c2 = 0;
    for (int64 i = 0; i != n; ++i) {
      prefetch(p + 256);
      prefetch(p1 + 256);
      prefetch(p2 + 256);
      for (int j = 0; j != 64; j += 8) {
        c0 = _mm_crc32_u64(c0, LittleEndian::Load64(p + j));
        c1 = _mm_crc32_u64(c1, LittleEndian::Load64(p1 + j));
        c2 = _mm_crc32_u64(c2, LittleEndian::Load64(p2 + j));
      }
      p += 64;
      p1 += 64;
      p2 += 64;
    }
    ExtendByZeroes(&c0, hi, 64 * n);
    c0 ^= c1;
    ExtendByZeroes(&c0, hi, 64 * n);
    c0 ^= c2;
    l = static_cast<uint32>(c0);
    p = p2;
  }

  uint64 c0 = l, c1, c2;
  while (e - p >= 3 * 5440) {
    ThreeStreams<5440, true>(p, &c0, &c1, &c2);
    c0 = Skip(skip_table_5440_, Skip(skip_table_5440_, static_cast<uint32>(c0)) ^
                                    static_cast<uint32>(c1)) ^
         c2;
    p += 3 * 5440;
  }
  while (e - p >= 3 * 1360) {
    ThreeStreams<1360, false>(p, &c0, &c1, &c2);
    c0 = Skip(skip_table_1360_, Skip(skip_table_1360_, static_cast<uint32>(c0)) ^
                                    static_cast<uint32>(c1)) ^
         c2;
    p += 3 * 1360;
  }
  while (e - p >= 3 * 336) {
    ThreeStreams<336, false>(p, &c0, &c1, &c2);
    c0 = Skip(skip_table_336_, Skip(skip_table_336_, static_cast<uint32>(c0)) ^
                                   static_cast<uint32>(c1)) ^
         c2;
    p += 3 * 336;
  }
  while (e - p >= 16) {
    c0 = _mm_crc32_u64(c0, LittleEndian::Load64(p));
    c0 = _mm_crc32_u64(c0, LittleEndian::Load64(p + 8));
    p += 16;
  }
  l = static_cast<uint32>(c0);
  for (; p != e; ++p) l = _mm_crc32_u8(l, *p);
  *lo = l;
}
