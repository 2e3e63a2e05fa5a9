#include "base/eventbuf.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/time/time.h"
#include "testing/death.h"

namespace {

// The text of each "E <ticks> <text>" line of a dump, in order, after
// checking the "Cycles/Sec" line.
std::vector<std::string> Texts(const std::string& dump) {
  std::vector<std::string> texts;
  std::istringstream in(dump);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("Cycles/Sec: ", 0), 0u);
  while (std::getline(in, line)) {
    EXPECT_EQ(line.rfind("E ", 0), 0u);
    const size_t space = line.find(' ', 2);
    texts.push_back(line.substr(space + 1));
  }
  return texts;
}

// Local time is UTC while it lives.
class UtcScope {
 public:
  UtcScope() {
    const char* tz = getenv("TZ");
    had_ = tz != nullptr;
    if (had_) old_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcScope() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

TEST_CASE("a full ring keeps the newest events, read oldest or newest first") {
  EventBuffer buffer(3);
  for (long i = 1; i <= 5; ++i) buffer.Add("event %ld of %ld", i, 5, 0, 0);
  std::string forward, backward;
  buffer.Dump(&forward, false);
  buffer.Dump(&backward, true);
  EXPECT_EQ(Texts(forward), (std::vector<std::string>{"event 3 of 5", "event 4 of 5",
                                                      "event 5 of 5"}));
  EXPECT_EQ(Texts(backward), (std::vector<std::string>{"event 5 of 5", "event 4 of 5",
                                                       "event 3 of 5"}));
  std::string last_two, too_many;
  buffer.DumpLastN(&last_two, 2, false);
  buffer.DumpLastN(&too_many, 10, false);
  EXPECT_EQ(Texts(last_two), (std::vector<std::string>{"event 4 of 5", "event 5 of 5"}));
  EXPECT_EQ(Texts(too_many).size(), 3u);
}

TEST_CASE("empty slots are skipped and Clear forgets everything") {
  EventBuffer buffer(4);
  buffer.Add("one", 0L, 0, 0, 0);
  int x = 0;
  buffer.Add("pointer %lx and %ld %ld %ld", &x, 1, 2, 3);
  buffer.AddPreformatted("copied %d text");
  buffer.AddExpensive("formatted %d", 42);
  std::string dump;
  buffer.Dump(&dump, false);
  char pointer[64];
  snprintf(pointer, sizeof pointer, "pointer %lx and 1 2 3", reinterpret_cast<long>(&x));
  EXPECT_EQ(Texts(dump),
            (std::vector<std::string>{"one", pointer, "copied %d text", "formatted 42"}));
  buffer.Clear();
  std::string cleared;
  buffer.Dump(&cleared, false);
  EXPECT(Texts(cleared).empty());
  // Owned copies that are overwritten are freed (the sanitizer build
  // checks); a long text is cut to 1023 characters.
  buffer.AddExpensive("%s", std::string(5000, 'x').c_str());
  for (int i = 0; i < 6; ++i) buffer.AddPreformatted("again");
  buffer.AddExpensive("%s", std::string(5000, 'y').c_str());
  std::string last;
  buffer.DumpLastN(&last, 1, true);
  EXPECT_EQ(Texts(last), std::vector<std::string>{std::string(1023, 'y')});
}

TEST_CASE("event times count ticks since the last clear") {
  EventBuffer buffer(2);
  buffer.Add("a", 0L, 0, 0, 0);
  std::string dump;
  buffer.Dump(&dump, false);
  long long ticks = -1;
  EXPECT_EQ(sscanf(dump.c_str() + dump.find('\n') + 1, "E %lld a", &ticks), 1);
  EXPECT_GE(ticks, 0);
}

TEST_CASE("the pretty form shows local month, day and time about half a second ago") {
  UtcScope utc;
  EventBuffer buffer(2);
  buffer.Add("now %ld", 7, 0, 0, 0);
  const double now = base::ToWallTime(base::Now());
  std::string out;
  buffer.PrettyPrint(&out, 2, false);
  int month, day, hour, minute, second, millis;
  char text[16];
  REQUIRE_EQ(sscanf(out.c_str(), "%2d/%2d %2d:%2d:%2d.%3d %15[^\n]", &month, &day, &hour, &minute,
                    &second, &millis, text),
             7);
  EXPECT_EQ(std::string(text), "now 7");
  EXPECT_EQ(out.back(), '\n');
  const time_t whole = static_cast<time_t>(now - 0.5);
  struct tm tm;
  gmtime_r(&whole, &tm);
  EXPECT_EQ(month, tm.tm_mon + 1);
  EXPECT_EQ(day, tm.tm_mday);
  const double shown = static_cast<double>((hour * 60 + minute) * 60 + second) + millis / 1000.0;
  const double expected = static_cast<double>((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) +
                          (now - 0.5 - static_cast<double>(whole));
  EXPECT(shown - expected < 0.05);
  EXPECT(expected - shown < 0.05);
}

TEST_CASE("streaming a buffer writes its dump and a NUL") {
  EventBuffer buffer(2);
  buffer.Add("x", 0L, 0, 0, 0);
  std::ostringstream os;
  os << buffer;
  const std::string s = os.str();
  REQUIRE_FALSE(s.empty());
  EXPECT_EQ(s.back(), '\0');
  EXPECT(s.find("x\n") != std::string::npos);
}

TEST_CASE("the global buffer exists only after InitEventBuffer, which starts it afresh") {
  testing::ChildResult r = testing::RunInChild([] {
    EventBuffer::Event("before %ld", 1, 0, 0, 0);
    printf("%s|", ShowGlobalEventbuffer().c_str());
    printf("%s|", ShowGlobalEventbufferReverse().c_str());
    InitEventBuffer(4);
    EventBuffer::Event("first %ld", 1, 0, 0, 0);
    InitEventBuffer(4);
    EventBuffer::Event("second %ld", 2, 0, 0, 0);
    EventBuffer::Event("third %p %ld %ld %ld", nullptr, 3, 4, 5);
    const std::string dump = ShowGlobalEventbufferReverse();
    printf("%d %d %d", dump.find("first") == std::string::npos,
           dump.find("third") < dump.find("second 2"), dump.rfind("Cycles/Sec: ", 0) == 0);
    DumpEventBuffer();
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "(no event buffer)|(no event buffer)|1 1 1");
  EXPECT(r.err.find("] New global event buffer: 4 entries\n") != std::string::npos);
  EXPECT(r.err.find("Event buffer: Cycles/Sec: ") != std::string::npos);
}

TEST_CASE("a buffer needs at least one entry") {
  EXPECT_DEATH(EventBuffer buffer(0), "an event buffer needs at least one entry");
}

TEST_CASE("the wall-time splitter gives local calendar time and the fraction") {
  UtcScope utc;
  struct tm tm;
  double fraction;
  Static_WallTime_Split(1797426307.25, &tm, &fraction);
  EXPECT_EQ(tm.tm_year + 1900, 2026);
  EXPECT_EQ(tm.tm_mon + 1, 12);
  EXPECT_EQ(tm.tm_mday, 16);
  EXPECT_EQ(tm.tm_hour, 13);
  EXPECT_EQ(tm.tm_min, 5);
  EXPECT_EQ(tm.tm_sec, 7);
  EXPECT_EQ(fraction, 0.25);
}

}  // namespace
