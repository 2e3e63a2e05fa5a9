#include "net/eventmanager/heap_alarmlist.h"

#include <stdint.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/notification.h"
#include "net/eventmanager/alarmlist_test_util.h"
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

// Records that all land in shard 0 of a list of 2^log2 shards.
std::vector<TaskInfo*> AlarmsInShard0(const HeapAlarmList& list, int n) {
  std::vector<TaskInfo*> chosen, others;
  while (static_cast<int>(chosen.size()) < n) {
    TaskInfo* info = NewAlarm();
    (list.ShardIdx(info) == 0 ? chosen : others).push_back(info);
  }
  for (TaskInfo* info : others) TaskInfo::Delete(nullptr, info);
  return chosen;
}

// A shard whose PopAlarms waits until released, to hold the drain lock.
class BlockingShard : public ShardedAlarmListShard {
 public:
  bool Add(TaskInfo*, int64 when, int64) override {
    due_ = when;
    return true;
  }
  bool Remove(TaskKey) override { return false; }
  int PopAlarms(int64, const TaskInfo**, int, int64* next_deadline) override {
    popping.Notify();
    release.WaitForNotification();
    *next_deadline = INT64_MAX;
    return 0;
  }
  void CheckRep() override {}

  Notification popping, release;

 private:
  int64 due_ = INT64_MAX;
};

class BlockingList : public ShardedAlarmList<BlockingShard> {
 public:
  explicit BlockingList(BlockingShard* shard) : ShardedAlarmList<BlockingShard>(0) {
    AddShard(shard, 0);
  }
};

}  // namespace

TEST_CASE("records go to shard ((p >> 4) ^ (p >> 9) ^ (p >> 14)) & (shards - 1)") {
  HeapAlarmList eight(3);
  EXPECT_EQ(eight.num_shards(), 8u);
  const struct {
    uintptr_t address;
    size_t shard;
  } cases[] = {
      {0x0, 0}, {0x10, 1}, {0x70, 7}, {0x200, 1}, {0x4000, 1}, {0x4210, 1}, {0x4200, 0},
      {0x1234567890, ((0x1234567890 >> 4) ^ (0x1234567890 >> 9) ^ (0x1234567890 >> 14)) & 7},
  };
  for (const auto& c : cases) {
    CAPTURE(c.address);
    EXPECT_EQ(eight.ShardIdx(reinterpret_cast<const TaskInfo*>(c.address)), c.shard);
  }
  HeapAlarmList one(0);
  EXPECT_EQ(one.num_shards(), 1u);
  EXPECT_EQ(one.ShardIdx(reinterpret_cast<const TaskInfo*>(0x12345670)), 0u);
}

TEST_CASE("a fresh heap list is never due and answers without a lock") {
  HeapAlarmList list(2);
  EXPECT_EQ(list.NextAlarmTime(), INT64_MAX);
  const TaskInfo* out[4];
  EXPECT_EQ(list.CheckAlarms(INT64_MAX - 1, out, 4), 0);
  list.CheckRep();
}

TEST_CASE("only an alarm earlier than all others moves the list's next alarm time") {
  HeapAlarmList list(2);
  TaskInfo* a = NewAlarm();
  TaskInfo* b = NewAlarm();
  TaskInfo* c = NewAlarm();
  EXPECT(list.AddAlarm(a, 500, 0));
  EXPECT_EQ(list.NextAlarmTime(), 500);
  EXPECT_FALSE(list.AddAlarm(b, 700, 0));
  EXPECT_EQ(list.NextAlarmTime(), 500);
  EXPECT(list.AddAlarm(c, 100, 0));
  EXPECT_EQ(list.NextAlarmTime(), 100);
  list.CheckRep();
  std::vector<const TaskInfo*> due = DueAt(&list, 600);
  EXPECT_EQ(std::set<const TaskInfo*>(due.begin(), due.end()),
            (std::set<const TaskInfo*>{a, c}));
  for (const TaskInfo* info : due) EXPECT_EQ(info->GetHeapIndex(), TaskInfo::kNoHeapIndex);
  EXPECT_EQ(list.NextAlarmTime(), 700);
  Release(due);
  Release(DueAt(&list, 700));
  EXPECT_EQ(list.NextAlarmTime(), INT64_MAX);
}

