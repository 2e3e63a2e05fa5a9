#include "net/eventmanager/taskinfo.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "base/mutex.h"
#include "iobuffer/iobuffer.h"
#include "stats/io/internal/exported_variable_list.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"

namespace eventmanager {
namespace {

// A closure that records its deletion.
class FlagClosure : public Closure {
 public:
  FlagClosure(bool* deleted, bool repeatable) : deleted_(deleted), repeatable_(repeatable) {}
  ~FlagClosure() override { *deleted_ = true; }
  bool IsRepeatable() const override { return repeatable_; }
  void Run() override {}

 private:
  bool* const deleted_;
  const bool repeatable_;
};

// Runs body on a new thread, with that thread's own free lists, and waits.
template <typename Body>
void OnNewThread(Body body) {
  std::thread t(body);
  t.join();
}

}  // namespace

TEST_CASE("the state word packs seqno, state and cancellable") {
  const struct {
    int seqno;
    TaskInfo::State state;
    bool cancellable;
    uint32 word;
    int seqno_read;
  } cases[] = {
      {0, TaskInfo::FREE, false, 0x00000000u, 0},
      {0x123456, TaskInfo::IN_ALARM, false, 0x01123456u, 0x123456},
      {0x7FFFFF, TaskInfo::IN_QUEUE, true, 0x0A7FFFFFu, 0x7FFFFF},
      {0x800000, TaskInfo::RUNNING, false, 0x03800000u, -0x800000},
      {0xFFFFFF, TaskInfo::FINISHED, true, 0x0EFFFFFFu, -1},
      {-1, TaskInfo::CANCEL_WAIT, false, 0x05FFFFFFu, -1},
      {5, TaskInfo::CANCELLED, true, 0x0C000005u, 5},
  };
  for (const auto& c : cases) {
    CAPTURE(c.seqno);
    CAPTURE(c.state);
    const uint32 word = TaskInfo::PackStateWord(c.seqno, c.state, c.cancellable);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(TaskInfo::SeqNoOfWord(word), c.seqno_read);
    EXPECT_EQ(TaskInfo::StateOfWord(word), c.state);
    EXPECT_EQ(TaskInfo::CancellableOfWord(word), c.cancellable);
  }
}

TEST_CASE("NextSeqNo keeps 24 bits: the largest seqno advances to 0") {
  const struct {
    int seqno;
    int next;
  } cases[] = {{0, 1}, {5, 6}, {0xFFFFFE, 0xFFFFFF}, {0xFFFFFF, 0}, {-1, 0}, {-2, 0xFFFFFF}};
  for (const auto& c : cases) {
    CAPTURE(c.seqno);
    EXPECT_EQ(TaskInfo::NextSeqNo(c.seqno), c.next);
  }
}

TEST_CASE("a new record carries closure and priority, no heap index, IN_QUEUE and no key") {
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  bool deleted = false;
  FlagClosure closure(&deleted, true);
  TaskInfo* info = TaskInfo::New(ts, &closure, 3);
  EXPECT(info->closure() == &closure);
  EXPECT_EQ(info->priority(), 3);
  EXPECT_EQ(info->GetHeapIndex(), TaskInfo::kNoHeapIndex);
  EXPECT_EQ(info->state(), TaskInfo::IN_QUEUE);
  EXPECT_FALSE(info->cancellable());
  // The heap index takes the low 24 bits and leaves the priority alone.
  info->SetHeapIndex(0x1234567);
  EXPECT_EQ(info->GetHeapIndex(), 0x234567);
  EXPECT_EQ(info->priority(), 3);
  info->SetCancellable();
  info->set_state(TaskInfo::IN_ALARM);
  EXPECT(info->cancellable());
  EXPECT_EQ(info->state(), TaskInfo::IN_ALARM);
  // Delete keeps cancellable; the next New clears it.
  const int seqno = info->seqno();
  TaskInfo::Delete(ts, info);
  EXPECT_EQ(info->state(), TaskInfo::FREE);
  EXPECT(info->cancellable());
  EXPECT_EQ(info->seqno(), TaskInfo::NextSeqNo(seqno));
  TaskInfo* again = TaskInfo::New(ts, nullptr, 0);
  REQUIRE(again == info);  // the free list is last in, first out
  EXPECT_FALSE(again->cancellable());
  EXPECT_EQ(again->seqno(), TaskInfo::NextSeqNo(seqno));
  TaskInfo::Delete(ts, again);
  EXPECT_FALSE(deleted);
}

TEST_CASE("a key made before Delete stays invalid after the record is reused") {
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  EXPECT_FALSE(TaskKey().IsValid());
  TaskInfo* info = TaskInfo::New(ts, nullptr, 2);
  info->SetCancellable();
  TaskKey key = info->GetKey();
  EXPECT(key.private_info() == info);
  EXPECT(key.IsValid());
  TaskKey copy = key;
  copy.Clear();
  EXPECT_FALSE(copy.IsValid());
  TaskInfo::Delete(ts, info);
  EXPECT_FALSE(key.IsValid());
  TaskInfo* reused = TaskInfo::New(ts, nullptr, 2);
  REQUIRE(reused == info);
  EXPECT_FALSE(key.IsValid());
  EXPECT(reused->GetKey().IsValid());
  TaskInfo::Delete(ts, reused);
}

TEST_CASE("keys compare the 24-bit seqno with sign extension, across the wrap") {
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  TaskInfo* info = TaskInfo::New(ts, nullptr, 2);
  // Bring the record to the largest seqno, then one more release wraps it.
  const uint32 word = info->LoadStateWord();
  REQUIRE(info->CompareAndSwapStateWord(word, TaskInfo::PackStateWord(0xFFFFFF, TaskInfo::IN_QUEUE,
                                                                      false)));
  TaskKey key;
  key.private_reset(info, 0xFFFFFF);
  EXPECT_EQ(key.private_seqno(), -1);
  EXPECT(key.IsValid());
  EXPECT(info->GetKey().IsValid());
  TaskInfo::Delete(ts, info);
  EXPECT_EQ(info->seqno(), 0);
  EXPECT_FALSE(key.IsValid());
}

TEST_CASE("the first New of a process allocates one block of 256 and counts it") {
  if (!testing::RunningInFreshProcess(
          "the first New of a process allocates one block of 256 and counts it")) {
    return;
  }
  EXPECT_EQ(TaskInfo::NumAllocatedTaskInfos(), 0);
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  TaskInfo* info = TaskInfo::New(ts, nullptr, 2);
  EXPECT_EQ(TaskInfo::NumAllocatedTaskInfos(), 256);
  IOBuffer out(1024, 16, 0);
  ExportedVariableList::Print("eventmanager-total-allocated-taskinfo-objects", &out,
                              ExportedVariableList::EMIT_VALUES);
  EXPECT_EQ(out.ReadAtMost(-1).ToString(), "256\n");
  EXPECT_EQ(ts->primary_size, 255);
  // The block is chained in address order.
  EXPECT(ts->primary == info + 1);
  TaskInfo::Delete(ts, info);
  // 255 more records come from the same block.
  std::vector<TaskInfo*> taken;
  for (int i = 0; i < 256; ++i) taken.push_back(TaskInfo::New(ts, nullptr, 0));
  EXPECT_EQ(TaskInfo::NumAllocatedTaskInfos(), 256);
  taken.push_back(TaskInfo::New(ts, nullptr, 0));
  EXPECT_EQ(TaskInfo::NumAllocatedTaskInfos(), 512);
  for (TaskInfo* t : taken) TaskInfo::Delete(ts, t);
}

TEST_CASE("a thread keeps at most 256 records primary and 256 secondary") {
  OnNewThread([] {
    TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
    // Take records until the primary list is empty (the first batches may
    // come from threads that exited before).
    std::vector<TaskInfo*> records;
    while (records.size() < 769 || ts->primary != nullptr) {
      records.push_back(TaskInfo::New(ts, nullptr, 0));
    }
    EXPECT_EQ(ts->primary_size, 0);
    EXPECT(ts->secondary == nullptr);
    std::set<TaskInfo*> distinct(records.begin(), records.end());
    EXPECT_EQ(distinct.size(), records.size());
    for (int i = 0; i < 256; ++i) TaskInfo::Delete(ts, records[i]);
    EXPECT_EQ(ts->primary_size, 256);
    EXPECT(ts->secondary == nullptr);
    // The 257th release moves the full batch to the secondary list.
    TaskInfo::Delete(ts, records[256]);
    EXPECT_EQ(ts->primary_size, 1);
    EXPECT(ts->primary == records[256]);
    EXPECT(ts->secondary == records[255]);
    for (int i = 257; i < 512; ++i) TaskInfo::Delete(ts, records[i]);
    EXPECT_EQ(ts->primary_size, 256);
    // With both lists full the secondary batch goes to the shared vector.
    TaskInfo::Delete(ts, records[512]);
    EXPECT_EQ(ts->primary_size, 1);
    EXPECT(ts->secondary == records[511]);
    for (size_t i = 513; i < records.size(); ++i) TaskInfo::Delete(ts, records[i]);
    EXPECT_LE(ts->primary_size, 256);
    // Running dry takes the secondary batch before the shared vector.
    REQUIRE(ts->secondary != nullptr);
    TaskInfo* const secondary_head = ts->secondary;
    std::vector<TaskInfo*> again;
    while (ts->primary != nullptr) again.push_back(TaskInfo::New(ts, nullptr, 0));
    const int64 allocated = TaskInfo::NumAllocatedTaskInfos();
    again.push_back(TaskInfo::New(ts, nullptr, 0));
    EXPECT(again.back() == secondary_head);
    EXPECT_EQ(ts->primary_size, 255);
    EXPECT(ts->secondary == nullptr);
    EXPECT_EQ(TaskInfo::NumAllocatedTaskInfos(), allocated);
    for (TaskInfo* r : again) TaskInfo::Delete(ts, r);
  });
}

TEST_CASE("a thread that exits hands its records over; the next thread that runs dry takes the last batch") {
  TaskInfo* secondary_head = nullptr;
  OnNewThread([&secondary_head] {
    TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
    std::vector<TaskInfo*> records;
    while (records.size() < 300 || ts->primary != nullptr) {
      records.push_back(TaskInfo::New(ts, nullptr, 0));
    }
    for (TaskInfo* r : records) TaskInfo::Delete(ts, r);
    secondary_head = ts->secondary;
  });
  REQUIRE(secondary_head != nullptr);
  const int64 allocated = TaskInfo::NumAllocatedTaskInfos();
  TaskInfo* first = nullptr;
  OnNewThread([&first] {
    TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
    first = TaskInfo::New(ts, nullptr, 0);
    EXPECT_EQ(ts->primary_size, 255);
    TaskInfo::Delete(ts, first);
  });
  EXPECT(first == secondary_head);
  EXPECT_EQ(TaskInfo::NumAllocatedTaskInfos(), allocated);
}

TEST_CASE("a record made on one thread joins the lists of the thread that releases it") {
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  TaskInfo* info = TaskInfo::New(ts, nullptr, 0);
  TaskKey key = info->GetKey();
  OnNewThread([info] {
    TaskInfo::ThreadLocalFreelists* mine = TaskInfo::GetThreadState();
    const int before = mine->primary_size;
    TaskInfo::Delete(mine, info);
    EXPECT(mine->primary == info);
    EXPECT_EQ(mine->primary_size, before + 1);
  });
  EXPECT_FALSE(key.IsValid());
}

TEST_CASE("another thread's free lists are fatal in New and Delete") {
  TaskInfo::ThreadLocalFreelists* other = nullptr;
  OnNewThread([&other] { other = TaskInfo::GetThreadState(); });
  const char* const message =
      "Check failed: threadstate == __null || threadstate == GetThreadState() ";
  EXPECT_DEATH(TaskInfo::New(other, nullptr, 0), message);
  TaskInfo* info = TaskInfo::New(nullptr, nullptr, 0);
  EXPECT_DEATH(TaskInfo::Delete(other, info), message);
  TaskInfo::Delete(nullptr, info);
}

TEST_CASE("DeleteIncludingClosure deletes a one-shot closure and leaves a repeatable one") {
  TaskInfo::DeleteIncludingClosure(nullptr, nullptr);
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  bool one_shot_deleted = false;
  TaskInfo* info = TaskInfo::New(ts, new FlagClosure(&one_shot_deleted, false), 0);
  TaskInfo::DeleteIncludingClosure(ts, info);
  EXPECT(one_shot_deleted);
  bool repeatable_deleted = false;
  FlagClosure* repeatable = new FlagClosure(&repeatable_deleted, true);
  info = TaskInfo::New(ts, repeatable, 0);
  TaskKey key = info->GetKey();
  TaskInfo::DeleteIncludingClosure(ts, info);
  EXPECT_FALSE(repeatable_deleted);
  EXPECT_FALSE(key.IsValid());
  delete repeatable;
}

TEST_CASE("records pass between threads while keys are checked concurrently") {
  // Producers make records and hand them over; consumers release them on
  // their own lists. Every key stops being valid at its release.
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  Mutex mu;
  std::vector<TaskInfo*> handed;  // guarded by mu
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
      for (int i = 0; i < kPerThread; ++i) {
        TaskInfo* info = TaskInfo::New(ts, nullptr, i % 5);
        info->SetCancellable();
        {
          MutexLock l(&mu);
          handed.push_back(info);
        }
        TaskInfo* mine = nullptr;
        {
          MutexLock l(&mu);
          if (!handed.empty()) {
            mine = handed.back();
            handed.pop_back();
          }
        }
        if (mine != nullptr) {
          TaskKey key = mine->GetKey();
          EXPECT(key.IsValid());
          TaskInfo::Delete(ts, mine);
          EXPECT_FALSE(key.IsValid());
          released.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (TaskInfo* info : handed) TaskInfo::Delete(nullptr, info);
  EXPECT_EQ(released.load() + static_cast<int>(handed.size()), kThreads * kPerThread);
}

}  // namespace eventmanager
