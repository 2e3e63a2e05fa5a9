#include "util/coding/saturated.h"

#include "testing/test.h"

namespace {

using Sat = util_intops::Saturated<long long>;

TEST_CASE("Saturated multiplication clamps at the limits and sets a flag") {
  const long long kMin = Sat::Min(), kMax = Sat::Max();
  struct Row {
    const char* name;
    long long value, factor, result;
    bool overflow, underflow;
  } rows[] = {
      {"-3 * 4", -3, 4, -12, false, false},
      {"4 * -3", 4, -3, -12, false, false},
      {"-3 * -4", -3, -4, 12, false, false},
      {"0 * Max", 0, kMax, 0, false, false},
      {"Min * 0", kMin, 0, 0, false, false},
      {"Max * 1", kMax, 1, kMax, false, false},
      {"Max * 2", kMax, 2, kMax, true, false},
      {"Min * -1", kMin, -1, kMax, true, false},
      {"-1 * Min", -1, kMin, kMax, true, false},
      {"(Min / 2 - 1) * 2", kMin / 2 - 1, 2, kMin, false, true},
      {"2 * (Min / 2 - 1)", 2, kMin / 2 - 1, kMin, false, true},
      {"(Min / 2) * 2", kMin / 2, 2, kMin, false, false},
      {"Min * 1", kMin, 1, kMin, false, false},
      {"-(2^31) * -(2^32) overflows", -(1ll << 31), -(1ll << 32), kMax, true,
       false},
      {"-(2^31) * -(2^31)", -(1ll << 31), -(1ll << 31), 1ll << 62, false,
       false},
  };
  for (const Row& r : rows) {
    CAPTURE(r.name);
    Sat s(r.value);
    s.Mul(r.factor);
    EXPECT_EQ(s.Value(), r.result);
    EXPECT_EQ(s.DidOverflow(), r.overflow);
    EXPECT_EQ(s.DidUnderflow(), r.underflow);
    EXPECT_EQ(s.IsValid(), !r.overflow && !r.underflow);
  }
}

TEST_CASE("Saturated addition clamps at the limits and sets a flag") {
  const long long kMin = Sat::Min(), kMax = Sat::Max();
  struct Row {
    const char* name;
    long long value, addend, result;
    bool overflow, underflow;
  } rows[] = {
      {"2 + 3", 2, 3, 5, false, false},
      {"Max - 1 + 1", kMax - 1, 1, kMax, false, false},
      {"Max + 1", kMax, 1, kMax, true, false},
      {"Min + Max", kMin, kMax, -1, false, false},
      {"Min + 1 - 1", kMin + 1, -1, kMin, false, false},
      {"Min - 1", kMin, -1, kMin, false, true},
      {"-5 + Min", -5, kMin, kMin, false, true},
      {"x + 0", 17, 0, 17, false, false},
  };
  for (const Row& r : rows) {
    CAPTURE(r.name);
    Sat s(r.value);
    s.Add(r.addend);
    EXPECT_EQ(s.Value(), r.result);
    EXPECT_EQ(s.DidOverflow(), r.overflow);
    EXPECT_EQ(s.DidUnderflow(), r.underflow);
  }
}

TEST_CASE("a saturated value stays put once a limit was hit") {
  Sat s(Sat::Max());
  s.Add(1);
  REQUIRE(s.DidOverflow());
  s.Add(-10);
  EXPECT_EQ(s.Value(), Sat::Max());
  s.Mul(0);
  EXPECT_EQ(s.Value(), Sat::Max());
  EXPECT_FALSE(s.IsValid());

  Sat t(Sat::Min());
  t.Add(-1);
  REQUIRE(t.DidUnderflow());
  t.Mul(-1);
  EXPECT_EQ(t.Value(), Sat::Min());
  EXPECT_FALSE(t.DidOverflow());
}

}  // namespace
