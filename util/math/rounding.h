// Integers brought to a number of significant bits or decimal digits,
// rounding half up in magnitude (negative values round away from zero as
// their magnitude does), saturating at the largest value of the requested
// precision instead of wrapping; and Log10Floor. Thread-safe: the decimal
// tables are built once on first use.
//
//   util::math::RoundToNSignificantDigitsUint64(123456, 2);   // 120000
#ifndef UTIL_MATH_ROUNDING_H_
#define UTIL_MATH_ROUNDING_H_

#include "base/integral_types.h"

namespace util {
namespace math {

uint64 RoundToNSignificantBitsUint64(uint64 value, int n);
int64 RoundToNSignificantBitsInt64(int64 value, int n);
uint32 RoundToNSignificantBitsUint32(uint32 value, int n);
int32 RoundToNSignificantBitsInt32(int32 value, int n);

uint64 RoundToNSignificantDigitsUint64(uint64 value, int n);
int64 RoundToNSignificantDigitsInt64(int64 value, int n);

// floor(log10 value); -1 for 0.
int Log10Floor(uint64 value);

constexpr int kMaxDigitsUint64 = 20;

}  // namespace math
}  // namespace util

#endif  // UTIL_MATH_ROUNDING_H_
