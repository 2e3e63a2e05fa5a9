#include "base/time/date_time.h"

#include <limits>
#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace base {
namespace internal {
namespace {

constexpr int kInt32Max = std::numeric_limits<int>::max();
constexpr int kInt32Min = std::numeric_limits<int>::min();

struct Fields {
  int64 year;
  int month, day, hour, minute, second;
};

DateTime Make(const Fields& f, bool* normalized = nullptr) {
  DateTime dt;
  const bool n = dt.Normalize(f.year, f.month, f.day, f.hour, f.minute, f.second);
  if (normalized != nullptr) *normalized = n;
  return dt;
}

int64 Seconds64(const DateTime& dt) {
  // Only for values known to fit.
  return Decode128(dt.value());
}

TEST_CASE("DateTime::Normalize carries fields into range and says so") {
  struct Case {
    const char* what;
    Fields in;
    Fields out;  // the same instant with every field in range
    bool normalized;
  } cases[] = {
      {"leap day", {2016, 2, 29, 23, 59, 59}, {2016, 2, 29, 23, 59, 59}, false},
      {"29 Feb 2015", {2015, 2, 29, 0, 0, 0}, {2015, 3, 1, 0, 0, 0}, true},
      {"hour 24", {2016, 12, 31, 24, 0, 0}, {2017, 1, 1, 0, 0, 0}, true},
      {"second 60", {2016, 1, 1, 0, 0, 60}, {2016, 1, 1, 0, 1, 0}, true},
      {"month 0", {2016, 0, 1, 0, 0, 0}, {2015, 12, 1, 0, 0, 0}, true},
      {"month 13", {2016, 13, 1, 0, 0, 0}, {2017, 1, 1, 0, 0, 0}, true},
      {"day 0", {2016, 1, 0, 0, 0, 0}, {2015, 12, 31, 0, 0, 0}, true},
      {"day -1", {2016, 3, -1, 0, 0, 0}, {2016, 2, 28, 0, 0, 0}, true},
      {"31 April", {2016, 4, 31, 0, 0, 0}, {2016, 5, 1, 0, 0, 0}, true},
      {"day 366 of a leap year", {2016, 1, 366, 0, 0, 0}, {2016, 12, 31, 0, 0, 0}, true},
      {"day 367", {2016, 1, 367, 0, 0, 0}, {2017, 1, 1, 0, 0, 0}, true},
      {"day 366 from March", {2015, 3, 366, 0, 0, 0}, {2016, 2, 29, 0, 0, 0}, true},
      {"last year of a cycle", {2000, 1, 146097, 0, 0, 0}, {2399, 12, 31, 0, 0, 0}, true},
      {"a whole cycle", {2000, 1, 146098, 0, 0, 0}, {2400, 1, 1, 0, 0, 0}, true},
      {"negative time", {1970, 1, 1, -1, -1, -1}, {1969, 12, 31, 22, 58, 59}, true},
      {"negative year", {-1, 2, 29, 0, 0, 0}, {-1, 3, 1, 0, 0, 0}, true},
      {"year 0 leap day", {0, 2, 29, 0, 0, 0}, {0, 2, 29, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    bool normalized = false;
    bool out_normalized = true;
    const DateTime a = Make(c.in, &normalized);
    const DateTime b = Make(c.out, &out_normalized);
    EXPECT(a == b);
    EXPECT_EQ(normalized, c.normalized);
    EXPECT_FALSE(out_normalized);
  }
}

TEST_CASE("DateTime counts civil seconds from 1970") {
  EXPECT_EQ(Seconds64(Make({1970, 1, 1, 0, 0, 0})), 0);
  EXPECT(Make({1970, 1, 1, 0, 0, 0}) == kUnixEpoch);
  EXPECT_EQ(Seconds64(Make({2000, 3, 1, 0, 0, 0})), int64{11017} * 86400);
  EXPECT_EQ(Seconds64(Make({2000, 3, 1, 0, 0, 0})), 951868800);
  EXPECT_EQ(Seconds64(Make({1969, 12, 31, 23, 59, 59})), -1);
  EXPECT_EQ(Make({2016, 1, 1, 0, 0, 1}) - Make({2016, 1, 1, 0, 0, 0}),
            uint128(1));
  EXPECT_EQ(Decode128(Make({2016, 1, 1, 0, 0, 0}) - Make({2016, 1, 1, 0, 0, 1})),
            -1);
}

TEST_CASE("DateTime::Normalize carries extreme 32-bit fields without overflow") {
  struct Case {
    const char* what;
    Fields in;
  } cases[] = {
      {"day INT32_MAX", {1970, 1, kInt32Max, 0, 0, 0}},
      {"day INT32_MIN", {1970, 1, kInt32Min, 0, 0, 0}},
      {"month INT32_MAX", {1970, kInt32Max, 1, 0, 0, 0}},
      {"month INT32_MIN", {1970, kInt32Min, 1, 0, 0, 0}},
      {"hour INT32_MIN", {1970, 1, 1, kInt32Min, 0, 0}},
      {"all INT32_MAX", {2000, kInt32Max, kInt32Max, kInt32Max, kInt32Max, kInt32Max}},
      {"all INT32_MIN", {2000, kInt32Min, kInt32Min, kInt32Min, kInt32Min, kInt32Min}},
      {"mixed", {-5000, kInt32Min, kInt32Max, kInt32Min, kInt32Max, kInt32Min}},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    bool normalized = false;
    const DateTime dt = Make(c.in, &normalized);
    EXPECT(normalized);
    EXPECT_EQ(Seconds64(dt), ConvertUTC(c.in.year, c.in.month, c.in.day,
                                        c.in.hour, c.in.minute, c.in.second));
  }
}

TEST_CASE("DateTime::Normalize agrees with plain 64-bit arithmetic") {
  // A fixed-seed walk over years within a billion and fields anywhere in
  // the 32-bit range, checked against the arithmetic definition.
  uint64 state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 16;
  };
  auto field = [&](int lo, int hi) {
    switch (next() % 4) {
      case 0:  // in range
        return lo + static_cast<int>(next() % (hi - lo + 1));
      case 1:  // just outside
        return next() % 2 ? lo - 1 : hi + 1;
      default:  // anywhere
        return static_cast<int>(static_cast<uint32>(next()));
    }
  };
  for (int i = 0; i < 20000; ++i) {
    const int64 year = static_cast<int64>(next() % 2000000001) - 1000000000;
    const int month = field(1, 12);
    const int day = field(1, 28);
    const int hour = field(0, 23);
    const int minute = field(0, 59);
    const int second = field(0, 59);
    bool normalized = false;
    const DateTime dt = Make({year, month, day, hour, minute, second}, &normalized);
    const int64 expected = ConvertUTC(year, month, day, hour, minute, second);
    if (Seconds64(dt) != expected) {
      CAPTURE(year);
      CAPTURE(month);
      CAPTURE(day);
      CAPTURE(hour);
      CAPTURE(minute);
      CAPTURE(second);
      FAIL_CHECK("mismatch");
      break;
    }
    int days_in_month = 31;
    if (month == 2) {
      days_in_month = IsLeap(year) ? 29 : 28;
    } else if (month == 4 || month == 6 || month == 9 || month == 11) {
      days_in_month = 30;
    }
    const bool in_range = month >= 1 && month <= 12 && day >= 1 &&
                          day <= days_in_month &&
                          hour >= 0 && hour <= 23 && minute >= 0 &&
                          minute <= 59 && second >= 0 && second <= 59;
    if (normalized == in_range) {
      FAIL_CHECK("normalized flag wrong at iteration " << i);
      break;
    }
  }
}

TEST_CASE("DateTime years beyond the limits saturate past every instant") {
  const int64 kMaxYear = 25252734927766553;
  const int64 kMinYear = -25252734927764584;
  const DateTime max_year = Make({kMaxYear, 12, 31, 23, 59, 59});
  const DateTime above = Make({kMaxYear + 1, 1, 1, 0, 0, 0});
  const DateTime min_year = Make({kMinYear, 1, 1, 0, 0, 0});
  const DateTime below = Make({kMinYear - 1, 12, 31, 23, 59, 59});
  EXPECT(max_year < above);
  EXPECT(below < min_year);
  const uint128 kInt64Max(uint64{0x7FFFFFFFFFFFFFFF});
  EXPECT(above.value() > kInt64Max);
  EXPECT(below < Make({-292277026596, 12, 4, 15, 30, 8}));
  EXPECT(Make({std::numeric_limits<int64>::max(), 12, 31, 23, 59, 59}) == above);
  EXPECT(Make({std::numeric_limits<int64>::min(), 1, 1, 0, 0, 0}) == below);
  // Carrying a month past the largest year overflows the year itself.
  EXPECT(Make({std::numeric_limits<int64>::max(), 13, 1, 0, 0, 0}) == above);
  EXPECT(Make({std::numeric_limits<int64>::min(), 0, 1, 0, 0, 0}) == below);
}

TEST_CASE("DateTime order is signed") {
  EXPECT(Make({1969, 1, 1, 0, 0, 0}) < Make({1971, 1, 1, 0, 0, 0}));
  EXPECT(Make({1969, 12, 31, 23, 59, 59}) < kUnixEpoch);
  EXPECT_FALSE(kUnixEpoch < Make({1969, 12, 31, 23, 59, 59}));
  EXPECT(Make({-100, 1, 1, 0, 0, 0}) < Make({-99, 1, 1, 0, 0, 0}));
  EXPECT(Make({-100, 1, 1, 0, 0, 0}) <= Make({-100, 1, 1, 0, 0, 0}));
}

TEST_CASE("NormalizeField returns the floor carry") {
  struct Case {
    int base, min, field, carry;
    int want_field, want_carry;
  } cases[] = {
      {60, 0, 59, 1, 0, 1},
      {60, 0, -1, 0, 59, -1},
      {12, 1, 0, 0, 12, -1},
      {12, 1, 13, 0, 1, 1},
      {12, 1, kInt32Min, 0, 4, -178956971},
      {12, 1, kInt32Max, kInt32Max, 2, 357913941},
      {60, 0, kInt32Min, kInt32Min, 44, -71582789},
      {24, 0, 5, -5, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.field);
    CAPTURE(c.carry);
    int field = c.field;
    EXPECT_EQ(NormalizeField(c.base, c.min, &field, c.carry), c.want_carry);
    EXPECT_EQ(field, c.want_field);
  }
}

TEST_CASE("DateTime::Assign refuses a breakdown that is out of range") {
  Time::Breakdown b;
  b.year = 2016;
  b.month = 2;
  b.day = 29;
  DateTime dt;
  dt.Assign(b);
  EXPECT(dt == Make({2016, 2, 29, 0, 0, 0}));
  b.day = 30;
  EXPECT_DEATH(dt.Assign(b),
               "Check !normalized failed: LocalTime() result is already normal");
}

}  // namespace
}  // namespace internal
}  // namespace base
