#include "thread/watchdog.h"

#include <stdio.h>
#include <time.h>

#include "base/condition.h"
#include "base/cycleclock.h"
#include "base/cycletimer.h"
#include "base/debug_writers.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/raw_logging.h"
#include "base/stack_dump.h"
#include "base/sysinfo.h"
#include "thread/livethread.h"
#include "thread/thread_stack_dump.h"

namespace {

Mutex dogs_lock(base::LINKER_INITIALIZED);
std::vector<WatchDog*>* dogs = nullptr;  // guarded by dogs_lock
int64_t min_check_interval_cycles = 0;    // written once under dogs_once
TavrelOnceType dogs_once = TAVREL_ONCE_INIT;
int32_t next_generation = 0;              // guarded by dogs_lock
int64_t last_check_time_cycles = 0;       // guarded by dogs_lock

void InitDogs() {
  dogs = new std::vector<WatchDog*>;
  min_check_interval_cycles = CycleTimerBase::MsToCycles(1000);
}

int64_t Load(const AtomicWord& w) { return base::subtle::NoBarrier_Load(&w); }
void Store(AtomicWord* w, int64_t v) { base::subtle::NoBarrier_Store(w, v); }

}  // namespace

WatchDog::WatchDog(const std::string& name, int timeout_sec)
    : tid_(GetTID()), pthread_id_(pthread_self()), name_(name) {
  CHECK(timeout_sec >= 1);
  TavrelOnceInit(&dogs_once, &InitDogs);
  const int64_t now = CycleClock::Now();
  Store(&timeout_cycles_, CycleTimerBase::SecondsToCycles(timeout_sec));
  Store(&last_alive_cycles_, now);
  Store(&deadline_cycles_, now + Load(timeout_cycles_));
  MutexLock l(&dogs_lock);
  dogs_index_ = static_cast<int32_t>(dogs->size());
  dogs->push_back(this);
  generation_ = next_generation++;
}

WatchDog::~WatchDog() {
  MutexLock l(&dogs_lock);
  const int32_t me = GetTID();
  while (callback_tid_ != 0 && callback_tid_ != me) {
    dogs_lock.Await(Condition(+[](WatchDog* d) { return d->callback_tid_ == 0; }, this));
  }
  CHECK((*dogs)[dogs_index_] == this) << "Watchdog " << static_cast<void*>(this) << " not found";
  WatchDog* last = dogs->back();
  (*dogs)[dogs_index_] = last;
  last->dogs_index_ = dogs_index_;
  dogs->pop_back();
}

void WatchDog::Alive() {
  const int64_t now = CycleClock::Now();
  const int64_t new_deadline = now + Load(timeout_cycles_);
  if (base::subtle::Acquire_Load(&owner_known_) == 0) {
    base::subtle::NoBarrier_Store(&tid_, GetTID());
    pthread_id_ = pthread_self();
    base::subtle::Release_Store(&owner_known_, 1);
  }
  if (new_deadline - Load(deadline_cycles_) < Load(alive_skip_cycles_) &&
      base::subtle::NoBarrier_Load(&disabled_) == 0) {
    return;
  }
  Store(&alive_skip_cycles_, min_check_interval_cycles);
  std::vector<DogCall> calls;
  {
    MutexLock l(&dogs_lock);
    Store(&deadline_cycles_, new_deadline);
    Store(&last_alive_cycles_, now);
    base::subtle::NoBarrier_Store(&disabled_, 0);
    if (last_check_time_cycles + min_check_interval_cycles < now) CheckTimeout(now, &calls);
  }
  RunCallbacks(calls);
}

int WatchDog::SetTimeout(int timeout_sec) {
  CHECK(timeout_sec >= 1);
  std::vector<DogCall> calls;
  int previous;
  {
    MutexLock l(&dogs_lock);
    previous = static_cast<int>(CycleTimerBase::CyclesToMs(Load(timeout_cycles_)) / 1000);
    Store(&timeout_cycles_, CycleTimerBase::SecondsToCycles(timeout_sec));
    const int64_t now = CycleClock::Now();
    Store(&deadline_cycles_, now + Load(timeout_cycles_));
    CheckTimeout(now, &calls);
  }
  RunCallbacks(calls);
  return previous;
}

int WatchDog::timeout() {
  MutexLock l(&dogs_lock);
  return static_cast<int>(CycleTimerBase::CyclesToMs(Load(timeout_cycles_)) / 1000);
}

void WatchDog::SetCallback(Callback1<WatchDog*>* callback) {
  CHECK(callback == NULL || callback->IsRepeatable()) << "callback should be NULL or repeatable";
  MutexLock l(&dogs_lock);
  callback_.reset(callback);
}

