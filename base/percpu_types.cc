#include "base/percpu_types.h"

#include <algorithm>

#include "base/atomicops.h"
#include "base/logging.h"
#include "corevane/api/base/scoped_sigmask.h"

namespace base {
namespace subtle {
namespace percpu {
namespace {

using corevane::api::base::internal::ScopedSigmask;

int64_t Load(const int64_t* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
void Store(int64_t* p, int64_t v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }

}  // namespace

bool PerCpuSlab::PushSlow(void* item) {
  const intptr_t item_word = reinterpret_cast<intptr_t>(item);
  const intptr_t null_word = 0;
  if (CheckOpString failure = Check_NEImpl(GetReferenceableValue(item_word),
                                           GetReferenceableValue(null_word),
                                           "item != 0")) {
    ::base_logging::LogMessageFatal("base/percpu_types", 94, failure).stream();
  }
  ScopedSigmask blocked(SIG_SETMASK, ScopedSigmask::AllSignals());
  PerCpuSpinLockHolder holder(slab_slow_lock_);
  Slab* slab = GetSlab(holder.CpuHeld());
  const int64_t current = Load(&slab->current);
  if (current >= Load(&slab->end)) return false;
  slab->items[current] = item;
  Store(&slab->current, current + 1);
  return true;
}

void* PerCpuSlab::PopSlow() {
  ScopedSigmask blocked(SIG_SETMASK, ScopedSigmask::AllSignals());
  PerCpuSpinLockHolder holder(slab_slow_lock_);
  Slab* slab = GetSlab(holder.CpuHeld());
  const int64_t current = Load(&slab->current);
  if (current == 0) return nullptr;
  Store(&slab->current, current - 1);
  return slab->items[current - 1];
}

PerCpuSlab::Slab* PerCpuSlab::GetSlab(int cpu) const {
  return reinterpret_cast<Slab*>(
      base::subtle::Acquire_Load(reinterpret_cast<const volatile AtomicWord*>(
          GetPointer(handle_, cpu))));
}

PerCpuSlab::Slab* PerCpuSlab::ReplaceSlab(int cpu, Slab* slab) {
  Slab* old = reinterpret_cast<Slab*>(base::subtle::Barrier_AtomicExchange(
      reinterpret_cast<volatile AtomicWord*>(GetPointer(handle_, cpu)),
      reinterpret_cast<AtomicWord>(slab)));
  FenceCpu(cpu);
  return old;
}

int PerCpuSlab::MoveEnd(int cpu, int n, bool grow) {
  for (;;) {
    Slab* slab = GetSlab(cpu);
    const int64_t end = Load(&slab->end);
    const int64_t room =
        grow ? Load(&slab->max) - end : end - Load(&slab->current);
    const int64_t g = std::min<int64_t>(n, room);
    if (g <= 0) return 0;
    // Stored only on cpu, with end unchanged and the slab still installed.
    const int r = CompareAndSwapCheck(cpu, &slab->end, end,
                                      grow ? end + g : end - g,
                                      GetPointer(handle_, cpu),
                                      reinterpret_cast<int64_t>(slab));
    if (r == cpu) return static_cast<int>(g);
    if (r >= 0) return 0;
  }
}

int PerCpuSlab::Grow(int cpu, int n) { return MoveEnd(cpu, n, true); }

int PerCpuSlab::Shrink(int cpu, int n) { return MoveEnd(cpu, n, false); }

}  // namespace percpu
}  // namespace subtle
}  // namespace base
