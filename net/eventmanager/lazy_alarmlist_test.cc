#include "net/eventmanager/lazy_alarmlist.h"

#include <math.h>
#include <stdint.h>

#include <set>
#include <vector>

#include "base/cycleclock.h"
#include "net/eventmanager/alarmlist_test_util.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace eventmanager {
namespace {

using testing_util::AddCancelAndDrainConcurrently;
using testing_util::Cancel;
using testing_util::DueAt;
using testing_util::FlagClosure;
using testing_util::NewAlarm;
using testing_util::Release;
using testing_util::ScopedShardLimit;

const int64 kNow = 1000000000000LL;

// The event manager's options: windows from 0.01 to 10 seconds of the
// measured clock rate.
LazyAlarmList::Options ManagerOptions(int log2_num_shards) {
  LazyAlarmList::Options options;
  options.log2_num_shards = log2_num_shards;
  options.min_queue_window_duration = static_cast<int64>(0.01 * CycleClock::Frequency());
  options.max_queue_window_duration = static_cast<int64>(10 * CycleClock::Frequency());
  return options;
}

}  // namespace

TEST_CASE("GeometricMean is 0 for a non-positive side, else the truncated root") {
  const struct {
    int64 a, b, mean;
  } cases[] = {{0, 10, 0}, {10, 0, 0}, {-4, -9, 0}, {4, 9, 6}, {2, 3, 2}, {1, 1, 1},
               {1000000, 10000000000LL, 100000000}};
  for (const auto& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.b);
    EXPECT_EQ(GeometricMean(c.a, c.b), c.mean);
  }
}

TEST_CASE("TimeAveragedStats blends samples with its prior and the decayed previous average") {
  TimeAveragedStats stats(100, 0.1, 0.5);
  EXPECT_EQ(stats.average_value(), 100);
  stats.AddSample(200);
  const double first = stats.UpdateAverage();
  EXPECT(fabs(first - (200 + 0.1 * 100) / 1.1) < 1e-9);
  // No samples: the prior at 0.1 and the last average at half of 1.1.
  const double second = stats.UpdateAverage();
  EXPECT(fabs(second - (0.1 * 100 + 0.55 * first) / 0.65) < 1e-9);
  EXPECT_EQ(stats.average_value(), second);
  TimeAveragedStats empty(7, 0, 0);
  EXPECT_EQ(empty.UpdateAverage(), 7);
}

TEST_CASE("a new lazy list is due at once, and its first check moves the cap by the initial window") {
  const LazyAlarmList::Options options = ManagerOptions(2);
  LazyAlarmList list(options, kNow);
  EXPECT_EQ(list.NextAlarmTime(), kNow);
  list.CheckRep();
  EXPECT(DueAt(&list, kNow + 5).empty());
  const double initial =
      static_cast<double>(GeometricMean(options.min_queue_window_duration,
                                        options.max_queue_window_duration));
  const double window = static_cast<double>(list.NextAlarmTime() - (kNow + 5));
  // The single-precision prior changes the last digits only.
  EXPECT(fabs(window - initial) <= initial * 1e-6);
  // About 0.316 seconds.
  EXPECT(fabs(window / CycleClock::Frequency() - 0.316) < 0.001);
}

TEST_CASE("an alarm at the cap waits unsorted; one tick earlier is sorted and may be earliest") {
  LazyAlarmList list(ManagerOptions(0), kNow);
  TaskInfo* at_cap = NewAlarm();
  TaskInfo* before_cap = NewAlarm();
  EXPECT_FALSE(list.AddAlarm(at_cap, kNow, kNow - 100));
  list.CheckRep();
  EXPECT(list.AddAlarm(before_cap, kNow - 1, kNow - 100));
  EXPECT_EQ(list.NextAlarmTime(), kNow - 1);
  // The unsorted record carries its due time with the future bit.
  EXPECT_EQ(at_cap->alarm_deadline, static_cast<uint64>(kNow) | LazyAlarmListShard::kFutureBit);
  EXPECT_EQ(before_cap->alarm_deadline, static_cast<uint64>(kNow - 1));
  list.CheckRep();
  std::vector<const TaskInfo*> due = DueAt(&list, kNow - 1);
  EXPECT_EQ(due, std::vector<const TaskInfo*>{before_cap});
  // The unsorted one is sorted in when time reaches the cap.
  std::vector<const TaskInfo*> later = DueAt(&list, kNow);
  EXPECT_EQ(later, std::vector<const TaskInfo*>{at_cap});
  Release(due);
  Release(later);
}