void WatchDog::CheckAlive() {
  TavrelOnceInit(&dogs_once, &InitDogs);
  std::vector<DogCall> calls;
  {
    MutexLock l(&dogs_lock);
    CheckTimeout(CycleClock::Now(), &calls);
  }
  RunCallbacks(calls);
}

void WatchDog::CheckTimeout(int64_t now, std::vector<DogCall>* calls) {
  dogs_lock.AssertHeld();
  last_check_time_cycles = now;
  const int32_t me = GetTID();
  for (WatchDog* dog : *dogs) {
    if (Load(dog->deadline_cycles_) >= now || dog->IsDisabled() || dog->callback_tid_ != 0) {
      continue;
    }
    if (dog->callback_ == nullptr) {
      dog->TimedOut();
      continue;
    }
    dog->callback_tid_ = me;
    calls->push_back({dog, dog->dogs_index_, dog->generation_, dog->callback_});
    Store(&dog->deadline_cycles_, now + Load(dog->timeout_cycles_));
  }
}

void WatchDog::RunCallbacks(const std::vector<DogCall>& calls) {
  if (calls.empty()) return;
  for (const DogCall& call : calls) call.callback->Run(call.dog);
  MutexLock l(&dogs_lock);
  for (const DogCall& call : calls) {
    WatchDog* found = nullptr;
    if (call.dogs_index >= 0 && static_cast<size_t>(call.dogs_index) < dogs->size() &&
        (*dogs)[call.dogs_index] == call.dog) {
      found = call.dog;
    } else {
      for (WatchDog* d : *dogs) {
        if (d == call.dog) found = d;
      }
    }
    if (found != nullptr && found->generation_ == call.generation) found->callback_tid_ = 0;
  }
}

void WatchDog::TimedOut() {
  char buffer[400];
  int n = snprintf(buffer, sizeof buffer, "Watchdog: %s (pthread id: %lx, tid: %u) expired; ",
                   name_.c_str(), static_cast<unsigned long>(pthread_id_),
                   static_cast<unsigned>(base::subtle::NoBarrier_Load(&tid_)));
  if (n < 0) n = 0;
  if (n < static_cast<int>(sizeof buffer)) PrintStatus(buffer + n, sizeof buffer - n);
  RAW_LOG(ERROR, "%s", buffer);
  PrintStackTrace();
  LOG(FATAL) << buffer;
}

int WatchDog::PrintStatus(char* buffer, int size) {
  const int64_t now_cycles = CycleClock::Now();
  const time_t now_s = time(nullptr);
  const int64_t ago = CycleTimerBase::CyclesToMs(now_cycles - Load(last_alive_cycles_)) / 1000;
  const time_t then = now_s - static_cast<time_t>(ago);
  struct tm t;
  localtime_r(&then, &t);
  return snprintf(buffer, size,
                  "Thread id %d last called Alive() %llds ago (%02d:%02d:%02d) timeout is %lld\n",
                  static_cast<int>(base::subtle::NoBarrier_Load(&tid_)),
                  static_cast<long long>(ago), t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<long long>(CycleTimerBase::CyclesToMs(Load(timeout_cycles_)) / 1000));
}

void WatchDog::PrintStackTrace() { PrintStackTraceTo(&DebugWriteToStderr, nullptr); }

namespace {

struct StackRequest {
  int tid;
  bool found = false;
  void (*writer)(const char*, void*);
  void* arg;
};

bool SelectTid(void* arg, const LiveThread* thread) {
  StackRequest* request = static_cast<StackRequest*>(arg);
  if (LiveThread_OS_TID(thread) != request->tid) return false;
  request->found = true;
  return true;
}

void PrintFound(void* arg, const LiveThread*, const StackTrace* trace) {
  if (trace == nullptr) return;
  StackRequest* request = static_cast<StackRequest*>(arg);
  const void* pcs[20];
  const int n = StackTrace_GetPCs(trace, 20, pcs);
  if (n == 0) return;
  DumpPCAndStackTrace(const_cast<void*>(pcs[0]), const_cast<void* const*>(pcs + 1), n - 1,
                      request->writer, request->arg);
}

}  // namespace

void WatchDog::PrintStackTraceTo(void (*writer)(const char* text, void* arg), void* arg) {
  StackRequest request;
  request.tid = base::subtle::NoBarrier_Load(&tid_);
  request.writer = writer;
  request.arg = arg;
  RAW_LOG(ERROR, "Stack trace of thread %d:", request.tid);
  Thread_ProcessStackTracesArg process;
  process.callback = &PrintFound;
  process.callback_arg = &request;
  process.filter = &SelectTid;
  process.filter_arg = &request;
  process.timeout_ms = 10000;
  Thread_ProcessStackTraces(process);
  if (request.found) {
    RAW_LOG(ERROR, "Stack dump of thread %d done.", request.tid);
  } else {
    RAW_LOG(ERROR, "Thread %d not found.", request.tid);
  }
}
