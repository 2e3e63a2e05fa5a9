#include "util/math/mathutil.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kEqnEPS = 1e-9;

bool NearZero(long double x) { return x > -kEqnEPS && x < kEqnEPS; }

}  // namespace

int MathUtil::DegenerateQuadraticRoots(long double b, long double c,
                                       long double* r1, long double* r2) {
  if (b != 0 || std::isnan(b)) {
    *r1 = -c / b;
    *r2 = MathLimits<long double>::kPosInf;
    return 2;
  }
  if (c != 0) return 0;
  *r1 = *r2 = 0;
  return 1;
}

bool MathUtil::QuadraticIsAmbiguous(long double a, long double b, long double c,
                                    long double discriminant,
                                    long double epsilon) {
  return fabsl(discriminant) <=
         epsilon * std::max(2 * b * b, fabsl(4 * a * c));
}

bool MathUtil::RealQuadraticRoots(long double a, long double b, long double c,
                                  long double discriminant, long double* r1,
                                  long double* r2) {
  if (discriminant <= 0 || a == 0) LOG(FATAL);
  const long double root = sqrtl(discriminant);
  const long double s = b >= 0 ? root : -root;
  const long double q = -(b + s) / 2;
  *r1 = q / a;
  *r2 = c / q;
  return true;
}

int MathUtil::RealRootsForQuadratic(long double a, long double b, long double c,
                                    long double* r1, long double* r2) {
  if (a == 0) return DegenerateQuadraticRoots(b, c, r1, r2);
  const long double discriminant = QuadraticDiscriminant(a, b, c);
  if (QuadraticIsAmbiguous(a, b, c, discriminant,
                           MathLimits<double>::kEpsilon)) {
    *r1 = *r2 = (b / -2) / a;
    return 1;
  }
  if (discriminant < 0) return 0;
  RealQuadraticRoots(a, b, c, discriminant, r1, r2);
  return 2;
}

bool MathUtil::RealRootsForCubic(long double a, long double b, long double c,
                                 long double* r1, long double* r2,
                                 long double* r3) {
  const long double q = (a * a - 3 * b) / 9;
  const long double r = (2 * a * a * a - 9 * a * b + 27 * c) / 54;
  const long double q3 = q * q * q;
  if (q3 > r * r) {
    const long double theta =
        acos(static_cast<double>(r / sqrt(static_cast<double>(q3)))) / 3;
    const long double m = -2 * sqrt(static_cast<double>(q));
    *r1 = m * cos(static_cast<double>(theta)) - a / 3;
    *r2 = m * cos(static_cast<double>(theta + 2.0943951023931953)) - a / 3;
    *r3 = m * cos(static_cast<double>(theta - 2.0943951023931953)) - a / 3;
    return true;
  }
  const long double big_a =
      -sgn(r) * pow(static_cast<double>(fabsl(r) +
                                        sqrt(static_cast<double>(r * r - q3))),
                    0.3333333333333333);
  if (big_a != 0) {
    *r1 = big_a + q / big_a - a / 3;
    return false;
  }
  *r1 = *r2 = *r3 = -a / 3;
  return true;
}

int MathUtil::RealRootsForQuartic(long double a, long double b, long double c,
                                  long double d, long double* roots) {
  const long double a2 = a * a;
  const long double p = b - 3 * a2 / 8;
  const long double q = a2 * a / 8 - a * b / 2 + c;
  const long double r = -3 * a2 * a2 / 256 + a2 * b / 16 - a * c / 4 + d;
  int count;
  if (NearZero(r)) {
    count = RealRootsForCubic(0, p, q, &roots[0], &roots[1], &roots[2]) ? 3 : 1;
    roots[count++] = 0;
  } else {
    RealRootsForCubic(-p / 2, -r, p * r / 2 - q * q / 8, &roots[0], &roots[1],
                      &roots[2]);
    const long double z = roots[0];
    long double u = z * z - r;
    long double v = 2 * z - p;
    if (NearZero(u)) {
      u = 0;
    } else if (u < 0) {
      return 0;
    } else {
      u = sqrt(static_cast<double>(u));
    }
    if (NearZero(v)) {
      v = 0;
    } else if (v < 0) {
      return 0;
    } else {
      v = sqrt(static_cast<double>(v));
    }
    const long double s = q < 0 ? -v : v;
    const int c1 = RealRootsForQuadratic(1, s, z - u, &roots[0], &roots[1]);
    const int c2 =
        RealRootsForQuadratic(1, -s, z + u, &roots[c1], &roots[c1 + 1]);
    count = c1 + c2;
  }
  for (int i = 0; i < count; ++i) roots[i] -= a / 4;
  return count;
}

uint32 MathUtil::ExtendedGCD(uint32 a, uint32 b, int32* x, int32* y) {
  // In 64 bits, so that arguments of 2^31 or more divide as the unsigned
  // values they are instead of trapping or going negative.
  int64 x0 = 1, y0 = 0, x1 = 0, y1 = 1;
  int64 sa = a, sb = b;
  while (sb != 0) {
    const int64 quotient = sa / sb;
    const int64 remainder = sa % sb;
    sa = sb;
    sb = remainder;
    const int64 nx = x0 - quotient * x1;
    x0 = x1;
    x1 = nx;
    const int64 ny = y0 - quotient * y1;
    y0 = y1;
    y1 = ny;
  }
  *x = static_cast<int32>(x0);
  *y = static_cast<int32>(y0);
  return static_cast<uint32>(sa);
}

double MathUtil::Harmonic(int64 n, double* error) {
  CHECK(n > 0);
  const double x = static_cast<double>(n);
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double e = 1 / (256 * x4);
  *error = e;
  return log(x) + 0.5772156649 + 1 / (2 * x) - 1 / (12 * x2) + 1 / (120 * x4) - e;
}

double MathUtil::Stirling(double x) {
  static const double kLog2Pi = log(2 * M_PI);
  return x * log(x) - x + 0.5 * (kLog2Pi + log(x)) + 1 / (12 * x) -
         1 / (360 * x * x * x);
}

double MathUtil::LogCombinations(int n, int k) {
  CHECK(n >= k);
  CHECK(n > 0);
  CHECK(k >= 0);
  if (k > n / 2) k = n - k;
  if (k < 16) {
    double sum = 0;
    for (int i = 1; i <= k; ++i) sum += log(static_cast<double>(n - k + i)) - log(i);
    return sum;
  }
  return Stirling(n) - Stirling(k) - Stirling(n - k);
}
