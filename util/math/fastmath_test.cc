#include "util/math/fastmath.h"

#include <string.h>

#include <cmath>
#include <memory>
#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("the compiled-in tables are the generator's output bit for bit") {
  EXPECT_EQ(sizeof(FastMathClass::Table), 2560u);
  EXPECT_EQ(sizeof(FastMathDClass::Table), 4616u);
  auto f = std::make_unique<FastMathClass::Table>();
  auto d = std::make_unique<FastMathDClass::Table>();
  FastMathClass::GenerateTable(f.get());
  FastMathDClass::GenerateTable(d.get());
  EXPECT_EQ(memcmp(f.get(), &FastMathClass::cache_, sizeof(*f)), 0);
  EXPECT_EQ(memcmp(d.get(), &FastMathDClass::cache_, sizeof(*d)), 0);
  EXPECT_EQ(FastMathClass::cache_.exp2_mantissa[64],
            static_cast<int32>((std::sqrt(2.0) - 1) * 8388608));
}

TEST_CASE("single-precision values") {
  struct Case {
    std::string what;
    float got, expected, tolerance;
  } cases[] = {
      {"flog2(1)", flog2(1), 0, 0},
      {"flog2(2)", flog2(2), 1, 0},
      {"flog2(3)", flog2(3), 1.5849625f, 1e-7f},
      {"flog2(10)", flog2(10), 3.321928f, 1e-6f},
      {"flog2(0.75)", flog2(0.75f), -0.4150375f, 1e-6f},
      {"fexp2(0)", fexp2(0), 1, 0},
      {"fexp2(1)", fexp2(1), 2, 0},
      {"fexp2(-126)", fexp2(-126), 0x1p-126f, 0},
      {"fexp2(0.5)", fexp2(0.5f), 1.4142135f, 1e-7f},
      {"fexp2(10.3)", fexp2(10.3f), 1260.681f, 1e-3f},
      {"fexp(1)", fexp(1), 2.7182817f, 1e-4f},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    EXPECT_LE(std::fabs(c.got - c.expected), c.tolerance);
  }
}

TEST_CASE("double-precision values") {
  struct Case {
    std::string what;
    double got, expected, tolerance;
  } cases[] = {
      {"FastLog2(0.75)", FastMathDClass::FastLog2(0.75), -0.4150375, 1e-7},
      {"FastLog2(10)", FastMathDClass::FastLog2(10), 3.3219281, 1e-6},
      {"VeryFastLog2(1024)", vflog2d(1024), 10, 0},
      {"VeryFastExp2(10)", vfexp2d(10), 1024, 0},
      {"VeryFastExp2(0.5)", vfexp2d(0.5), 1.4142132, 1e-7},
      {"FastExp2(0.5)", FastMathDClass::FastExp2(0.5), 1.4142135623730951, 0},
      {"FastExp2(-1022)", FastMathDClass::FastExp2(-1022), 0x1p-1022, 0},
      {"FastExp2(3.25)", FastMathDClass::FastExp2(3.25), std::exp2(3.25), 1e-12},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    EXPECT_LE(std::fabs(c.got - c.expected), c.tolerance);
  }
}

TEST_CASE("arguments outside the ranges fail the assertions") {
  EXPECT_DEATH(flog2(0), "f > 0");
  EXPECT_DEATH(flog2(-1), "f > 0");
  EXPECT_DEATH(fexp2(127), "fabs(f) <= 126");
  EXPECT_DEATH(vflog2d(0), "d > 0");
  EXPECT_DEATH(vfexp2d(-1024), "fabs(d) <= 1023");
  EXPECT_DEATH(FastMathDClass::FastExp2(1024), "fabs(d) <= 1023");
}

}  // namespace
