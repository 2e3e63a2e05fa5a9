// MathUtil: static numeric helpers: real roots of quadratic, cubic and
// quartic polynomials in extended precision, the extended Euclidean
// algorithm, harmonic-number, ln(n!) and log-binomial approximations, a
// fast double-to-int64 rounding, and tolerance comparisons. Pure and
// reentrant.
//
//   long double r1, r2;
//   int n = MathUtil::RealRootsForQuadratic(1, -3, 2, &r1, &r2);  // 2: 2, 1
#ifndef UTIL_MATH_MATHUTIL_H_
#define UTIL_MATH_MATHUTIL_H_

#include <math.h>

#include "base/integral_types.h"
#include "base/logging.h"
#include "util/math/mathlimits.h"

class MathUtil {
 public:
  // Roots of a x^2 + b x + c: 0, 1 or 2 of them. With a = 0 the equation
  // is linear and its second root is +infinity.
  static int RealRootsForQuadratic(long double a, long double b, long double c,
                                   long double* r1, long double* r2);
  static int DegenerateQuadraticRoots(long double b, long double c,
                                      long double* r1, long double* r2);
  static long double QuadraticDiscriminant(long double a, long double b,
                                           long double c) {
    return b * b - 4 * a * c;
  }
  // Whether rounding may have flipped the discriminant's sign.
  static bool QuadraticIsAmbiguous(long double a, long double b, long double c,
                                   long double discriminant,
                                   long double epsilon);
  // For a positive discriminant and a != 0 (else fatal); returns true.
  static bool RealQuadraticRoots(long double a, long double b, long double c,
                                 long double discriminant, long double* r1,
                                 long double* r2);
  // Roots of x^3 + a x^2 + b x + c: true with r1..r3 set (three real roots),
  // false with only r1.
  static bool RealRootsForCubic(long double a, long double b, long double c,
                                long double* r1, long double* r2,
                                long double* r3);
  // Roots of x^4 + a x^3 + b x^2 + c x + d into roots[4]; returns the count.
  static int RealRootsForQuartic(long double a, long double b, long double c,
                                 long double d, long double* roots);

  template <typename T>
  static int sgn(T x) {
    return x < 0 ? -1 : (x == 0 ? 0 : 1);
  }

  // gcd(a, b), with a x + b y = gcd.
  static uint32 ExtendedGCD(uint32 a, uint32 b, int32* x, int32* y);
  // The n-th harmonic number for n > 0; *error is the last term used.
  static double Harmonic(int64 n, double* error);
  // ln(x!).
  static double Stirling(double x);
  // ln of (n choose k); n >= k, n > 0, k >= 0.
  static double LogCombinations(int n, int k);
  // Ties to even under the default rounding mode; NaN and out-of-range
  // values give the minimum int64.
  static int64 FastInt64Round(double x) {
    int64 result;
    __asm__("cvtsd2si %1, %0" : "=r"(result) : "x"(x));
    return result;
  }

  template <typename T>
  static T AbsDiff(T x, T y) {
    return x > y ? x - y : y - x;
  }
  // A NaN in either argument comes out.
  template <typename T>
  static T Max(T x, T y) {
    return (MathLimits<T>::IsNaN(x) || x > y) ? x : y;
  }
  template <typename T>
  static T Abs(T x) {
    return x > 0 ? x : -x;
  }
  template <typename T>
  static bool WithinMargin(T x, T y, T margin) {
    CHECK(margin >= 0);
    return AbsDiff(x, y) <= margin;
  }
  // |x - y| within margin or within fraction of the larger magnitude;
  // false when neither value is finite.
  template <typename T>
  static bool WithinFractionOrMargin(T x, T y, T fraction, T margin) {
    CHECK((T(0) < fraction || T(0) == fraction) && fraction < T(1) && margin >= T(0));
    if (!MathLimits<T>::IsFinite(x) && !MathLimits<T>::IsFinite(y)) return false;
    return AbsDiff(x, y) <= Max(margin, fraction * Max(Abs(x), Abs(y)));
  }
};

#endif  // UTIL_MATH_MATHUTIL_H_
