#include "base/failure_callbacks.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/mutex.h"
#include "base/raw_logging.h"
#include "base/tracecontext.h"

namespace {

// Serialises registration and cancellation in all four lists.
Mutex failure_mutex(base::LINKER_INITIALIZED);

// Each list is an atomic pointer to a vector that is never freed; null
// until the first registration. Registration takes the vector out with
// an exchange and puts it back with a release store (under failure_mutex);
// execution exchanges it with null (acquire) and keeps it.
template <typename T>
using List = std::atomic<std::vector<T*>*>;

List<Closure> closures{nullptr};
List<Closure> safe_closures{nullptr};
List<Callback2<int, void*>> callbacks{nullptr};
List<Callback2<int, void*>> safe_callbacks{nullptr};

template <typename T>
void Add(List<T>* list, T* item) {
  MutexLock lock(&failure_mutex);
  std::vector<T*>* v = list->exchange(nullptr, std::memory_order_acquire);
  if (v == nullptr) v = new std::vector<T*>;
  v->push_back(item);
  list->store(v, std::memory_order_release);
}

template <typename T>
bool Remove(List<T>* list, T* item) {
  MutexLock lock(&failure_mutex);
  std::vector<T*>* v = list->exchange(nullptr, std::memory_order_acquire);
  if (v == nullptr) return false;
  const auto end = std::remove(v->begin(), v->end(), item);
  const bool removed = end != v->end();
  v->erase(end, v->end());
  list->store(v, std::memory_order_release);
  return removed;
}

void ResetTrace(Closure* closure) {
  if (TraceContext* trace = closure->trace_context_ptr()) trace->Reset();
}

}  // namespace

void RunOnFailure(Closure* closure) {
  ResetTrace(closure);
  Add(&closures, closure);
}

bool CancelRunOnFailure(Closure* closure) { return Remove(&closures, closure); }

void RunSignalSafeClosureOnFailure(Closure* closure) {
  ResetTrace(closure);
  Add(&safe_closures, closure);
}

bool CancelRunSignalSafeClosureOnFailure(Closure* closure) {
  return Remove(&safe_closures, closure);
}

void RunOnFailureCallback2(Callback2<int, void*>* callback) {
  Add(&callbacks, callback);
}

bool CancelRunOnFailureCallback2(Callback2<int, void*>* callback) {
  return Remove(&callbacks, callback);
}

void RunSignalSafeOnFailureCallback2(Callback2<int, void*>* callback) {
  Add(&safe_callbacks, callback);
}

bool CancelRunSignalSafeOnFailureCallback2(Callback2<int, void*>* callback) {
  return Remove(&safe_callbacks, callback);
}

namespace base {
namespace internal {

void ExecuteFailureCallbacks(int sig, void* context, IsSafeType safe) {
  RAW_LOG(INFO, safe == kSignalSafe ? "ExecuteFailureCallbacks() safe"
                                    : "ExecuteFailureCallbacks() unsafe");
  List<Callback2<int, void*>>* list =
      safe == kSignalSafe ? &safe_callbacks : &callbacks;
  std::vector<Callback2<int, void*>*>* v =
      list->exchange(nullptr, std::memory_order_acquire);
  if (v == nullptr) return;
  for (Callback2<int, void*>* callback : *v) callback->Run(sig, context);
}

void ExecuteFailureClosures(int sig, IsSafeType safe) {
  (void)sig;
  RAW_LOG(INFO, safe == kSignalSafe ? "ExecuteFailureClosures() safe"
                                    : "ExecuteFailureClosures() unsafe");
  List<Closure>* list = safe == kSignalSafe ? &safe_closures : &closures;
  std::vector<Closure*>* v = list->exchange(nullptr, std::memory_order_acquire);
  if (v == nullptr) return;
  for (Closure* closure : *v) closure->Run();
}

}  // namespace internal
}  // namespace base
