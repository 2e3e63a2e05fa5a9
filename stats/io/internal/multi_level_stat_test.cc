#include "stats/io/internal/multi_level_stat.h"

#include <stdint.h>

#include <string>

#include "base/cycletimer.h"
#include "base/mutex.h"
#include "iobuffer/iobuffer.h"
#include "stats/io/internal/basic_stat.h"
#include "stats/io/internal/exported_variable_list.h"
#include "testing/death.h"
#include "testing/fake_cycle_clock.h"
#include "testing/test.h"

namespace {

std::string PrintOf(StringPiece name) {
  IOBuffer out(1024, 16, 0);
  ExportedVariableList::Print(name, &out, ExportedVariableList::EMIT_VALUES);
  return out.ReadAtMost(-1).ToString();
}

// The width of a slot of a 60-second window at the measured clock rate.
int64 MinuteSlot() { return CycleTimerBase::SecondsToCycles(60) / 60; }

}  // namespace

TEST_CASE("a basic stat sums the values of its window and forgets them a window later") {
  testing::ScopedFakeCycleClock clock(1000 * MinuteSlot());
  BasicStat stat(60);
  stat.IncBy(1);
  stat.IncBy(2);
  stat.IncBy(3);
  EXPECT_EQ(stat.Get(), 6);
  EXPECT_EQ(stat.GetMin(), 1);
  EXPECT_EQ(stat.GetMax(), 3);
  clock.Advance(61 * MinuteSlot());
  EXPECT_EQ(stat.Get(), 0);
  EXPECT_EQ(stat.GetMin(), 0);
  EXPECT_EQ(stat.GetMax(), 0);
}

TEST_CASE("a basic stat takes a value one window before its newest slot's end, not one tick earlier") {
  const int64 slot = MinuteSlot();
  testing::ScopedFakeCycleClock clock(1000 * slot);
  BasicStat stat(60);
  stat.IncBy(10, 1000 * slot);  // newest slot ends at 1001 slots
  const int64 newest_end = 1001 * slot;
  EXPECT(stat.IncByInternal(1, newest_end - 60 * slot) != nullptr);
  EXPECT(stat.IncByInternal(1, newest_end - 60 * slot - 1) == nullptr);
  EXPECT_EQ(stat.GetAtTime(newest_end - 1), 11);
}

TEST_CASE("a basic stat files late values into their own slots between newer ones") {
  const int64 slot = MinuteSlot();
  testing::ScopedFakeCycleClock clock(2000 * slot);
  BasicStat stat(60);
  // Out of order: the ring stays ordered (IncBy checks it) and each value
  // leaves the window with its own slot.
  const int64 times[] = {1990, 1970, 1980, 1975, 1995, 1950};
  for (int64 t : times) stat.IncBy(1, t * slot + 5);
  EXPECT(stat.CheckInvariants());
  EXPECT_EQ(stat.GetAtTime(2000 * slot), 6);
  EXPECT_EQ(stat.GetAtTime(2030 * slot + 5), 5);  // 1970 and later
  EXPECT_EQ(stat.GetAtTime(2040 * slot + 5), 3);  // 1980 and later
}

TEST_CASE("a basic stat keeps at most 60 slots") {
  const int64 slot = MinuteSlot();
  testing::ScopedFakeCycleClock clock(1000 * slot);
  BasicStat stat(60);
  for (int i = 0; i < 61; ++i) stat.IncBy(1, (1000 + i) * slot);
  EXPECT(stat.CheckInvariants());
  // The 61st reused the oldest slot: 60 values remain within one window.
  EXPECT_EQ(stat.GetAtTime(1060 * slot), 60);
}

TEST_CASE("a window shorter than 60 ticks is fatal") {
  EXPECT_DEATH(BasicStat stat(1e-12), "Check failed: 0 < slot_cycles_ : seconds ");
}

TEST_CASE("a minute-hour stat keeps both windows and the all-time figures") {
  const int64 slot = MinuteSlot();
  testing::ScopedFakeCycleClock clock(100000 * slot);
  MinuteHourStat stat;
  EXPECT_EQ(stat.num_levels(), 3);
  stat.IncBy(12);
  clock.Advance(30 * 60 * slot);  // half an hour
  stat.IncBy(5);
  stat.IncBy(-2);
  EXPECT_EQ(stat.Get(0), 3);
  EXPECT_EQ(stat.Get(1), 15);
  EXPECT_EQ(stat.Get(2), 15);
  EXPECT_EQ(stat.GetTotal(), 15);
  EXPECT_EQ(stat.ToString(), "3/15/15");
  EXPECT_EQ(stat.GetOverallMin(), -2);
  EXPECT_EQ(stat.GetOverallMax(), 12);
  EXPECT_EQ(stat.GetMaxTotal(), 17);
  EXPECT_EQ(stat.MinString(), "-2/-2/-2");
  EXPECT_EQ(stat.MaxString(), "5/12/12");
  EXPECT_EQ(stat.GetInterval(1), 3600);
  stat.Clear();
  EXPECT_EQ(stat.ToString(), "0/0/0");
  EXPECT_EQ(stat.GetMaxTotal(), 0);
  EXPECT_DEATH(stat.Get(3), "Check failed: level == -1 || level == num_levels_ ");
  EXPECT_DEATH(stat.GetInterval(2), "Check failed: num_levels_ > level ");
}

TEST_CASE("an exported minute-hour stat publishes its text form, total and windows") {
  const int64 slot = MinuteSlot();
  testing::ScopedFakeCycleClock clock(100000 * slot);
  Mutex mu;
  MinuteHourStat stat;
  stat.Export("test-resizes", &mu);
  {
    MutexLock l(&mu);
    stat.IncBy(4);
  }
  EXPECT_EQ(PrintOf("test-resizes"), "4/4/4\n");
  EXPECT_EQ(PrintOf("test-resizes_total"), "4\n");
  EXPECT_EQ(PrintOf("test-resizes_60"), "4\n");
  EXPECT_EQ(PrintOf("test-resizes_3600"), "4\n");
  stat.ExportProperty(kMaxProperty, "test-resizes", &mu, nullptr);
  EXPECT_EQ(PrintOf("test-resizes_max"), "4/4/4\n");
  EXPECT_EQ(PrintOf("test-resizes_total_max"), "4\n");
  // Exporting again replaces the variables.
  stat.Export("test-resizes", &mu);
  EXPECT_EQ(PrintOf("test-resizes_60"), "4\n");
}
