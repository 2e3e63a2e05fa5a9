#include "net/eventmanager/classic_alarmlist.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/cycleclock.h"
#include "base/vlog_is_on.h"
#include "iobuffer/iobuffer.h"
#include "net/eventmanager/alarmlist_test_util.h"
#include "stats/io/internal/exported_variable_list.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace eventmanager {
namespace {

using testing_util::Cancel;
using testing_util::DueAt;
using testing_util::FlagClosure;
using testing_util::NewAlarm;
using testing_util::Release;

const int64 kStart = 1000000000000LL;

// The event manager's construction: two seconds of the measured clock rate
// and 16 buckets.
int64 TwoSeconds() { return static_cast<int64>(2 * CycleClock::Frequency()); }
int64 EpochOf(int64 approx) { return int64{1} << ClassicAlarmList::ComputeApproxLog2(approx); }

int64 ResizesSoFar() {
  IOBuffer out(1024, 16, 0);
  ExportedVariableList::Print("eventmanager-num-alarm-resizes_total", &out,
                              ExportedVariableList::EMIT_VALUES);
  const std::string text = out.ReadAtMost(-1).ToString();
  return text.empty() ? -1 : std::stoll(text);
}

}  // namespace

TEST_CASE("alarm-list type names map to the three lists; anything else is classic, logged") {
  const struct {
    const char* name;
    const char* type;
    bool logged;
  } cases[] = {
      {"heap", "heap", false},       {"expect_alarm", "heap", false},
      {"lazy", "lazy", false},       {"expect_cancel", "lazy", false},
      {"classic", "classic", false}, {"Heap", "classic", true},
      {"wheel", "classic", true},
  };
  for (const auto& c : cases) {
    CAPTURE(c.name);
    testing::LogLines log;
    EXPECT_EQ(std::string(SelectAlarmListType(c.name)), c.type);
    const std::string line =
        std::string("Unknown alarmlist type: \"") + c.name + "\", defaulting to classic";
    EXPECT_EQ(log.Count(line), c.logged ? 1 : 0);
  }
  // An empty option means the flag.
  EXPECT_EQ(std::string(SelectAlarmListType("")), "classic");
  const std::string saved = FLAGS_eventmanager_alarmlist_type;
  FLAGS_eventmanager_alarmlist_type = "expect_cancel";
  EXPECT_EQ(std::string(SelectAlarmListType("")), "lazy");
  FLAGS_eventmanager_alarmlist_type = saved;
}

TEST_CASE("ComputeApproxLog2 finds the first power of two at least 0.8 x") {
  const struct {
    int64 x;
    int log2;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {10, 3}, {11, 4}, {5000000000LL, 32}, {1LL << 40, 40}};
  for (const auto& c : cases) {
    CAPTURE(c.x);
    EXPECT_EQ(ClassicAlarmList::ComputeApproxLog2(c.x), c.log2);
  }
  EXPECT_DEATH(ClassicAlarmList::ComputeApproxLog2(INT64_MAX), ": Invalid value 9223372036854775807");
}

TEST_CASE("a fresh classic list is due at the end of its first epoch") {
  ClassicAlarmList list(kStart, TwoSeconds(), 4);
  const int64 epoch = EpochOf(TwoSeconds());
  EXPECT_EQ(list.NextAlarmTime(), kStart + epoch);
  const TaskInfo* out[1];
  EXPECT_EQ(list.CheckAlarms(kStart + epoch - 1, out, 1), 0);
  list.CheckRep();
}

TEST_CASE("classic alarms come out in time order, equal times by record address") {
  ClassicAlarmList list(kStart, TwoSeconds(), 4);
  const int64 epoch = EpochOf(TwoSeconds());
  std::vector<TaskInfo*> tasks;
  for (int i = 0; i < 6; ++i) tasks.push_back(NewAlarm());
  // Two overdue alarms (before the epoch), two at one time, two later.
  const int64 whens[] = {kStart + 300, kStart - 50, kStart + 300, kStart + 10,
                         kStart + 3 * epoch, kStart - 100};
  for (int i = 0; i < 6; ++i) {
    list.AddAlarm(tasks[i], whens[i], kStart);
    list.CheckRep();
  }
  EXPECT_EQ(list.NextAlarmTime(), kStart - 100);
  std::vector<const TaskInfo*> due = DueAt(&list, kStart + 300);
  REQUIRE_EQ(due.size(), 5u);
  EXPECT(due[0] == tasks[5]);
  EXPECT(due[1] == tasks[1]);
  EXPECT(due[2] == tasks[3]);
  const TaskInfo* low = std::min(tasks[0], tasks[2]);
  const TaskInfo* high = std::max(tasks[0], tasks[2]);
  EXPECT(due[3] == low);
  EXPECT(due[4] == high);
  EXPECT(DueAt(&list, kStart + 3 * epoch - 1).empty());
  std::vector<const TaskInfo*> later = DueAt(&list, kStart + 3 * epoch);
  REQUIRE_EQ(later.size(), 1u);
  EXPECT(later[0] == tasks[4]);
  Release(due);
  Release(later);
}

