#include "stats/ravlin/tagging/max_min_hour_ever_stats.h"

#include <string>

#include "strings/human_readable.h"
#include "strings/strcat.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace tagging {
namespace {

std::string Plain(int v) { return StrCat(v); }
std::string Plain64(int64 v) { return StrCat(v); }
std::string Seconds(double v) { return HumanReadableElapsedTime::ToShortString(v); }

base::Time At(double seconds) { return base::FromWallTime(seconds); }

TEST_CASE("a new tracker prints the formatter's text of 0 three times") {
  MaxMinHourEverStats<int> ints(&Plain);
  EXPECT_EQ(ints.MaxMinHourEver(At(1000), " entries"), "0 / 0 / 0 entries in the last min / hr / ever");
  MaxMinHourEverStats<double> seconds(&Seconds);
  EXPECT_EQ(seconds.MaxMinHourEver(At(1000), ""), "0 us / 0 us / 0 us in the last min / hr / ever");
}

TEST_CASE("maxima over the last minute, the last hour and ever") {
  struct Sample {
    double time;
    int value;
  };
  struct Row {
    const char* name;
    std::vector<Sample> samples;
    double at;
    const char* line;
  } rows[] = {
      {"5 at 1000 and 3 at 1003, read at 1059", {{1000, 5}, {1003, 3}}, 1059, "5 / 5 / 5"},
      {"the minute ages at 1060, 10 x 6 s after 1000", {{1000, 5}, {1003, 3}}, 1060, "0 / 5 / 5"},
      // Late enough for the first sample to age all ten hour buckets.
      {"the hour ages 3600 s after its bucket start", {{1e6, 5}, {1e6 + 3, 3}}, 1e6 + 3600,
       "0 / 0 / 5"},
      {"the hour holds until then", {{1e6, 5}, {1e6 + 3, 3}}, 1e6 + 3599, "0 / 5 / 5"},
      // A gap of 61 s pushes 10 zeros, no more: the old bucket is gone.
      {"a gap of 61 s", {{1000, 7}, {1061, 2}}, 1061, "2 / 7 / 7"},
      // A gap of 9 s pushes one zero and starts the bucket at 1009, not
      // 1006: at 1066 the newest bucket is still in the minute.
      {"a gap of 9 s", {{1000, 4}, {1009, 1}}, 1066, "1 / 4 / 4"},
      {"a gap of 9 s, read at 1068", {{1000, 4}, {1009, 1}}, 1068, "1 / 4 / 4"},
      {"a gap of 9 s, read at 1069", {{1000, 4}, {1009, 1}}, 1069, "0 / 4 / 4"},
      {"negative samples never show", {{1000, -5}, {1001, -1}}, 1002, "0 / 0 / 0"},
      {"the largest of several buckets", {{1000, 1}, {1010, 9}, {1020, 4}}, 1021, "9 / 9 / 9"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    MaxMinHourEverStats<int> stats(&Plain);
    for (const Sample& s : row.samples) stats.AddSample(At(s.time), s.value);
    EXPECT_EQ(stats.MaxMinHourEver(At(row.at), "x"),
              std::string(row.line) + "x in the last min / hr / ever");
  }
}

TEST_CASE("the 64-bit and double trackers format with their own formatters") {
  MaxMinHourEverStats<int64> big(&Plain64);
  big.AddSample(At(100), int64{1} << 40);
  EXPECT_EQ(big.MaxMinHourEver(At(100), ""),
            "1099511627776 / 1099511627776 / 1099511627776 in the last min / hr / ever");
  MaxMinHourEverStats<double> seconds(&Seconds);
  seconds.AddSample(At(100), 2.5);
  seconds.AddSample(At(200), 0.25);
  EXPECT_EQ(seconds.MaxMinHourEver(At(200), ""), "250 ms / 2.5 s / 2.5 s in the last min / hr / ever");
}

}  // namespace
}  // namespace tagging
}  // namespace stats_ravlin
