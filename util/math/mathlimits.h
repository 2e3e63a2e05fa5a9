// MathLimits<T>: per-type constants and classification of values, for every
// arithmetic type. For integer types the floating tests are trivial (always
// finite, never NaN or infinite). Pure; any thread.
#ifndef UTIL_MATH_MATHLIMITS_H_
#define UTIL_MATH_MATHLIMITS_H_

#include <cmath>
#include <limits>

template <typename T>
struct MathLimits {
  static constexpr bool kIsSigned = std::numeric_limits<T>::is_signed;
  static constexpr bool kIsInteger = std::numeric_limits<T>::is_integer;
  static constexpr T kMin = std::numeric_limits<T>::lowest();
  static constexpr T kMax = std::numeric_limits<T>::max();
  // The smallest and largest positive values, and their negatives (0 for
  // unsigned types).
  static constexpr T kPosMin = kIsInteger ? T(1) : std::numeric_limits<T>::min();
  static constexpr T kPosMax = kMax;
  static constexpr T kNegMin = kIsSigned ? T(-kPosMin) : T(0);
  static constexpr T kNegMax = kMin;
  static constexpr T kEpsilon = kIsInteger ? T(1) : std::numeric_limits<T>::epsilon();
  // The usual error of a computed value: 32 epsilons for floating types.
  static constexpr T kStdError = kIsInteger ? T(0) : T(32 * kEpsilon);
  static constexpr int kMin10Exp = std::numeric_limits<T>::min_exponent10;
  static constexpr int kMax10Exp = std::numeric_limits<T>::max_exponent10;
  static constexpr int kPrecisionDigits = std::numeric_limits<T>::digits10;
  static constexpr T kNaN = std::numeric_limits<T>::quiet_NaN();
  static constexpr T kPosInf = std::numeric_limits<T>::infinity();
  static constexpr T kNegInf = -std::numeric_limits<T>::infinity();

  static bool IsFinite(T x) {
    if constexpr (kIsInteger) return true; else return std::isfinite(x);
  }
  static bool IsNaN(T x) {
    if constexpr (kIsInteger) return false; else return std::isnan(x);
  }
  static bool IsInf(T x) {
    if constexpr (kIsInteger) return false; else return std::isinf(x);
  }
  static bool IsPosInf(T x) { return IsInf(x) && x > 0; }
  static bool IsNegInf(T x) { return IsInf(x) && x < 0; }
};

#endif  // UTIL_MATH_MATHLIMITS_H_
