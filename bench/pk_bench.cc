// Public-key arithmetic beside the JDK: constant-time modular
// exponentiation with 1024- and 2048-bit moduli and exponents (the 5-bit
// window kernels and bn_power5) and with 512-bit ones (RSAZ_512_mod_exp),
// each beside BigInteger.modPow on the same operands, which a small Java
// program times in the same run after warming up its compiler. Both sides
// include the Montgomery setup of the modulus, as modPow does per call.
// The results are compared before anything is timed. In smoke mode
// (tools/bench.sh --smoke) each side runs its cases once.
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "testing/command.h"
#include "testing/temp_dir.h"

namespace {

struct Case {
  const char* name;
  const char* key;  // the case's name for the Java program
  int bits;
  BIGNUM* m = nullptr;
  BIGNUM* a = nullptr;
  BIGNUM* p = nullptr;
};

// A number of exactly bits bits from a fixed byte pattern; odd when asked.
BIGNUM* Fixed(int bits, int mul, int add, bool odd) {
  std::string bytes(static_cast<size_t>(bits / 8), 0);
  for (size_t i = 0; i < bytes.size(); i++) {
    bytes[i] = static_cast<char>(static_cast<int>(i) * mul + add);
  }
  BIGNUM* bn = BN_bin2bn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr);
  BN_set_bit(bn, bits - 1);
  if (odd) BN_set_bit(bn, 0);
  return bn;
}

std::string Hex(const BIGNUM* bn) {
  char* text = BN_bn2hex(bn);
  std::string s(text);
  free(text);
  // BigInteger writes no leading zero digit.
  const size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

}  // namespace

int main() {
  const bool smoke = bench::SmokeMode();
  std::vector<Case> cases = {{"mod_exp_consttime 512 (RSAZ_512_mod_exp)", "rsaz512", 512},
                             {"mod_exp_consttime 1024", "ct1024", 1024},
                             {"mod_exp_consttime 2048 (bn_power5)", "ct2048", 2048}};
  const testing::TempDir dir;
  const std::string input = dir.File("cases.txt");
  FILE* f = fopen(input.c_str(), "w");
  if (f == nullptr) {
    perror("fopen");
    return 1;
  }
  for (Case& c : cases) {
    c.m = Fixed(c.bits, 29, 7, true);
    c.a = Fixed(c.bits - 1, 17, 3, false);
    c.p = Fixed(c.bits, 11, 5, false);
    BN_set_flags(c.p, BN_FLAG_CONSTANT_TIME);
    fprintf(f, "%s %s %s %s\n", c.key, Hex(c.m).c_str(),
            Hex(c.a).c_str(), Hex(c.p).c_str());
  }
  fclose(f);

  const std::string java_out =
      testing::CommandOutput(std::string(QUARROW_JAVAC) + " -d " + dir.path() + " " +
                             QUARROW_BENCH_SOURCE_DIR + "/PkBaseline.java && " + QUARROW_JAVA +
                             " -cp " + dir.path() + " PkBaseline " + input +
          (smoke ? " smoke" : ""));
  if (java_out.empty()) {
    fprintf(stderr, "the Java baseline did not run\n");
    return 1;
  }
  std::map<std::string, std::pair<double, std::string>> baseline;
  std::istringstream lines(java_out);
  std::string name, result;
  double ns;
  while (lines >> name >> ns >> result) baseline[name] = {ns, result};

  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  for (Case& c : cases) {
    const std::string key = c.key;
    BN_mod_exp_mont_consttime(r, c.a, c.p, c.m, ctx, nullptr);
    bench::ExpectSame(baseline.count(key) == 1 && Hex(r) == baseline[key].second, c.name);
    const bench::Result ours = bench::Measure(
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            BN_mod_exp_mont_consttime(r, c.a, c.p, c.m, ctx, nullptr);
            bench::DoNotOptimize(r->words);
          }
        });
    const double theirs = baseline[key].first;
    printf("%-44s ours %10.0f ns/op (spread %4.1f%%) | BigInteger.modPow %10.0f ns/op | "
           "ratio %.2f\n",
           c.name, ours.median_ns, ours.spread * 100, theirs, ours.median_ns / theirs);
    fflush(stdout);
  }
  for (Case& c : cases) {
    BN_free(c.m);
    BN_free(c.a);
    BN_free(c.p);
  }
  BN_free(r);
  BN_CTX_free(ctx);
  return 0;
}
