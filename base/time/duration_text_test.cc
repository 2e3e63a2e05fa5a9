#include "base/time/duration_text.h"

#include <unistd.h>

#include <limits>
#include <sstream>
#include <string>

#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace base {
namespace {

constexpr Duration kTick = internal::MakeDuration(0, 1);

TEST_CASE("FormatDuration writes hours, minutes and exact seconds") {
  struct Case {
    Duration d;
    const char* text;
  } cases[] = {
      {Minutes(90), "1h30m"},
      {Hours(1), "1h"},
      {Milliseconds(3723500), "1h2m3.5s"},
      {Microseconds(1500), "1.5ms"},
      {Microseconds(1), "1us"},
      {Nanoseconds(1), "1ns"},
      {kTick, "0.25ns"},
      {Milliseconds(-1500), "-1.5s"},
      {ZeroDuration(), "0"},
      {Seconds(std::numeric_limits<int64>::min()), "-2562047788015215h30m8s"},
      {-InfiniteDuration(), "-inf"},
      {InfiniteDuration(), "inf"},
      {Hours(1) + Nanoseconds(1), "1h0.000000001s"},
      {Seconds(61), "1m1s"},
      {Nanoseconds(999), "999ns"},
      {Nanoseconds(1000), "1us"},
      {Nanoseconds(-1), "-1ns"},
      {Seconds(1) + kTick, "1.00000000025s"},
      {Milliseconds(1) - kTick, "999.99975us"},
      {Seconds(1) - kTick, "999.99999975ms"},
      {Hours(2) + Seconds(5), "2h5s"},
      {Seconds(59) + Seconds(1) - kTick, "59.99999999975s"},
      {internal::MakeDuration(std::numeric_limits<int64>::max(), 3999999999u),
       "2562047788015215h30m7.99999999975s"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(FormatDuration(c.d), c.text);
    EXPECT_EQ(UnparseFlag(c.d), c.text);
    std::ostringstream os;
    os << c.d;
    EXPECT_EQ(os.str(), c.text);
  }
}

TEST_CASE("ParseDuration reads signed number-unit terms") {
  struct Case {
    const char* text;
    Duration d;
  } cases[] = {
      {"1h30m", Minutes(90)},
      {"90m", Minutes(90)},
      {"1.5h", Minutes(90)},
      {"-1.5s", Milliseconds(-1500)},
      {"+inf", InfiniteDuration()},
      {"inf", InfiniteDuration()},
      {"-inf", -InfiniteDuration()},
      {"1s500ms", Milliseconds(1500)},
      {"1e3ms", Seconds(1)},
      {"-0", ZeroDuration()},
      {"0", ZeroDuration()},
      {"1m1m", Minutes(2)},
      {"0s", ZeroDuration()},
      {"-1h30m", Minutes(-90)},
      {"2us3ns", Nanoseconds(2003)},
      {"0.25ns", kTick},
      {"1h2m3.5s", Milliseconds(3723500)},
      {".5s", Milliseconds(500)},
      {"0x10s", Seconds(16)},
      {"1s+2s", Seconds(3)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    Duration d = Seconds(12345);
    REQUIRE(ParseDuration(c.text, &d));
    EXPECT(d == c.d);
    std::string error = "untouched";
    Duration f;
    EXPECT(ParseFlag(c.text, &f, &error));
    EXPECT(f == c.d);
    EXPECT_EQ(error, "untouched");
  }
}

TEST_CASE("ParseDuration refuses malformed text and leaves the target alone") {
  const char* const bad[] = {
      "",       "-",     "+",      "5",       "1d",     "1s-2s", " 1s",
      "1 s",    "1s ",   "s",      "1sec",    "1e400s", "-1e400s",
      "1.5",    "h1",    "1h-",    "nans",    "1ms2",   "--1s",  "1s\t",
      "1e-400s", "inf ", " inf",
  };
  for (const char* text : bad) {
    CAPTURE(text);
    Duration d = Seconds(7);
    EXPECT_FALSE(ParseDuration(text, &d));
    EXPECT(d == Seconds(7));
  }
  Duration d = Seconds(7);
  EXPECT_FALSE(ParseDuration(std::string("1s\0002s", 5), &d));
  EXPECT(d == Seconds(7));
}

TEST_CASE("ParseDuration looks for a unit only within the text") {
  // Texts on the heap, sized exactly, end in a number where a unit of one
  // or two letters is looked for; nothing past the end may be read.
  for (const std::string& text : {std::string("-0000000000000000"), std::string(40, '7'),
                                  std::string("1h") + std::string(30, '2')}) {
    CAPTURE(text);
    Duration d = Seconds(7);
    EXPECT_FALSE(ParseDuration(text, &d));
    EXPECT(d == Seconds(7));
  }
}

TEST_CASE("FormatDuration of the smallest finite duration does not round-trip") {
  // Each parsed term is scaled in double, and 2562047788015215 h is not
  // exact in 53 bits.
  Duration d;
  REQUIRE(ParseDuration("-2562047788015215h30m8s", &d));
  EXPECT(d != Seconds(std::numeric_limits<int64>::min()));
}

TEST_CASE("Duration text ignores a locale with a decimal comma") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    Duration d;
    if (!ParseDuration("1.5s", &d) || d != Milliseconds(1500)) _exit(3);
    if (ParseDuration("1,5s", &d)) _exit(4);
    if (FormatDuration(Milliseconds(2250)) != "2.25s") _exit(5);
    _exit(0);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

}  // namespace
}  // namespace base
