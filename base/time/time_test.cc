#include "base/time/time.h"

#include <limits>
#include <string>

#include "testing/test.h"

namespace base {
namespace {

constexpr int64 kMax64 = std::numeric_limits<int64>::max();
constexpr int64 kMin64 = std::numeric_limits<int64>::min();

TEST_CASE("Time starts at the Unix epoch and the universal epoch is year 1") {
  EXPECT(Time() == UnixEpoch());
  EXPECT(UniversalEpoch() == UnixEpoch() - Hours(17259888));
  EXPECT_EQ(ToUniversal(UnixEpoch()), int64{17259888} * 3600 * 10000000);
  EXPECT(FromUniversal(0) == UniversalEpoch());
  EXPECT(FromUniversal(ToUniversal(UnixEpoch())) == UnixEpoch());
  EXPECT_EQ(ToUnixSeconds(UniversalEpoch()), internal::ConvertUTC(1, 1, 1, 0, 0, 0));
}

TEST_CASE("Time arithmetic saturates at the infinite instants") {
  EXPECT(InfiniteFuture() - InfiniteDuration() == InfiniteFuture());
  EXPECT(InfinitePast() + InfiniteDuration() == InfinitePast());
  EXPECT(InfiniteFuture() - UnixEpoch() == InfiniteDuration());
  EXPECT(InfiniteFuture() - InfiniteFuture() == InfiniteDuration());
  EXPECT(InfinitePast() - InfiniteFuture() == -InfiniteDuration());
  EXPECT(FromUnixSeconds(kMax64) + Seconds(1) == InfiniteFuture());
  EXPECT(UnixEpoch() + Seconds(5) - Seconds(2) == FromUnixSeconds(3));
  EXPECT(Seconds(5) + UnixEpoch() == FromUnixSeconds(5));
  EXPECT(FromUnixMillis(1500) - FromUnixMillis(500) == Seconds(1));
  EXPECT(InfinitePast() < FromUnixSeconds(kMin64));
  EXPECT(FromUnixSeconds(kMax64) < InfiniteFuture());
  EXPECT(FromUnixNanos(-1) < UnixEpoch());
  Time t = UnixEpoch();
  t += Milliseconds(10);
  t -= Milliseconds(4);
  EXPECT(t == FromUnixMicros(6000));
}

TEST_CASE("Time integer conversions floor toward the infinite past") {
  struct Case {
    const char* what;
    Time t;
    int64 nanos;
    int64 micros;
    int64 millis;
    int64 seconds;
  } cases[] = {
      {"-1 ns", FromUnixNanos(-1), -1, -1, -1, -1},
      {"epoch", UnixEpoch(), 0, 0, 0, 0},
      {"1.5 s", FromUnixMillis(1500), 1500000000, 1500000, 1500, 1},
      {"-1.5 s", FromUnixMillis(-1500), -1500000000, -1500000, -1500, -2},
      {"quarter ns before", UnixEpoch() - internal::MakeDuration(0, 1), -1, -1,
       -1, -1},
      {"future", InfiniteFuture(), kMax64, kMax64, kMax64, kMax64},
      {"past", InfinitePast(), kMin64, kMin64, kMin64, kMin64},
      {"2^33 s (slow path)", FromUnixSeconds(int64{1} << 33),
       (int64{1} << 33) * 1000000000, (int64{1} << 33) * 1000000,
       (int64{1} << 33) * 1000, int64{1} << 33},
      {"beyond ns range", FromUnixSeconds(int64{1} << 40), kMax64,
       (int64{1} << 40) * 1000000, (int64{1} << 40) * 1000, int64{1} << 40},
      {"far past", FromUnixSeconds(-(int64{1} << 40)), kMin64,
       -(int64{1} << 40) * 1000000, -(int64{1} << 40) * 1000,
       -(int64{1} << 40)},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_EQ(ToUnixNanos(c.t), c.nanos);
    EXPECT_EQ(ToUnixMicros(c.t), c.micros);
    EXPECT_EQ(ToUnixMillis(c.t), c.millis);
    EXPECT_EQ(ToUnixSeconds(c.t), c.seconds);
  }
  // Durations truncate where times floor.
  EXPECT_EQ(ToInt64Seconds(Nanoseconds(-1)), 0);
}

TEST_CASE("Time converts to and from the system structures and doubles") {
  const timespec past = ToTimespec(InfinitePast());
  EXPECT_EQ(past.tv_sec, std::numeric_limits<time_t>::min());
  EXPECT_EQ(past.tv_nsec, 0);
  const timespec future = ToTimespec(InfiniteFuture());
  EXPECT_EQ(future.tv_sec, std::numeric_limits<time_t>::max());
  EXPECT_EQ(future.tv_nsec, 999999999);

  const Time t = FromUnixNanos(-1500000001);
  const timespec ts = ToTimespec(t);
  EXPECT_EQ(ts.tv_sec, -2);
  EXPECT_EQ(ts.tv_nsec, 499999999);
  const timeval tv = ToTimeval(t);
  EXPECT_EQ(tv.tv_sec, -2);
  EXPECT_EQ(tv.tv_usec, 499999);
  EXPECT_EQ(ToTimeT(t), -2);
  EXPECT(TimeFromTimespec(ts) == t);
  EXPECT(TimeFromTimeval(timeval{1, 2500000}) == FromUnixMillis(3500));
  EXPECT(FromTimeT(-3) == FromUnixSeconds(-3));

  EXPECT_EQ(ToUDate(FromUnixMicros(1500)), 1.5);
  EXPECT_EQ(ToWallTime(FromUnixMillis(-2500)), -2.5);
  EXPECT(FromUDate(-1.5) == FromUnixMicros(-1500));
  EXPECT(FromWallTime(2.25) == FromUnixMillis(2250));
  EXPECT_EQ(ToWallTime(InfiniteFuture()), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ToUDate(InfinitePast()), -std::numeric_limits<double>::infinity());
}

TEST_CASE("ToUniversal floors to 100 ns units and saturates") {
  EXPECT_EQ(ToUniversal(UniversalEpoch() + Nanoseconds(199)), 1);
  EXPECT_EQ(ToUniversal(UniversalEpoch() - Nanoseconds(1)), -1);
  EXPECT_EQ(ToUniversal(InfiniteFuture()), kMax64);
  EXPECT_EQ(ToUniversal(InfinitePast()), kMin64);
  EXPECT(FromUniversal(kMax64) == UniversalEpoch() + Nanoseconds(kMax64) * 100);
}

TEST_CASE("ConvertUTC counts Gregorian days and carries any field") {
  using internal::ConvertUTC;
  struct Case {
    const char* what;
    int64 actual;
    int64 expected;
  } cases[] = {
      {"epoch", ConvertUTC(1970, 1, 1, 0, 0, 0), 0},
      {"2000 is a leap year",
       ConvertUTC(2000, 3, 1, 0, 0, 0) - ConvertUTC(2000, 2, 28, 0, 0, 0),
       2 * 86400},
      {"1900 is not",
       ConvertUTC(1900, 3, 1, 0, 0, 0) - ConvertUTC(1900, 2, 28, 0, 0, 0),
       86400},
      {"month 13", ConvertUTC(1970, 13, 1, 0, 0, 0),
       ConvertUTC(1971, 1, 1, 0, 0, 0)},
      {"day 0", ConvertUTC(1970, 1, 0, 0, 0, 0), -86400},
      {"second 86400", ConvertUTC(1970, 1, 1, 0, 0, 86400), 86400},
      {"month 0", ConvertUTC(2016, 0, 1, 0, 0, 0),
       ConvertUTC(2015, 12, 1, 0, 0, 0)},
      {"month -13", ConvertUTC(2016, -13, 1, 0, 0, 0),
       ConvertUTC(2014, 11, 1, 0, 0, 0)},
      {"2000-03-01", ConvertUTC(2000, 3, 1, 0, 0, 0), 951868800},
      {"2015-06-30 23:59:59", ConvertUTC(2015, 6, 30, 23, 59, 59), 1435708799},
      {"year 1", ConvertUTC(1, 1, 1, 0, 0, 0), -62135596800},
      {"year 0 leap day", ConvertUTC(0, 2, 29, 0, 0, 0),
       ConvertUTC(0, 3, 1, 0, 0, 0) - 86400},
      {"year -400", ConvertUTC(-400, 1, 1, 0, 0, 0),
       ConvertUTC(0, 1, 1, 0, 0, 0) - int64{146097} * 86400},
      {"month INT32_MIN", ConvertUTC(2000, std::numeric_limits<int>::min(), 1, 0, 0, 0),
       ConvertUTC(2000 - 178956971, 4, 1, 0, 0, 0)},
      {"day INT32_MIN", ConvertUTC(1970, 1, std::numeric_limits<int>::min(), 0, 0, 0),
       (int64{std::numeric_limits<int>::min()} - 1) * 86400},
      {"negative time of day", ConvertUTC(1970, 1, 1, -1, -1, -1), -3661},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_EQ(c.actual, c.expected);
  }
}

}  // namespace
}  // namespace base