TEST_CASE("an alarm at the epoch's end waits in the next bucket, not the current heap") {
  ClassicAlarmList list(kStart, TwoSeconds(), 4);
  const int64 end = kStart + EpochOf(TwoSeconds());
  TaskInfo* info = NewAlarm();
  EXPECT_FALSE(list.AddAlarm(info, end, kStart));
  EXPECT_EQ(list.NextAlarmTime(), end);
  list.CheckRep();
  TaskInfo* earlier = NewAlarm();
  EXPECT(list.AddAlarm(earlier, end - 1, kStart));
  EXPECT_EQ(list.NextAlarmTime(), end - 1);
  list.CheckRep();
  std::vector<const TaskInfo*> due = DueAt(&list, end);
  REQUIRE_EQ(due.size(), 2u);
  EXPECT(due[0] == earlier);
  EXPECT(due[1] == info);
  Release(due);
}

TEST_CASE("a call with a maximum of 1 hands out due alarms one by one, earliest first") {
  ClassicAlarmList list(kStart, TwoSeconds(), 4);
  std::vector<TaskInfo*> tasks = {NewAlarm(), NewAlarm(), NewAlarm()};
  list.AddAlarm(tasks[0], kStart + 30, kStart);
  list.AddAlarm(tasks[1], kStart + 10, kStart);
  list.AddAlarm(tasks[2], kStart + 20, kStart);
  const TaskInfo* out[1];
  for (TaskInfo* expected : {tasks[1], tasks[2], tasks[0]}) {
    REQUIRE_EQ(list.CheckAlarms(kStart + 100, out, 1), 1);
    EXPECT(out[0] == expected);
    list.CheckRep();
    TaskInfo::Delete(nullptr, out[0]);
  }
  EXPECT_EQ(list.CheckAlarms(kStart + 100, out, 1), 0);
  // The check sits behind the lock-free test of the nearest deadline.
  EXPECT_DEATH(list.CheckAlarms(list.NextAlarmTime(), out, 0), "Check failed: max_num_alarms > 0 ");
}

TEST_CASE("RemoveAlarm needs the seqno the task had when its alarm was added") {
  ClassicAlarmList list(kStart, TwoSeconds(), 4);
  TaskInfo* cancelled = NewAlarm();
  TaskInfo* stale = NewAlarm();
  TaskInfo* unsorted = NewAlarm();
  const TaskKey cancelled_key = cancelled->GetKey();
  const TaskKey stale_key = stale->GetKey();
  const TaskKey unsorted_key = unsorted->GetKey();
  list.AddAlarm(cancelled, kStart + 5, kStart);
  list.AddAlarm(stale, kStart + 6, kStart);
  list.AddAlarm(unsorted, kStart + 20 * EpochOf(TwoSeconds()), kStart);
  // The event manager's cancel advances the record's seqno; the key still
  // carries the one the alarm was added with.
  REQUIRE(Cancel(cancelled));
  EXPECT(list.RemoveAlarm(cancelled_key));
  list.CheckRep();
  TaskInfo::Delete(nullptr, cancelled);
  REQUIRE(Cancel(unsorted));
  EXPECT(list.RemoveAlarm(unsorted_key));
  list.CheckRep();
  TaskInfo::Delete(nullptr, unsorted);
  // A key of another seqno finds the record but lets it be.
  TaskKey other;
  other.private_reset(stale, TaskInfo::NextSeqNo(stale_key.private_seqno()));
  EXPECT_FALSE(list.RemoveAlarm(other));
  EXPECT_FALSE(list.RemoveAlarm(TaskKey()));
  std::vector<const TaskInfo*> due = DueAt(&list, kStart + 10);
  REQUIRE_EQ(due.size(), 1u);
  EXPECT(due[0] == stale);
  // Gone from the list: removing it now finds nothing.
  EXPECT_FALSE(list.RemoveAlarm(stale_key));
  Release(due);
}

TEST_CASE("adding a task twice is fatal") {
  EXPECT_DEATH(
      {
        ClassicAlarmList list(kStart, TwoSeconds(), 4);
        TaskInfo* info = NewAlarm();
        list.AddAlarm(info, kStart + 1, kStart);
        list.AddAlarm(info, kStart + 2, kStart);
      },
      "Check failed: ok ");
}

