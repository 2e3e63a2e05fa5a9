// Storage that the fiber library keeps in its schedulables: two words for
// the managing scheduler (a queue link, an admission number) and, in an
// executable schedulable, the function and argument that a domain runs.
// The fiber schedulers allocate their managed schedulables with room for
// the scheduler words after the 64-byte record; the domain words use the
// record's own tail, which belongs to its owners.
//
// Thread-safety: the scheduler words are touched only under the managing
// scheduler's lock; the domain words only by the domain that owns the
// schedulable.
#ifndef THREAD_FIBER_SCHEDULABLE_H_
#define THREAD_FIBER_SCHEDULABLE_H_

#include <cstdint>

#include "base/scheduling/scheduler.h"

namespace thread {
namespace internal {

// A managed schedulable of scheduler with two zeroed scheduler words; takes
// a reference on scheduler, like the base allocation, and is freed by the
// base DeleteManagedSchedulable.
base::scheduling::Schedulable* NewSchedulableWithWords(base::scheduling::Scheduler* scheduler,
                                                       base::scheduling::Schedulable::Type type);

// The scheduler words of a schedulable made by NewSchedulableWithWords.
inline intptr_t* SchedulerWords(base::scheduling::Schedulable* s) {
  return reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(s) +
                                     sizeof(base::scheduling::Schedulable));
}

// The domain words of an executable schedulable: its function and
// argument while unbound; once a domain binds it to a thread, the first
// word holds that thread's handle (a semaphore or a thread object).
struct ExecutableWords {
  intptr_t fn_or_binding;
  void* arg;
};
inline ExecutableWords* DomainWords(base::scheduling::Schedulable* s) {
  return reinterpret_cast<ExecutableWords*>(reinterpret_cast<char*>(s) +
                                            sizeof(base::scheduling::Schedulable) -
                                            sizeof(ExecutableWords));
}
inline void SetExecutable(base::scheduling::Schedulable* s, void (*fn)(void*), void* arg) {
  DomainWords(s)->fn_or_binding = reinterpret_cast<intptr_t>(fn);
  DomainWords(s)->arg = arg;
}
inline void (*ExecutableFunction(base::scheduling::Schedulable* s))(void*) {
  return reinterpret_cast<void (*)(void*)>(DomainWords(s)->fn_or_binding);
}
inline void* ExecutableArg(base::scheduling::Schedulable* s) { return DomainWords(s)->arg; }
template <typename T>
T* Binding(base::scheduling::Schedulable* s) {
  return reinterpret_cast<T*>(DomainWords(s)->fn_or_binding);
}
template <typename T>
void SetBinding(base::scheduling::Schedulable* s, T* binding) {
  DomainWords(s)->fn_or_binding = reinterpret_cast<intptr_t>(binding);
}

}  // namespace internal
}  // namespace thread

#endif  // THREAD_FIBER_SCHEDULABLE_H_
