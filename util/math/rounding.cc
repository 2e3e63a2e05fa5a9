#include "util/math/rounding.h"

#include "base/once.h"
#include "util/coding/bits.h"

namespace util {
namespace math {

namespace {

struct Log10Entry {
  uint64 threshold;  // the smallest power of ten (>= 10) above 2^i
  int32 below;       // floor(log10 v) under the threshold
  int32 at_or_above;
};

struct RoundingLookupEntry {
  uint64 power;  // 10^s
  uint64 limit;  // largest multiple of 10^s that fits, minus 10^s / 2
};

Log10Entry log10_lookup_table[64];
RoundingLookupEntry uint64_lookup_table[kMaxDigitsUint64];
RoundingLookupEntry int64_lookup_table[19];
TavrelOnceType once = TAVREL_ONCE_INIT;

void InitLog10Table() {
  uint64 t = 10;
  int32 k = 0;
  for (int i = 0; i < 64; ++i) {
    log10_lookup_table[i].below = k;
    log10_lookup_table[i].threshold = t;
    const uint64 top = i == 63 ? ~uint64{0} : (uint64{2} << i) - 1;
    if (top >= t) {
      ++k;
      if (k < 19) t *= 10;  // 10^19 is the last power that fits
    }
    log10_lookup_table[i].at_or_above = k;
  }
}

void InitDecimalRoundingTables() {
  uint64 p = 1;
  for (int s = 0; s < kMaxDigitsUint64; ++s) {
    uint64_lookup_table[s] = {p, p * (~uint64{0} / p) - p / 2};
    if (s < 19) {
      const uint64 max63 = (uint64{1} << 63) - 1;
      int64_lookup_table[s] = {p, p * (max63 / p) - p / 2};
    }
    if (s < kMaxDigitsUint64 - 1) p *= 10;
  }
}

void InitStaticData() {
  InitLog10Table();
  InitDecimalRoundingTables();
}

uint64 RoundToNSignificantDigitsGeneric(uint64 v, int n,
                                        const RoundingLookupEntry* table) {
  if (v == 0 || n <= 0) return 0;
  const int scale = Log10Floor(v) - n + 1;
  if (scale <= 0) return v;
  const RoundingLookupEntry& entry = table[scale];
  const uint64 half = entry.power / 2;
  if (v < entry.limit) {
    v += half;
    return v - v % entry.power;
  }
  return entry.limit + half;
}

}  // namespace

uint64 RoundToNSignificantBitsUint64(uint64 v, int n) {
  if (v == 0 || n <= 0) return 0;
  const int shift = Bits::Log2FloorNonZero64(v) - n;
  if (shift < 0) return v;
  v >>= shift;
  v = (v + (v & 1)) << shift;
  if (v == 0) {
    // Wrapped: the value was just under 2^64.
    return n >= 64 ? ~uint64{0} : ~uint64{0} << (64 - n);
  }
  return v;
}

int64 RoundToNSignificantBitsInt64(int64 v, int n) {
  if (v < 0) {
    // Negated as unsigned: a magnitude of 2^63 comes back as INT64_MIN.
    return static_cast<int64>(
        0 - RoundToNSignificantBitsUint64(0 - static_cast<uint64>(v), n));
  }
  return static_cast<int64>(
      RoundToNSignificantBitsUint64(2 * static_cast<uint64>(v), n) / 2);
}

uint32 RoundToNSignificantBitsUint32(uint32 v, int n) {
  return static_cast<uint32>(
      RoundToNSignificantBitsUint64(static_cast<uint64>(v) << 32, n) >> 32);
}

int32 RoundToNSignificantBitsInt32(int32 v, int n) {
  if (v < 0) {
    return static_cast<int32>(
        0u - RoundToNSignificantBitsUint32(0u - static_cast<uint32>(v), n));
  }
  return static_cast<int32>(
      RoundToNSignificantBitsUint32(2 * static_cast<uint32>(v), n) >> 1);
}

int Log10Floor(uint64 v) {
  TavrelOnceInit(&once, &InitStaticData);
  if (v == 0) return -1;
  const Log10Entry& entry = log10_lookup_table[Bits::Log2FloorNonZero64(v)];
  return v < entry.threshold ? entry.below : entry.at_or_above;
}

uint64 RoundToNSignificantDigitsUint64(uint64 v, int n) {
  if (n >= kMaxDigitsUint64) return v;
  return RoundToNSignificantDigitsGeneric(v, n, uint64_lookup_table);
}

int64 RoundToNSignificantDigitsInt64(int64 v, int n) {
  if (n > 18) return v;
  if (v < 0) {
    return static_cast<int64>(0 - RoundToNSignificantDigitsGeneric(
        0 - static_cast<uint64>(v), n, int64_lookup_table));
  }
  return static_cast<int64>(RoundToNSignificantDigitsGeneric(
      static_cast<uint64>(v), n, int64_lookup_table));
}

}  // namespace math
}  // namespace util
