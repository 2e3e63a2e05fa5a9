// Conversions of floating-point values to integer types that clamp at the
// integer type's bounds instead of overflowing:
//
//   int mb = util::castops::SaturatingFloatToInt<double, int>(bytes / 1e6);
//
// NaN converts to 0, values beyond the bounds (infinities included) to the
// nearest bound, everything else truncates toward zero. Pure functions.
#ifndef UTIL_CASTOPS_CASTOPS_H_
#define UTIL_CASTOPS_CASTOPS_H_

#include <cmath>
#include <limits>
#include <type_traits>

namespace util {
namespace castops {
namespace internal {

// Whether x, truncated, does not exceed the largest Int. Exact: a finite
// positive x below 2^e has its truncation at most Int's maximum exactly
// when e is at most Int's number of value bits.
template <typename Float, typename Int>
bool SmallerThanOrEqualToIntMax(Float x) {
  static_assert(std::is_floating_point_v<Float> && std::is_integral_v<Int>);
  if (x <= 0) return true;
  if (std::isnan(x) || std::isinf(x)) return false;
  int exponent = 0;
  std::frexp(x, &exponent);
  return exponent <= std::numeric_limits<Int>::digits;
}

}  // namespace internal

template <typename Float, typename Int>
Int SaturatingFloatToInt(Float x) {
  if (std::isnan(x)) return 0;
  if (!internal::SmallerThanOrEqualToIntMax<Float, Int>(x)) {
    return std::numeric_limits<Int>::max();
  }
  if (x < static_cast<Float>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  return static_cast<Int>(x);
}

}  // namespace castops
}  // namespace util

#endif  // UTIL_CASTOPS_CASTOPS_H_
