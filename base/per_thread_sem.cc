#include "base/per_thread_sem.h"

#include <errno.h>

#include "base/raw_logging.h"
#include "base/scheduling/downcalls.h"
#include "base/spinlock.h"
#include "corevane/api/base/futex.h"

namespace base {
namespace internal {
namespace {

using corevane::api::base::Futex;
using corevane::api::base::KernelTimeout;
using subtle::PerThreadSemPrivateData;

// A thread waiting longer than this many ticks counts as idle.
const int kIdlePeriods = 60;

// Run by the waiting thread on every wake-up that did not give it a post.
void MaybeBecomeIdle(PerThreadSemPrivateData* data) {
  const int32_t ticker = subtle::NoBarrier_Load(&data->ticker);
  const int32_t wait_start = subtle::NoBarrier_Load(&data->wait_start);
  if (subtle::NoBarrier_Load(&data->is_idle) == 0 &&
      ticker - wait_start > kIdlePeriods) {
    subtle::NoBarrier_Store(&data->is_idle, 1);
  }
}

}  // namespace

void Waiter::Init(PerThreadSemPrivateData* data) {
  RAW_CHECK(Futex::Available(), "");
  subtle::NoBarrier_Store(&data->count, 0);
}

bool Waiter::Wait(KernelTimeout t, PerThreadSemPrivateData* data) {
  for (;;) {
    int32_t x = subtle::NoBarrier_Load(&data->count);
    while (x > 0) {
      const int32_t observed =
          subtle::Acquire_CompareAndSwap(&data->count, x, x - 1);
      if (observed == x) return true;
      x = observed;
    }
    const int err = Futex::WaitUntil(&data->count, 0, t);
    if (err == 0 || err == -EAGAIN || err == -EINTR) {
      MaybeBecomeIdle(data);
    } else if (err == -ETIMEDOUT) {
      return false;
    } else {
      RAW_LOG(FATAL, "FUTEX_WAIT failed with error %d\n", err);
    }
  }
}

void Waiter::Post(PerThreadSemPrivateData* data) {
  int32_t x = subtle::NoBarrier_Load(&data->count);
  for (;;) {
    const int32_t observed =
        subtle::Release_CompareAndSwap(&data->count, x, x + 1);
    if (observed == x) break;
    x = observed;
  }
  if (x == 0) {  // a thread may sleep on the word
    const int err = Futex::Wake(&data->count, 1);
    if (err < 0) RAW_LOG(FATAL, "FUTEX_WAKE failed with errno %d\n", -err);
  }
}

void Waiter::Poke(PerThreadSemPrivateData* data) {
  const int err = Futex::Wake(&data->count, 1);
  if (err < 0) RAW_LOG(FATAL, "FUTEX_WAKE failed with errno %d\n", -err);
}

void PerThreadSem::Init(subtle::ThreadIdentity* identity) {
  PerThreadSemPrivateData* data = &identity->per_thread_sem_data;
  Waiter::Init(data);
  subtle::NoBarrier_Store(&data->ticker, 0);
  subtle::NoBarrier_Store(&data->wait_start, 0);
  subtle::NoBarrier_Store(&data->is_idle, 0);
}

void PerThreadSem::Post(subtle::ThreadIdentity* identity) {
  subtle::ThreadIdentity::SchedulerState* state = &identity->scheduler_state;
  if (state->get_bound_schedulable() != nullptr) {
    // A cooperatively scheduled thread is woken through its scheduler; the
    // binding is looked at again under the lock that guards its changes.
    SpinLockHolder holder(state->association_lock());
    scheduling::Schedulable* bound = state->get_bound_schedulable();
    if (bound != nullptr) {
      scheduling::Downcalls::Post(bound);
      return;
    }
  }
  Waiter::Post(&identity->per_thread_sem_data);
}

bool PerThreadSem::Wait(KernelTimeout t) {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(true);
  PerThreadSemPrivateData* data = &identity->per_thread_sem_data;
  const int32_t ticker = subtle::NoBarrier_Load(&data->ticker);
  subtle::NoBarrier_Store(&data->wait_start, ticker == 0 ? 1 : ticker);
  subtle::NoBarrier_Store(&data->is_idle, 0);
  Atomic32* const blocked_counter = data->blocked_counter;
  if (blocked_counter != nullptr) {
    subtle::NoBarrier_AtomicIncrement(blocked_counter, 1);
  }
  const bool posted = identity->scheduler_state.get_bound_schedulable() != nullptr
                          ? scheduling::Downcalls::Wait(t)
                          : Waiter::Wait(t, data);
  if (blocked_counter != nullptr) {
    subtle::NoBarrier_AtomicIncrement(blocked_counter, -1);
  }
  subtle::NoBarrier_Store(&data->is_idle, 0);
  subtle::NoBarrier_Store(&data->wait_start, 0);
  return posted;
}

void PerThreadSem::Tick(subtle::ThreadIdentity* identity) {
  PerThreadSemPrivateData* data = &identity->per_thread_sem_data;
  const int32_t ticker = subtle::NoBarrier_AtomicIncrement(&data->ticker, 1);
  const int32_t wait_start = subtle::NoBarrier_Load(&data->wait_start);
  if (wait_start != 0 && ticker - wait_start > kIdlePeriods &&
      subtle::NoBarrier_Load(&data->is_idle) == 0) {
    Waiter::Poke(data);
  }
}

void PerThreadSem::SetThreadBlockedCounter(Atomic32* counter) {
  subtle::CurrentThreadIdentity(true)->per_thread_sem_data.blocked_counter =
      counter;
}

Atomic32* PerThreadSem::GetThreadBlockedCounter() {
  return subtle::CurrentThreadIdentity(true)
      ->per_thread_sem_data.blocked_counter;
}

}  // namespace internal
}  // namespace base
