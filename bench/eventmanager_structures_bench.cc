// The event manager's data structures beside the obvious alternatives:
// task records from the per-thread free lists against malloc/free, and
// alarm lists under add-and-cancel traffic from 8 threads against one
// std::multimap behind one std::mutex.
#include <stdlib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/cycleclock.h"
#include "bench/crew.h"
#include "bench/harness.h"
#include "bench/inputs.h"
#include "net/eventmanager/alarmlist.h"
#include "net/eventmanager/classic_alarmlist.h"
#include "net/eventmanager/heap_alarmlist.h"
#include "net/eventmanager/lazy_alarmlist.h"
#include "net/eventmanager/taskinfo.h"

namespace {

using bench::Compare;
using bench::Crew;
using bench::DoNotOptimize;
using eventmanager::AlarmList;
using eventmanager::TaskInfo;
using eventmanager::TaskKey;

constexpr int kThreads = 8;
constexpr int kPendingAlarms = 8192;

void TaskRecords() {
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  Compare(
      "TaskInfo New/Delete vs malloc/free", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          TaskInfo* info = TaskInfo::New(ts, nullptr, 2);
          DoNotOptimize(info);
          TaskInfo::Delete(ts, info);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(sizeof(TaskInfo));
          DoNotOptimize(p);
          free(p);
        }
      });
  // Runs of 600 pass through the secondary list and the shared vector.
  constexpr int kRun = 600;
  std::vector<TaskInfo*> records(kRun);
  std::vector<void*> blocks(kRun);
  Compare(
      "TaskInfo New x600 then Delete x600 vs malloc/free", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i += kRun) {
          for (TaskInfo*& r : records) r = TaskInfo::New(ts, nullptr, 2);
          DoNotOptimize(records.data());
          for (TaskInfo* r : records) TaskInfo::Delete(ts, r);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i += kRun) {
          for (void*& b : blocks) b = malloc(sizeof(TaskInfo));
          DoNotOptimize(blocks.data());
          for (void* b : blocks) free(b);
        }
      });
}

// The baseline alarm list: a multimap from due time to record, one mutex.
class MultimapAlarms {
 public:
  typedef std::multimap<int64, TaskInfo*>::iterator Handle;
  Handle Add(TaskInfo* info, int64 when) {
    std::lock_guard<std::mutex> l(mu_);
    return alarms_.emplace(when, info);
  }
  void Remove(Handle h) {
    std::lock_guard<std::mutex> l(mu_);
    alarms_.erase(h);
  }

 private:
  std::mutex mu_;
  std::multimap<int64, TaskInfo*> alarms_;
};

// The time of an operation: the lists take it from their caller, and the
// cycle counter is slow to read on some virtual machines, so each thread
// moves its own clock on by a microsecond-ish step per operation.
int64 Now(int64 start, uint64 step) { return start + static_cast<int64>(step * 4096); }

// One alarm as the event manager makes and cancels it: a fresh record with
// a key, due ten seconds ahead (a call deadline), then cancelled and let go
// of.
void AddAndCancel(AlarmList* list, int64 start, int64 second, uint64 step) {
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  TaskInfo* info = TaskInfo::New(ts, nullptr, 2);
  info->SetCancellable();
  info->set_state(TaskInfo::IN_ALARM);
  const TaskKey key = info->GetKey();
  const int64 now = Now(start, step);
  list->AddAlarm(info, now + 10 * second, now);
  const uint32 word = info->LoadStateWord();
  info->CompareAndSwapStateWord(
      word, TaskInfo::PackStateWord(TaskInfo::NextSeqNo(TaskInfo::SeqNoOfWord(word)),
                                    TaskInfo::CANCELLED, true));
  if (list->RemoveAlarm(key)) TaskInfo::Delete(ts, info);
}

void AddAndCancelMultimap(MultimapAlarms* alarms, int64 start, int64 second, uint64 step) {
  TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
  TaskInfo* info = TaskInfo::New(ts, nullptr, 2);
  const MultimapAlarms::Handle h = alarms->Add(info, Now(start, step) + 10 * second);
  alarms->Remove(h);
  TaskInfo::Delete(ts, info);
}

void AlarmLists() {
  const int64 second = static_cast<int64>(CycleClock::Frequency());
  const int64 start = CycleClock::Now();
  eventmanager::LazyAlarmList::Options lazy_options;
  lazy_options.log2_num_shards = 4;
  lazy_options.min_queue_window_duration = second / 100;
  lazy_options.max_queue_window_duration = 10 * second;
  struct Case {
    const char* name;
    std::unique_ptr<AlarmList> list;
  };
  Case cases[] = {
      {"heap", std::make_unique<eventmanager::HeapAlarmList>(4)},
      {"lazy", std::make_unique<eventmanager::LazyAlarmList>(lazy_options, start)},
      {"classic", std::make_unique<eventmanager::ClassicAlarmList>(start, 2 * second, 4)},
  };
  MultimapAlarms multimap;
  // Deadlines of calls in flight, spread over the next 20 seconds, give the
  // structures depth; none comes due, as nothing checks the lists.
  bench::Values values(67);
  for (int i = 0; i < kPendingAlarms; ++i) {
    const int64 when = start + static_cast<int64>(values.Next() % (20 * second));
    for (Case& c : cases) {
      TaskInfo* info = TaskInfo::New(nullptr, nullptr, 2);
      info->set_state(TaskInfo::IN_ALARM);
      c.list->AddAlarm(info, when, start);
    }
    multimap.Add(TaskInfo::New(nullptr, nullptr, 2), when);
  }
  Crew ours_crew(kThreads), their_crew(kThreads);
  // Per thread, so that no shared counter adds traffic of its own.
  static thread_local uint64 step = 0;
  const std::function<void()> theirs = [&] {
    AddAndCancelMultimap(&multimap, start, second, ++step);
  };
  for (Case& c : cases) {
    AlarmList* list = c.list.get();
    const std::function<void()> ours = [&, list] { AddAndCancel(list, start, second, ++step); };
    Compare(std::string(c.name) + " alarm list add+cancel, 8 threads, vs std::multimap + std::mutex",
            0, [&](int64_t n) { ours_crew.Run(n, ours); },
            [&](int64_t n) { their_crew.Run(n, theirs); });
  }
}

}  // namespace

int main() {
  TaskRecords();
  AlarmLists();
  return 0;
}
