#include "thread/fiber_schedulable.h"

#include <stdlib.h>

#include <cstddef>
#include <new>

#include "base/raw_logging.h"

namespace thread {
namespace internal {

static_assert(offsetof(base::scheduling::Schedulable, flags) + sizeof(Atomic32) <=
                  sizeof(base::scheduling::Schedulable) - sizeof(ExecutableWords),
              "the domain words overlap the schedulable's fields");

base::scheduling::Schedulable* NewSchedulableWithWords(base::scheduling::Scheduler* scheduler,
                                                       base::scheduling::Schedulable::Type type) {
  constexpr size_t kSize = 2 * sizeof(base::scheduling::Schedulable);
  static_assert(sizeof(base::scheduling::Schedulable) >= 2 * sizeof(intptr_t), "no room");
  void* memory = aligned_alloc(64, kSize);
  RAW_CHECK(memory != nullptr, "out of memory for a schedulable");
  scheduler->Ref();
  auto* s = new (memory) base::scheduling::Schedulable(scheduler, type);
  SchedulerWords(s)[0] = 0;
  SchedulerWords(s)[1] = 0;
  SetExecutable(s, nullptr, nullptr);
  return s;
}

}  // namespace internal
}  // namespace thread
