// The formulas of the fast-math tables. Built into the library (for the
// test that compares them with the compiled-in tables) and into the
// generator tools/gen_fastmath_tables.cc.
#include <math.h>

#include "util/math/fastmath.h"

namespace {

double Log2(double x) { return log(x) / log(2.0); }

}  // namespace

void FastMathClass::GenerateTable(Table* out) {
  for (int i = 0; i < 128; ++i) {
    const float s = static_cast<float>(i) / 128;
    const float t = static_cast<float>(i + 1) / 128;
    out->log2[i] = static_cast<float>(Log2(1.0 + s));
    out->slope[i] = static_cast<float>(
        (Log2(1.0 + t) - static_cast<double>(out->log2[i])) / 65536);
    out->exp2_mantissa[i] =
        static_cast<int32>((pow(2.0, s) - 1.0) * 8388608.0);
  }
  for (int j = 0; j < 256; ++j) {
    out->exp2_fine[j] = static_cast<float>(pow(2.0, j / 32768.0));
  }
}

void FastMathDClass::GenerateTable(Table* out) {
  for (int i = 0; i < 128; ++i) {
    const float s = static_cast<float>(i) / 128;
    const float t = static_cast<float>(i + 1) / 128;
    out->log2[i] = Log2(1.0 + s);
    const double rise = Log2(1.0 + t) - out->log2[i];
    out->slope13[i] = rise * ldexp(1.0, -13);
    out->slope44[i] = rise * ldexp(1.0, -44);
    out->exp2_high[i] = static_cast<int32>((pow(2.0, s) - 1.0) * 1048576.0);
    out->exp2[i] = pow(2.0, s);
  }
  out->interpolation = (pow(2.0, ldexp(1.0, -7)) - 1.0) * ldexp(1.0, -31);
}