TEST_CASE("an alarm with a negative due time is due at once") {
  LazyAlarmList list(ManagerOptions(1), kNow);
  DueAt(&list, kNow);  // the cap moves past now
  TaskInfo* info = NewAlarm();
  EXPECT(list.AddAlarm(info, -5, kNow));
  EXPECT_LE(list.NextAlarmTime(), 0);
  list.CheckRep();
  std::vector<const TaskInfo*> due = DueAt(&list, kNow);
  EXPECT_EQ(due, std::vector<const TaskInfo*>{info});
  Release(due);
}

TEST_CASE("a cancelled alarm leaves the unsorted set and never reaches a heap") {
  LazyAlarmList list(ManagerOptions(0), kNow);
  TaskInfo* info = NewAlarm();
  TaskInfo* other = NewAlarm();
  const TaskKey key = info->GetKey();
  list.AddAlarm(info, kNow + 1000, kNow);
  list.AddAlarm(other, kNow + 2000, kNow);
  EXPECT_FALSE(list.RemoveAlarm(key));  // not cancelled yet
  REQUIRE(Cancel(info));
  EXPECT(list.RemoveAlarm(key));
  EXPECT_EQ(info->GetHeapIndex(), TaskInfo::kNoHeapIndex);
  EXPECT_FALSE(list.RemoveAlarm(key));
  list.CheckRep();
  TaskInfo::Delete(nullptr, info);
  std::vector<const TaskInfo*> due = DueAt(&list, kNow + 5000);
  EXPECT_EQ(due, std::vector<const TaskInfo*>{other});
  Release(due);
}

TEST_CASE("an empty lazy list wakes once per window, between 0.01 and 10 seconds") {
  LazyAlarmList list(ManagerOptions(2), kNow);
  const double frequency = CycleClock::Frequency();
  int64 now = kNow;
  for (int i = 0; i < 50; ++i) {
    EXPECT(DueAt(&list, now).empty());
    const int64 next = list.NextAlarmTime();
    const double window = static_cast<double>(next - now) / frequency;
    CAPTURE(i);
    EXPECT_GE(window, 0.0099);
    EXPECT_LE(window, 10.0001);
    EXPECT_GT(next, now);
    now = next;
  }
}

TEST_CASE("the window follows a third of the smoothed alarm delay, within its bounds") {
  const LazyAlarmList::Options options = ManagerOptions(0);
  const double frequency = CycleClock::Frequency();
  const struct {
    double delay_seconds;
    double window_seconds;
  } cases[] = {{3, 0.33 * 3}, {0.02, 0.01}, {1000, 10}};
  for (const auto& c : cases) {
    CAPTURE(c.delay_seconds);
    LazyAlarmList list(options, kNow);
    // Many samples outweigh the prior.
    const int64 delay = static_cast<int64>(c.delay_seconds * frequency);
    std::vector<TaskInfo*> tasks;
    for (int i = 0; i < 10000; ++i) {
      tasks.push_back(NewAlarm());
      list.AddAlarm(tasks.back(), kNow + delay, kNow);
    }
    EXPECT(DueAt(&list, kNow).empty());
    const double window = static_cast<double>(list.NextAlarmTime() - kNow) / frequency;
    EXPECT(fabs(window - c.window_seconds) < c.window_seconds * 0.01);
    list.CheckRep();
    Release(DueAt(&list, kNow + delay));
  }
}

