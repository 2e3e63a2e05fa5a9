#include "thread/executor.h"

#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "base/callback.h"
#include "base/per_thread.h"
#include "base/raw_logging.h"
#include "base/time/duration.h"
#include "thread/timedcall.h"
#include "util/functional/to_callback.h"

namespace thread {
namespace {

int current_executor_key = PerThread::kInvalid;

}  // namespace

Executor::~Executor() {}

void Executor::Schedule(Callable f) {
  Closure* closure = util::functional::ToCallback(std::move(f));
  Add(closure);
}

bool Executor::TrySchedule(Callable f) {
  Closure* closure = util::functional::ToCallback(std::move(f));
  if (TryAdd(closure)) return true;
  delete closure;
  return false;
}

bool Executor::ScheduleIfReadyToRun(Callable f) {
  Closure* closure = util::functional::ToCallback(std::move(f));
  if (AddIfReadyToRun(closure)) return true;
  delete closure;
  return false;
}

void Executor::ScheduleAt(base::Time when, Callable f) {
  RAW_CHECK(when != base::InfiniteFuture(), "Invalid time specified.");
  base::Duration remainder;
  int64 ms = base::IDivDuration(when - base::Now(), base::Milliseconds(1), &remainder);
  if (ms < 0) {
    ms = 0;
  } else if (ms >= INT_MAX) {
    ms = INT_MAX;
    f = [this, when, f = std::move(f)]() mutable { ScheduleAt(when, std::move(f)); };
  } else if (remainder != base::ZeroDuration()) {
    ++ms;
  }
  Closure* closure = util::functional::ToCallback(std::move(f));
  AddAfter(static_cast<int>(ms), closure);
}

Executor** Executor::CurrentExecutorPointerInternal() {
  PerThread::Allocate(&current_executor_key, &free);
  void** slot = PerThread::Data(current_executor_key);
  if (*slot == nullptr) {
    Executor** cell = static_cast<Executor**>(malloc(sizeof(Executor*)));
    *cell = nullptr;
    *slot = cell;
  }
  return static_cast<Executor**>(*slot);
}

Executor* Executor::CurrentExecutor() {
  if (current_executor_key == PerThread::kInvalid) return nullptr;
  Executor** cell = static_cast<Executor**>(PerThread::GetData(current_executor_key));
  return cell == nullptr ? nullptr : *cell;
}

void Executor::Delay(int delay_ms, Closure* closure) {
  const double wall_now = base::ToWallTime(base::Now());
  TimedCall::RunAt(wall_now + 0.001 * std::max(0, delay_ms), &TimedCall::CB, closure);
}

}  // namespace thread