TEST_CASE("an idle wheel lengthens its epochs three times, each resize counted") {
  ClassicAlarmList list(kStart, TwoSeconds(), 4);
  const int64 epoch = EpochOf(TwoSeconds());
  const int64 resizes_before = ResizesSoFar();
  REQUIRE_GE(resizes_before, 0);
  const TaskInfo* out[64];
  std::vector<int64> lengths;
  int64 previous = list.NextAlarmTime();
  for (int i = 0; i < 300; ++i) {
    const int64 now = list.NextAlarmTime();
    EXPECT_EQ(list.CheckAlarms(now, out, 64), 0);
    list.CheckRep();
    const int64 next = list.NextAlarmTime();
    lengths.push_back(next - previous);
    previous = next;
  }
  EXPECT_EQ(ResizesSoFar() - resizes_before, 3);
  EXPECT_EQ(lengths.front(), epoch);
  EXPECT_EQ(lengths.back(), 8 * epoch);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 8 * epoch);
}

TEST_CASE("crowded buckets reshape the wheel within its bounds and lose no alarm") {
  const int old_level = SetVLOGLevel("classic_alarmlist", 4);
  testing::LogLines log;
  const int64 epoch = EpochOf(TwoSeconds());
  const int64 year = 16 * epoch;
  std::map<const TaskInfo*, int64> pending;
  {
    ClassicAlarmList list(kStart, TwoSeconds(), 4);
    std::mt19937_64 random(67);
    for (int i = 0; i < 6000; ++i) {
      TaskInfo* info = NewAlarm();
      const int64 when = kStart + static_cast<int64>(random() % static_cast<uint64>(40 * year));
      pending[info] = when;
      list.AddAlarm(info, when, kStart);
    }
    list.CheckRep();
    int64 last_when = INT64_MIN;
    int64 previous_now = kStart - 1;
    for (int64 now = kStart; now <= kStart + 41 * year; now += epoch / 3) {
      for (const TaskInfo* info : DueAt(&list, now)) {
        auto it = pending.find(info);
        REQUIRE(it != pending.end());
        EXPECT_LE(it->second, now);
        EXPECT_GT(it->second, previous_now);
        EXPECT_GE(it->second, last_when);
        last_when = it->second;
        pending.erase(it);
        TaskInfo::Delete(nullptr, info);
      }
      previous_now = now;
    }
  }
  SetVLOGLevel("classic_alarmlist", old_level);
  EXPECT(pending.empty());
  const int log2_epoch = ClassicAlarmList::ComputeApproxLog2(TwoSeconds());
  int resizes = 0;
  for (const std::string& line : log.lines()) {
    int old_epoch, new_epoch, old_buckets, new_buckets;
    if (sscanf(line.c_str(), "Resize: epoch: 1<<%d -> 1<<%d, buckets: 1<<%d -> 1<<%d", &old_epoch,
               &new_epoch, &old_buckets, &new_buckets) != 4) {
      continue;
    }
    ++resizes;
    CAPTURE(line);
    EXPECT_GE(new_buckets, 4);
    EXPECT_LE(new_buckets, 16);
    EXPECT_GE(new_epoch, std::max(0, log2_epoch - 6));
    EXPECT_LE(new_epoch, log2_epoch + 3);
  }
  EXPECT_GT(resizes, 0);
  EXPECT_GT(log.Count("Resize: epoch: 1<<" + std::to_string(log2_epoch) + " -> 1<<" +
                      std::to_string(log2_epoch) + ", buckets: 1<<4 -> 1<<5"),
            0);
  EXPECT_GT(log.Count("rotating epoch. bktsize="), 0);
}

TEST_CASE("a destroyed classic list releases its tasks and one-shot closures") {
  bool one_shot_deleted = false;
  bool repeatable_deleted = false;
  FlagClosure* repeatable = new FlagClosure(&repeatable_deleted, true);
  TaskInfo* a = NewAlarm(new FlagClosure(&one_shot_deleted, false));
  TaskInfo* b = NewAlarm(repeatable);
  const TaskKey key_a = a->GetKey();
  const TaskKey key_b = b->GetKey();
  {
    ClassicAlarmList list(kStart, TwoSeconds(), 4);
    list.AddAlarm(a, kStart + 5, kStart);
    list.AddAlarm(b, kStart + 100 * EpochOf(TwoSeconds()), kStart);
  }
  EXPECT(one_shot_deleted);
  EXPECT_FALSE(repeatable_deleted);
  EXPECT_FALSE(key_a.IsValid());
  EXPECT_FALSE(key_b.IsValid());
  delete repeatable;
}

}  // namespace eventmanager
