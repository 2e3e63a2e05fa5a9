#include "base/time/duration.h"

#include <cmath>
#include <limits>
#include <string>

#include "testing/test.h"

namespace base {
namespace {

using internal::GetRepHi;
using internal::GetRepLo;
using internal::MakeDuration;

constexpr int64 kMax64 = std::numeric_limits<int64>::max();
constexpr int64 kMin64 = std::numeric_limits<int64>::min();
constexpr Duration kPosInf = InfiniteDuration();
constexpr Duration kNegInf = -InfiniteDuration();
constexpr Duration kMaxRep = MakeDuration(kMax64, 3999999999u);
constexpr Duration kMinRep = MakeDuration(kMin64, 0);
constexpr Duration kTick = MakeDuration(0, 1);

// Shows a duration by its raw fields in failure messages.
std::string Rep(Duration d) {
  return "(" + std::to_string(GetRepHi(d)) + ", " +
         std::to_string(GetRepLo(d)) + ")";
}

#define EXPECT_DUR(actual, expected)                              \
  EXPECT_MESSAGE((actual) == (expected),                          \
                 Rep(actual) << " != " << Rep(expected))

TEST_CASE("Duration factories carry negative sub-second counts below zero") {
  struct Case {
    const char* what;
    Duration d;
    int64 hi;
    uint32 lo;
  } cases[] = {
      {"1.5 s", Milliseconds(1500), 1, 2000000000u},
      {"-1 ns", Nanoseconds(-1), -1, 4000000000u - 4},
      {"-1500 ms", Milliseconds(-1500), -2, 2000000000u},
      {"-1 us", Microseconds(-1), -1, 4000000000u - 4000},
      {"int64 min ns", Nanoseconds(kMin64), -9223372037, 4000000000u - 3419103232u},
      {"seconds", Seconds(-7), -7, 0},
      {"minutes at limit", Minutes(153722867280912930), 153722867280912930 * 60, 0},
      {"hours at -limit", Hours(-2562047788015215), -2562047788015215 * 3600, 0},
      {"pod ms", Duration(DurationPod{-1500, DurationPod::kMilliseconds}), -2,
       2000000000u},
      {"pod hours", Duration(DurationPod{2, DurationPod::kHours}), 7200, 0},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_EQ(GetRepHi(c.d), c.hi);
    EXPECT_EQ(GetRepLo(c.d), c.lo);
  }
  // Integer templates forward to the 64-bit forms.
  EXPECT_DUR(Seconds(3), Seconds(int64{3}));
  EXPECT_DUR(Microseconds(7LL), Microseconds(int64{7}));
  EXPECT_DUR(Nanoseconds(2u), Nanoseconds(int64{2}));
}

TEST_CASE("Minutes and Hours saturate beyond the int64 range of seconds") {
  EXPECT_DUR(Minutes(153722867280912931), kPosInf);
  EXPECT_DUR(Minutes(-153722867280912931), kNegInf);
  EXPECT_DUR(Hours(2562047788015216), kPosInf);
  EXPECT_DUR(Hours(-2562047788015216), kNegInf);
  EXPECT_DUR(Duration(DurationPod{-1, DurationPod::kInfinite}), kNegInf);
  EXPECT_DUR(Duration(DurationPod{0, DurationPod::kInfinite}), kPosInf);
}

TEST_CASE("Duration addition and subtraction saturate, the left infinity wins") {
  struct Case {
    const char* what;
    Duration actual;
    Duration expected;
  } cases[] = {
      {"kMaxRep + tick", kMaxRep + kTick, kPosInf},
      {"kMinRep - tick", kMinRep - kTick, kNegInf},
      {"-kMinRep", -kMinRep, kPosInf},
      {"0 - kMinRep", ZeroDuration() - kMinRep, kPosInf},
      {"-1s - kMinRep", Seconds(-1) - kMinRep, MakeDuration(kMax64, 0)},
      {"+inf + -inf", kPosInf + kNegInf, kPosInf},
      {"-inf + +inf", kNegInf + kPosInf, kNegInf},
      {"-inf - -inf", kNegInf - kNegInf, kNegInf},
      {"5s - +inf", Seconds(5) - kPosInf, kNegInf},
      {"5s - -inf", Seconds(5) - kNegInf, kPosInf},
      {"5s + -inf", Seconds(5) + kNegInf, kNegInf},
      {"-(+inf)", -kPosInf, kNegInf},
      {"-(-inf)", -kNegInf, kPosInf},
      {"carry", Milliseconds(1500) + Milliseconds(700), Milliseconds(2200)},
      {"borrow", Milliseconds(1200) - Milliseconds(1700), Milliseconds(-500)},
      {"negative sum", Nanoseconds(-1) + Nanoseconds(-1), Nanoseconds(-2)},
      {"max seconds + 1s", Seconds(kMax64) + Seconds(1), kPosInf},
      {"min seconds - 1s", Seconds(kMin64) - Seconds(1), kNegInf},
      {"carry into max", MakeDuration(kMax64, 3000000000u) +
                              MakeDuration(0, 1000000000u),
       kPosInf},
      {"zero leaves infinity", kNegInf + ZeroDuration(), kNegInf},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_DUR(c.actual, c.expected);
  }
}

TEST_CASE("Duration order puts -inf below kMinRep and +inf above kMaxRep") {
  EXPECT(kNegInf < kMinRep);
  EXPECT_FALSE(kMinRep < kNegInf);
  EXPECT(kMaxRep < kPosInf);
  EXPECT(kPosInf == kPosInf);
  EXPECT_FALSE(kNegInf < kNegInf);
  EXPECT(kNegInf <= kNegInf);
  EXPECT(Nanoseconds(-1) < ZeroDuration());
  EXPECT(Milliseconds(1500) > Seconds(1));
  EXPECT(Seconds(1) >= Milliseconds(1000));
  EXPECT(Seconds(1) != Milliseconds(999));
}

TEST_CASE("Duration integer scaling is exact and saturates by sign") {
  struct Case {
    const char* what;
    Duration actual;
    Duration expected;
  } cases[] = {
      {"+inf * 0", kPosInf * 0, kPosInf},
      {"-inf * -1", kNegInf * -1, kPosInf},
      {"-inf * 0", kNegInf * 0, kNegInf},
      {"1s / 0", Seconds(1) / 0, kPosInf},
      {"-1s / 0", Seconds(-1) / 0, kNegInf},
      {"0 / 0", ZeroDuration() / 0, kPosInf},
      {"3 * 1.5s", 3 * Milliseconds(1500), Milliseconds(4500)},
      {"-1ns * 3", Nanoseconds(-1) * 3, Nanoseconds(-3)},
      {"1s * -2", Seconds(1) * -2, Seconds(-2)},
      {"kMaxRep * 2", kMaxRep * 2, kPosInf},
      {"kMaxRep * -1", kMaxRep * -1, MakeDuration(kMin64, 1)},
      {"1s * int64 min", Seconds(1) * kMin64, kMinRep},
      {"2s * int64 min", Seconds(2) * kMin64, kNegInf},
      {"-1s * int64 min", Seconds(-1) * kMin64, kPosInf},
      {"1s * int64 max", Seconds(1) * kMax64, Seconds(kMax64)},
      {"kMinRep / -1", kMinRep / -1, kPosInf},
      {"kMinRep / 2", kMinRep / 2, Seconds(kMin64 / 2)},
      {"7s / 2", Seconds(7) / 2, Milliseconds(3500)},
      {"-7s / 2", Seconds(-7) / 2, Milliseconds(-3500)},
      {"-1 tick / 2 truncates", -kTick / 2, ZeroDuration()},
      {"1ns / 3 truncates to a tick", Nanoseconds(1) / 3, kTick},
      {"big * big saturates", kMaxRep * kMax64, kPosInf},
      {"kMinRep * kMinRep", kMinRep * kMin64, kPosInf},
      {"long long", Seconds(2) * 3LL, Seconds(6)},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_DUR(c.actual, c.expected);
  }
  Duration d = Seconds(3);
  d *= 2;
  EXPECT_DUR(d, Seconds(6));
  d /= 4;
  EXPECT_DUR(d, Milliseconds(1500));
}

TEST_CASE("Duration double scaling rounds half a tick away from zero") {
  struct Case {
    const char* what;
    Duration actual;
    Duration expected;
  } cases[] = {
      {"1s * 1.5", Seconds(1) * 1.5, Milliseconds(1500)},
      {"1ns * 0.125 is one tick", Nanoseconds(1) * 0.125, kTick},
      {"+inf * -0.0", kPosInf * -0.0, kNegInf},
      {"+inf * 0.0", kPosInf * 0.0, kPosInf},
      {"+inf / -0.0", kPosInf / -0.0, kNegInf},
      {"1s * +inf", Seconds(1) * std::numeric_limits<double>::infinity(),
       kPosInf},
      {"-1s * +inf", Seconds(-1) * std::numeric_limits<double>::infinity(),
       kNegInf},
      {"1s / +inf", Seconds(1) / std::numeric_limits<double>::infinity(),
       ZeroDuration()},
      {"1s / 0.0", Seconds(1) / 0.0, kPosInf},
      {"1s / -0.0", Seconds(1) / -0.0, kNegInf},
      {"-1s / 0.0", Seconds(-1) / 0.0, kNegInf},
      {"huge factor", Seconds(1) * 1e300, kPosInf},
      {"huge negative factor", Seconds(2) * -1e300, kNegInf},
      {"negative value, huge factor", Milliseconds(-1500) * 1e308, kNegInf},
      {"tiny divisor", Milliseconds(-2500) / 1e-308, kNegInf},
      {"double on the left", 2.5 * Seconds(2), Seconds(5)},
      {"Seconds(double)", Seconds(-1.5), Milliseconds(-1500)},
      {"Milliseconds(double)", Milliseconds(0.25), Microseconds(250)},
      {"10s / 4.0", Seconds(10) / 4.0, Milliseconds(2500)},
      {"NaN saturates", Seconds(1) * std::nan(""), kPosInf},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_DUR(c.actual, c.expected);
  }
}

TEST_CASE("Duration division truncates; the remainder has the sign of num") {
  struct Case {
    const char* what;
    Duration num;
    Duration den;
    int64 q;
    Duration rem;
  } cases[] = {
      {"-7s / 2s", Seconds(-7), Seconds(2), -3, Seconds(-1)},
      {"7s / -2s", Seconds(7), Seconds(-2), -3, Seconds(1)},
      {"-1.5s / 1s", Milliseconds(-1500), Seconds(1), -1, Milliseconds(-500)},
      {"+inf / 1s", kPosInf, Seconds(1), kMax64, kPosInf},
      {"1s / +inf", Seconds(1), kPosInf, 0, Seconds(1)},
      {"-1s / 0", Seconds(-1), ZeroDuration(), kMin64, kNegInf},
      {"0 / 0", ZeroDuration(), ZeroDuration(), kMax64, kPosInf},
      {"1s / -0", Seconds(1), ZeroDuration(), kMax64, kPosInf},
      {"-inf / -1s", kNegInf, Seconds(-1), kMax64, kNegInf},
      {"1.5s / 1ns", Milliseconds(1500), Nanoseconds(1), 1500000000,
       ZeroDuration()},
      {"1.00000005s / 100ns", Nanoseconds(1000000050), Nanoseconds(100),
       10000000, Nanoseconds(50)},
      {"2.5ms / 1us", Microseconds(2500), Microseconds(1), 2500,
       ZeroDuration()},
      {"2.5ms / 1ms", Microseconds(2500), Milliseconds(1), 2,
       Microseconds(500)},
      {"tick / 1ns", kTick, Nanoseconds(1), 0, kTick},
      {"-1ns / 1ns (slow path)", Nanoseconds(-1), Nanoseconds(1), -1,
       ZeroDuration()},
      {"-10s / 3s", Seconds(-10), Seconds(3), -3, Seconds(-1)},
      {"-10.5s / 3s", Milliseconds(-10500), Seconds(3), -3,
       Milliseconds(-1500)},
      {"7s / 1.5s", Seconds(7), Milliseconds(1500), 4, Seconds(1)},
      {"kMaxRep / 1ns saturates", kMaxRep, Nanoseconds(1), kMax64,
       kMaxRep - Nanoseconds(1) * kMax64},
      {"kMinRep / -tick saturates", kMinRep, -kTick, kMax64,
       kMinRep + kTick * kMax64},
      {"kMinRep / tick", kMinRep, kTick, kMin64, kMinRep - kTick * kMin64},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    Duration rem;
    EXPECT_EQ(IDivDuration(c.num, c.den, &rem), c.q);
    EXPECT_DUR(rem, c.rem);
    EXPECT_EQ(c.num / c.den, c.q);
  }
  // Without saturation the remainder is exact.
  EXPECT_DUR(kMaxRep % Nanoseconds(1), MakeDuration(0, 3));
  EXPECT_DUR(Seconds(-7) % Seconds(2), Seconds(-1));
  EXPECT_DUR(kPosInf % Seconds(1), kPosInf);
  Duration d = Milliseconds(2500);
  d %= Seconds(1);
  EXPECT_DUR(d, Milliseconds(500));
}

TEST_CASE("FDivDuration divides in double with infinite edge cases") {
  struct Case {
    const char* what;
    Duration num;
    Duration den;
    double expected;
  } cases[] = {
      {"0 / 0", ZeroDuration(), ZeroDuration(),
       std::numeric_limits<double>::infinity()},
      {"-1s / 0", Seconds(-1), ZeroDuration(),
       -std::numeric_limits<double>::infinity()},
      {"1s / -inf", Seconds(1), kNegInf, 0.0},
      {"+inf / -1s", kPosInf, Seconds(-1),
       -std::numeric_limits<double>::infinity()},
      {"-inf / -1s", kNegInf, Seconds(-1),
       std::numeric_limits<double>::infinity()},
      {"3s / 2s", Seconds(3), Seconds(2), 1.5},
      {"-1ns / 1s", Nanoseconds(-1), Seconds(1), -1e-9},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_EQ(FDivDuration(c.num, c.den), c.expected);
  }
}

TEST_CASE("Trunc, Floor, Ceil and AbsDuration round to a unit") {
  struct Case {
    const char* what;
    Duration actual;
    Duration expected;
  } cases[] = {
      {"Floor(-1.5s)", Floor(Milliseconds(-1500), Seconds(1)), Seconds(-2)},
      {"Ceil(-1.5s)", Ceil(Milliseconds(-1500), Seconds(1)), Seconds(-1)},
      {"Trunc(-1.5s)", Trunc(Milliseconds(-1500), Seconds(1)), Seconds(-1)},
      {"Floor(1.5s)", Floor(Milliseconds(1500), Seconds(1)), Seconds(1)},
      {"Ceil(1.5s)", Ceil(Milliseconds(1500), Seconds(1)), Seconds(2)},
      {"Floor by negative unit", Floor(Milliseconds(-1500), Seconds(-1)),
       Seconds(-2)},
      {"Trunc exact", Trunc(Seconds(6), Seconds(3)), Seconds(6)},
      {"Trunc(+inf)", Trunc(kPosInf, Seconds(1)), kPosInf},
      {"Floor(-inf)", Floor(kNegInf, Seconds(1)), kNegInf},
      {"Abs(-1ns)", AbsDuration(Nanoseconds(-1)), Nanoseconds(1)},
      {"Abs(kMinRep)", AbsDuration(kMinRep), kPosInf},
      {"Abs(-inf)", AbsDuration(kNegInf), kPosInf},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_DUR(c.actual, c.expected);
  }
}

TEST_CASE("Duration integer conversions truncate toward zero and saturate") {
  EXPECT_EQ(ToInt64Nanoseconds(kMaxRep), kMax64);
  EXPECT_EQ(ToInt64Nanoseconds(kPosInf), kMax64);
  EXPECT_EQ(ToInt64Nanoseconds(kNegInf), kMin64);
  EXPECT_EQ(ToInt64Nanoseconds(Nanoseconds(-1)), -1);
  EXPECT_EQ(ToInt64Nanoseconds(-kTick), 0);
  EXPECT_EQ(ToInt64Microseconds(Nanoseconds(-1999)), -1);
  EXPECT_EQ(ToInt64Milliseconds(Microseconds(2999)), 2);
  EXPECT_EQ(ToInt64Seconds(Milliseconds(-1500)), -1);
  EXPECT_EQ(ToInt64Seconds(Nanoseconds(-1)), 0);
  EXPECT_EQ(ToInt64Minutes(Seconds(-119)), -1);
  EXPECT_EQ(ToInt64Hours(Minutes(150)), 2);
  EXPECT_EQ(ToInt64Hours(kNegInf), kMin64);
  EXPECT_EQ(ToInt64Nanoseconds(Seconds(kMin64)), kMin64);
}

TEST_CASE("Duration double conversions") {
  EXPECT_EQ(ToDoubleSeconds(kNegInf), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ToDoubleSeconds(Milliseconds(-1500)), -1.5);
  EXPECT_EQ(ToDoubleNanoseconds(kTick), 0.25);
  EXPECT_EQ(ToDoubleMicroseconds(Nanoseconds(1500)), 1.5);
  EXPECT_EQ(ToDoubleMilliseconds(Microseconds(250)), 0.25);
  EXPECT_EQ(ToDoubleMinutes(Seconds(90)), 1.5);
  EXPECT_EQ(ToDoubleHours(Minutes(-30)), -0.5);
}

TEST_CASE("ToTimespec and ToTimeval round toward zero") {
  struct Case {
    const char* what;
    Duration d;
    int64 sec;
    long nsec;
    long usec;
  } cases[] = {
      {"-0.25ns", -kTick, 0, 0, 0},
      {"-1.5s", Milliseconds(-1500), -2, 500000000, 500000},
      {"+inf", kPosInf, std::numeric_limits<time_t>::max(), 999999999, 999999},
      {"-inf", kNegInf, std::numeric_limits<time_t>::min(), 0, 0},
      {"1.5s", Milliseconds(1500), 1, 500000000, 500000},
      {"-1ns", Nanoseconds(-1), -1, 999999999, 0},
      {"-0.5us", Nanoseconds(-500), -1, 999999500, 0},
      {"-1.0000015s", Nanoseconds(-1000001500), -2, 999998500, 999999},
      {"1.75ns", MakeDuration(1, 7), 1, 1, 0},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    const timespec ts = ToTimespec(c.d);
    const timeval tv = ToTimeval(c.d);
    EXPECT_EQ(ts.tv_sec, c.sec);
    EXPECT_EQ(ts.tv_nsec, c.nsec);
    // ToTimeval rounds the microseconds of negative values toward zero.
    EXPECT_EQ(tv.tv_usec, c.usec);
  }
  EXPECT_EQ(ToTimeval(Nanoseconds(-500)).tv_sec, 0);
  EXPECT_EQ(ToTimeval(Nanoseconds(-1)).tv_sec, 0);
}

TEST_CASE("DurationFromTimespec and DurationFromTimeval carry odd fields") {
  EXPECT_DUR(DurationFromTimespec(timespec{1, -1}),
             Seconds(1) - Nanoseconds(1));
  EXPECT_DUR(DurationFromTimespec(timespec{1, 1500000000}),
             Milliseconds(2500));
  EXPECT_DUR(DurationFromTimespec(timespec{-2, 500000000}),
             Milliseconds(-1500));
  EXPECT_DUR(DurationFromTimeval(timeval{-1, 500000}), Milliseconds(-500));
  EXPECT_DUR(DurationFromTimeval(timeval{0, -1}), Microseconds(-1));
  EXPECT_DUR(DurationFromTimeval(timeval{2, 3000000}), Seconds(5));
}

}  // namespace
}  // namespace base