TEST_CASE("a full lazy shard drops alarms on add and on refill, logged with their closures") {
  LazyAlarmList list(ManagerOptions(0), kNow);
  testing::LogLines log;
  bool refill_dropped = false;
  {
    ScopedShardLimit limit(3);
    list.AddAlarm(NewAlarm(), kNow + 10, kNow);
    list.AddAlarm(NewAlarm(), kNow + 20, kNow);
    list.AddAlarm(NewAlarm(new FlagClosure(&refill_dropped, false)), kNow + 30, kNow);
    bool add_dropped = false;
    TaskInfo* extra = NewAlarm(new FlagClosure(&add_dropped, false));
    EXPECT_FALSE(list.AddAlarm(extra, kNow + 5, kNow));
    EXPECT(add_dropped);
    EXPECT_EQ(log.Count("Too many alarms in LazyAlarmListShard, dropping one"), 1);
  }
  {
    // Only two fit in the heap when the set is sorted in.
    ScopedShardLimit limit(2);
    std::vector<const TaskInfo*> due = DueAt(&list, kNow + 100);
    EXPECT_EQ(due.size(), 2u);
    EXPECT(refill_dropped);
    EXPECT_EQ(log.Count("Too many alarms in LazyAlarmListShard, dropping one"), 2);
    Release(due);
  }
}

TEST_CASE("a zero-length window still moves the cap past now, so a check ends") {
  LazyAlarmList::Options options;
  options.log2_num_shards = 0;
  options.min_queue_window_duration = 0;
  options.max_queue_window_duration = 0;
  LazyAlarmList list(options, kNow);
  EXPECT(DueAt(&list, kNow + 10).empty());
  EXPECT_EQ(list.NextAlarmTime(), kNow + 11);
  TaskInfo* info = NewAlarm();
  list.AddAlarm(info, kNow + 50, kNow + 10);
  std::vector<const TaskInfo*> due = DueAt(&list, kNow + 50);
  EXPECT_EQ(due, std::vector<const TaskInfo*>{info});
  Release(due);
}

TEST_CASE("overdue alarms that pull the mean delay below zero leave CheckRep content") {
  LazyAlarmList list(ManagerOptions(0), kNow);
  // Alarms added long overdue give negative delays; a refill averages them.
  for (int i = 0; i < 100; ++i) list.AddAlarm(NewAlarm(), 0, kNow);
  Release(DueAt(&list, kNow));
  TaskInfo* info = NewAlarm();
  list.AddAlarm(info, kNow + 1, kNow);
  list.CheckRep();
  std::vector<const TaskInfo*> due = DueAt(&list, kNow + 1);
  EXPECT_EQ(due, std::vector<const TaskInfo*>{info});
  Release(due);
}

TEST_CASE("window bounds in the wrong order are fatal") {
  LazyAlarmList::Options options;
  options.min_queue_window_duration = 10;
  options.max_queue_window_duration = 9;
  EXPECT_DEATH(LazyAlarmList(options, kNow),
               "Check failed: options.min_queue_window_duration <= "
               "options.max_queue_window_duration ");
}

TEST_CASE("a destroyed lazy list releases set and heap tasks with one-shot closures") {
  bool in_set = false, in_heap = false;
  {
    LazyAlarmList list(ManagerOptions(0), kNow);
    list.AddAlarm(NewAlarm(new FlagClosure(&in_set, false)), kNow + 100, kNow);
    list.AddAlarm(NewAlarm(new FlagClosure(&in_heap, false)), kNow - 100, kNow);
  }
  EXPECT(in_set);
  EXPECT(in_heap);
}

TEST_CASE("lazy-list alarms added and cancelled on many threads are each run or removed once") {
  LazyAlarmList list(ManagerOptions(2), 0);
  EXPECT_EQ(AddCancelAndDrainConcurrently(&list), 16000);
}

}  // namespace eventmanager
