#include "thread/inline_executor.h"

#include "base/callback.h"
#include "base/callback_factories.h"
#include "util/vorl/singleton.h"

namespace thread {

void InlineExecutor::Add(Closure* closure) {
  Executor** cell = CurrentExecutorPointerInternal();
  Executor* saved = *cell;
  *cell = this;
  if (synchronized_) {
    MutexLock l(&mu_);
    closure->Run();
  } else {
    closure->Run();
  }
  *cell = saved;
}

bool InlineExecutor::TryAdd(Closure* closure) {
  Add(closure);
  return true;
}

bool InlineExecutor::AddIfReadyToRun(Closure* closure) {
  Add(closure);
  return true;
}

void InlineExecutor::AddAfter(int delay_ms, Closure* closure) {
  Delay(delay_ms, NewCallback(static_cast<Executor*>(this), &Executor::Add, closure));
}

Executor* NewInlineExecutor() { return new InlineExecutor(false); }

Executor* NewSynchronizedInlineExecutor() { return new InlineExecutor(true); }

Executor* SingletonInlineExecutor() { return Singleton<InlineExecutor>::get(); }

bool InlineExecutorInternal::IsInlineExecutor(const Executor* executor) {
  return dynamic_cast<const InlineExecutor*>(executor) != nullptr;
}

}  // namespace thread
