// The time library beside the C library: the current time against the
// vDSO clock_gettime, breaking an instant down in a named zone against
// localtime_r under the same TZ, RFC 3339 formatting against gmtime_r +
// strftime + snprintf, and parsing against strptime + timegm.
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/current_time.h"
#include "base/time/time.h"
#include "base/time/time_text.h"
#include "base/time/time_zone.h"
#include "bench/harness.h"

namespace {

using bench::Compare;
using bench::DoNotOptimize;

// Runs body(n) on each of threads threads at once; the figure is then the
// time per call as each thread sees it.
bench::Body OnThreads(int threads, const bench::Body& body) {
  if (threads == 1) return body;
  return [threads, body](int64_t n) {
    std::vector<std::thread> crew;
    for (int t = 0; t < threads; ++t) crew.emplace_back([&body, n] { body(n); });
    for (std::thread& t : crew) t.join();
  };
}

// Instants spread over 2000-2030, whole seconds plus nanoseconds, made
// with a fixed seed.
std::vector<base::Time> Instants() {
  std::vector<base::Time> v;
  uint64_t state = 12345;
  for (int i = 0; i < 1024; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t s = 946684800 + static_cast<int64_t>((state >> 20) % 946684800);
    v.push_back(base::FromUnixSeconds(s) +
                base::Nanoseconds(static_cast<int64_t>(state % 1000000000)));
  }
  return v;
}

void CurrentTime() {
  // Calibrate the sampler first: a first reading, and a second one more
  // than 0.5 s later. (It recalibrates about every 2 s; the runs include
  // that.)
  base::GetCurrentTimeNanos();
  base::SleepFor(base::Milliseconds(600));
  base::GetCurrentTimeNanos();
  for (int threads : {1, 2}) {
    const std::string suffix = threads == 1 ? "" : ", 2 threads";
    Compare(
        "Now() vs clock_gettime(REALTIME)" + suffix, 0,
        OnThreads(threads,
                  [](int64_t n) {
                    for (int64_t i = 0; i < n; ++i) DoNotOptimize(base::Now());
                  }),
        OnThreads(threads, [](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            timespec ts;
            clock_gettime(CLOCK_REALTIME, &ts);
            DoNotOptimize(ts);
          }
        }));
  }
}

void BreakDown(const std::vector<base::Time>& instants) {
  static const char kZone[] = "America/New_York";
  base::TimeZone tz;
  if (!base::LoadTimeZone(kZone, &tz)) {
    printf("Time::In: no zoneinfo for %s here; case skipped\n", kZone);
    return;
  }
  setenv("TZ", kZone, 1);
  tzset();
  std::vector<time_t> seconds;
  for (base::Time t : instants) seconds.push_back(base::ToTimeT(t));
  for (size_t i = 0; i < instants.size(); ++i) {
    const base::Time::Breakdown b = instants[i].In(tz);
    struct tm tm;
    localtime_r(&seconds[i], &tm);
    bench::ExpectSame(b.year == tm.tm_year + 1900 && b.month == tm.tm_mon + 1 &&
                          b.day == tm.tm_mday && b.hour == tm.tm_hour &&
                          b.minute == tm.tm_min && b.second == tm.tm_sec &&
                          b.offset == tm.tm_gmtoff,
                      "the civil time of " + base::FormatTime(instants[i], tz));
  }
  Compare(
      "Time::In(America/New_York) vs localtime_r", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          DoNotOptimize(instants[i & 1023].In(tz));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          struct tm tm;
          DoNotOptimize(localtime_r(&seconds[i & 1023], &tm));
          DoNotOptimize(tm);
        }
      });
}

void Format(const std::vector<base::Time>& instants) {
  Compare(
      "FormatTime(RFC3339_full, UTC) vs gmtime_r+strftime+snprintf", 0,
      [&](int64_t n) {
        const base::TimeZone utc = base::UTCTimeZone();
        for (int64_t i = 0; i < n; ++i) {
          DoNotOptimize(base::FormatTime(base::RFC3339_full, instants[i & 1023], utc));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const timespec ts = base::ToTimespec(instants[i & 1023]);
          struct tm tm;
          gmtime_r(&ts.tv_sec, &tm);
          char buf[64];
          size_t len = strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%S", &tm);
          len += static_cast<size_t>(snprintf(buf + len, sizeof(buf) - len,
                                              ".%09ld+00:00", ts.tv_nsec));
          DoNotOptimize(std::string(buf, len));
        }
      });
}

void Parse(const std::vector<base::Time>& instants) {
  std::vector<std::string> texts;
  for (base::Time t : instants) {
    texts.push_back(base::FormatTime(base::RFC3339_sec, t, base::UTCTimeZone()));
  }
  for (const std::string& text : texts) {
    base::Time t;
    struct tm tm = {};
    const bool ours = base::ParseTime(base::RFC3339_sec, text, &t, nullptr);
    const bool theirs = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S%z", &tm) != nullptr;
    bench::ExpectSame(ours && theirs && base::ToTimeT(t) == timegm(&tm) - tm.tm_gmtoff,
                      "the instant of " + text);
  }
  Compare(
      "ParseTime(RFC3339_sec) vs strptime+timegm", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          base::Time t;
          DoNotOptimize(base::ParseTime(base::RFC3339_sec, texts[i & 1023], &t,
                                        nullptr));
          DoNotOptimize(t);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          struct tm tm = {};
          DoNotOptimize(strptime(texts[i & 1023].c_str(), "%Y-%m-%dT%H:%M:%S%z", &tm));
          DoNotOptimize(timegm(&tm) - tm.tm_gmtoff);
        }
      });
}

}  // namespace

int main() {
  const std::vector<base::Time> instants = Instants();
  CurrentTime();
  BreakDown(instants);
  Format(instants);
  Parse(instants);
  return 0;
}