TEST_CASE("RemoveAlarm lets go only of a just-cancelled record still in a heap") {
  HeapAlarmList list(1);
  TaskInfo* info = NewAlarm();
  const TaskKey key = info->GetKey();
  list.AddAlarm(info, 100, 0);
  // Not cancelled: the seqno was not advanced.
  EXPECT_FALSE(list.RemoveAlarm(key));
  EXPECT_FALSE(list.RemoveAlarm(TaskKey()));
  REQUIRE(Cancel(info));
  EXPECT(list.RemoveAlarm(key));
  EXPECT_EQ(info->GetHeapIndex(), TaskInfo::kNoHeapIndex);
  EXPECT_FALSE(list.RemoveAlarm(key));
  list.CheckRep();
  TaskInfo::Delete(nullptr, info);
  // A cancel that comes after the alarm was handed out finds no heap.
  TaskInfo* late = NewAlarm();
  const TaskKey late_key = late->GetKey();
  list.AddAlarm(late, 50, 0);
  std::vector<const TaskInfo*> due = DueAt(&list, 60);
  REQUIRE_EQ(due.size(), 1u);
  REQUIRE(Cancel(late));
  EXPECT_FALSE(list.RemoveAlarm(late_key));
  Release(due);
}

TEST_CASE("a removed earliest alarm costs one empty wake-up, then the next time shows") {
  HeapAlarmList list(0);
  TaskInfo* first = NewAlarm();
  TaskInfo* second = NewAlarm();
  const TaskKey first_key = first->GetKey();
  list.AddAlarm(first, 100, 0);
  list.AddAlarm(second, 200, 0);
  REQUIRE(Cancel(first));
  REQUIRE(list.RemoveAlarm(first_key));
  TaskInfo::Delete(nullptr, first);
  EXPECT_EQ(list.NextAlarmTime(), 100);
  EXPECT(DueAt(&list, 100).empty());
  EXPECT_EQ(list.NextAlarmTime(), 200);
  std::vector<const TaskInfo*> due = DueAt(&list, 200);
  EXPECT_EQ(due, std::vector<const TaskInfo*>{second});
  Release(due);
}

TEST_CASE("100 due alarms of one shard come as 64, then 36") {
  HeapAlarmList list(2);
  std::vector<TaskInfo*> tasks = AlarmsInShard0(list, 100);
  for (int i = 0; i < 100; ++i) list.AddAlarm(tasks[i], 1000 + i, 0);
  list.CheckRep();
  const TaskInfo* out[64];
  EXPECT_EQ(list.CheckAlarms(5000, out, 64), 64);
  // Earliest first within the shard.
  for (int i = 0; i < 64; ++i) EXPECT(out[i] == tasks[i]);
  for (const TaskInfo* info : out) TaskInfo::Delete(nullptr, info);
  EXPECT_LE(list.NextAlarmTime(), 5000);
  list.CheckRep();
  EXPECT_EQ(list.CheckAlarms(5000, out, 64), 36);
  for (int i = 0; i < 36; ++i) TaskInfo::Delete(nullptr, out[i]);
  EXPECT_EQ(list.NextAlarmTime(), INT64_MAX);
}

TEST_CASE("a full heap shard drops the new alarm with its closure, logged") {
  HeapAlarmList list(0);
  ScopedShardLimit limit(2);
  testing::LogLines log;
  list.AddAlarm(NewAlarm(), 10, 0);
  list.AddAlarm(NewAlarm(), 20, 0);
  bool deleted = false;
  TaskInfo* dropped = NewAlarm(new FlagClosure(&deleted, false));
  const TaskKey key = dropped->GetKey();
  EXPECT_FALSE(list.AddAlarm(dropped, 5, 0));
  EXPECT_EQ(log.Count("Too many alarms in HeapAlarmListShard, dropping one"), 1);
  EXPECT(deleted);
  EXPECT_FALSE(key.IsValid());
  EXPECT_EQ(list.NextAlarmTime(), 10);
  Release(DueAt(&list, 100));
}

TEST_CASE("a thread that finds another handing out alarms returns 0 at once") {
  BlockingShard* shard = new BlockingShard;
  BlockingList list(shard);
  TaskInfo* info = NewAlarm();
  list.AddAlarm(info, 10, 0);
  std::thread drainer([&list] {
    const TaskInfo* out[4];
    EXPECT_EQ(list.CheckAlarms(20, out, 4), 0);
  });
  shard->popping.WaitForNotification();
  const TaskInfo* out[4];
  EXPECT_EQ(list.CheckAlarms(20, out, 4), 0);
  shard->release.Notify();
  drainer.join();
  TaskInfo::Delete(nullptr, info);
}

TEST_CASE("a destroyed heap list releases its tasks and one-shot closures") {
  bool deleted = false;
  TaskInfo* info = NewAlarm(new FlagClosure(&deleted, false));
  const TaskKey key = info->GetKey();
  {
    HeapAlarmList list(3);
    list.AddAlarm(info, 10, 0);
  }
  EXPECT(deleted);
  EXPECT_FALSE(key.IsValid());
}

TEST_CASE("heap-list alarms added and cancelled on many threads are each run or removed once") {
  HeapAlarmList list(2);
  EXPECT_EQ(AddCancelAndDrainConcurrently(&list), 16000);
}

}  // namespace eventmanager
