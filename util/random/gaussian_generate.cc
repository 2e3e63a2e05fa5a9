// The ziggurat set-up for the normal density over 128 levels. Built into
// the library (for the test that compares it with the compiled-in table)
// and into the generator tools/gen_ziggurat_table.cc.
#include <math.h>

#include "util/random/gaussian.h"

void ZGaussian::GenerateTable(Table* out) {
  const double m1 = 2147483648.0;
  const double vn = 9.91256303526217e-3;
  double dn = 3.442619855899;
  double tn = dn;
  const double q = vn / exp(-0.5 * dn * dn);
  out->kn[0] = static_cast<int32>((dn / q) * m1);
  out->kn[1] = 0;
  out->wn[0] = static_cast<float>(q / m1);
  out->wn[127] = static_cast<float>(dn / m1);
  out->fn[0] = 1.0f;
  out->fn[127] = static_cast<float>(exp(-0.5 * dn * dn));
  for (int i = 126; i >= 1; --i) {
    dn = sqrt(-2.0 * log(vn / dn + exp(-0.5 * dn * dn)));
    out->kn[i + 1] = static_cast<int32>((dn / tn) * m1);
    tn = dn;
    out->fn[i] = static_cast<float>(exp(-0.5 * dn * dn));
    out->wn[i] = static_cast<float>(dn / m1);
  }
}
