#include "base/scheduling/scheduler.h"

#include <stdlib.h>

#include <new>

#include "base/logging.h"
#include "base/scheduling/domain.h"
#include "base/scheduling/downcalls.h"
#include "base/scheduling/scheduling_check.h"

namespace base {
namespace scheduling {

static_assert(sizeof(Schedulable) == 64, "a schedulable is 64 bytes");

namespace {

const char kFile[] = "base/scheduling/scheduler";

// 64 bytes on a 64-byte boundary for a schedulable; running out of memory
// here is fatal, as it is for the allocator's other callers.
void* AllocateSchedulable() {
  void* memory = aligned_alloc(64, sizeof(Schedulable));
  RAW_CHECK(memory != nullptr, "out of memory for a schedulable");
  return memory;
}

void FreeSchedulable(Schedulable* s) {
  s->~Schedulable();
  free(s);
}

void DeleteScheduler(void* scheduler) { delete static_cast<Scheduler*>(scheduler); }

void PostSlot(void* slot) { Downcalls::Post(static_cast<Schedulable*>(slot)); }

}  // namespace

Slot Slot::FromSchedulable(Schedulable* schedulable) {
  SCHEDULING_CHECK(schedulable == __null || schedulable->type == Schedulable::kChildSlot,
                   "./base/scheduling/scheduler", 424, "not a slot");
  Slot slot;
  slot.slot_ = schedulable;
  return slot;
}

Schedulable::Schedulable(Scheduler* manager, Type type)
    : type(type), manager(manager), managed_scheduler(nullptr), reserved(0) {
  CHECK_EQ(0, reinterpret_cast<intptr_t>(this) & (64 - 1));
  base::subtle::Release_Store(&runnable_count, -1);
  flags = 0;
}

bool Schedulable::set_flag(int bit) {
  const Atomic32 mask = static_cast<Atomic32>(1u << (static_cast<unsigned>(bit) % 32));
  for (;;) {
    const Atomic32 old = base::subtle::Acquire_Load(&flags);
    if ((old & mask) != 0) return false;
    if (base::subtle::Release_CompareAndSwap(&flags, old, old | mask) == old) return true;
  }
}

bool Schedulable::is_flag_set(int bit) const {
  const Atomic32 mask = static_cast<Atomic32>(1u << (static_cast<unsigned>(bit) % 32));
  return (base::subtle::Acquire_Load(&flags) & mask) != 0;
}

Scheduler::Scheduler(Domain* domain)
    : domain_(domain),
      parent_(nullptr),
      depth_(0),
      num_slots_(domain->max_concurrency()),
      refcount_(1),
      orphaned_(0),
      parent_arg1_(0) {
  domain->set_root_scheduler(this);
}

Scheduler::Scheduler(Scheduler* parent, int num_slots)
    : domain_(parent->domain()),
      parent_(parent),
      depth_(parent->depth() + 1),
      num_slots_(num_slots),
      refcount_(1),
      orphaned_(0),
      parent_arg1_(0) {
  parent->Ref();
  CHECK_GE(parent->num_slots(), num_slots_);
}

Scheduler::~Scheduler() {
  SCHEDULING_CHECK(base::subtle::NoBarrier_Load(&orphaned_) == 1, kFile, 49,
                   "unmatched Unref()");
  if (parent_ != nullptr) parent_->Unref();
}

Schedulable* Scheduler::NewManagedSchedulable(Schedulable::Type type) {
  Ref();
  return new (AllocateSchedulable()) Schedulable(this, type);
}

bool Scheduler::TimeNotification(Schedulable*, Schedulable*, long long) { return false; }

void Scheduler::DeleteManagedSchedulable(Schedulable* s) {
  FreeSchedulable(s);
  Unref();
}

void Scheduler::NotifyOrphaned() {}

void Scheduler::Ref() { base::subtle::NoBarrier_AtomicIncrement(&refcount_, 1); }

void Scheduler::Unref() {
  if (base::subtle::Barrier_AtomicIncrement(&refcount_, -1) == 0) Release();
}

void Scheduler::Release() { Downcalls::RunWhenSchedulingAllowed(&DeleteScheduler, this); }

void Scheduler::Orphan() {
  SCHEDULING_CHECK(base::subtle::NoBarrier_Load(&orphaned_) == 0, kFile, 56, "double orphan");
  base::subtle::NoBarrier_Store(&orphaned_, 1);
  NotifyOrphaned();
  Unref();
}

Slot Scheduler::NewManagingSlot() {
  if (parent_ == nullptr) return Slot::FromSchedulable(NewRootSlotSchedulable(this));
  Schedulable* slot = parent_->NewManagedSchedulable(Schedulable::kChildSlot);
  slot->managed_scheduler = this;
  return Slot::FromSchedulable(slot);
}

void Scheduler::DeleteManagingSlot(Slot slot) {
  SCHEDULING_CHECK(slot.managed_scheduler() == this, kFile, 89, "deleting non-managing slot");
  DeleteSchedulable(slot.get());
}

void Scheduler::ScheduleAdditionalSlot(Slot slot) {
  SCHEDULING_CHECK(slot.managed_scheduler() == this, kFile, 153,
                   "slot does not manage *this");
  Downcalls::RunWhenSchedulingAllowed(&PostSlot, slot.get());
}

Schedulable* NewRootSlotSchedulable(Scheduler* scheduler) {
  Schedulable* slot = new (AllocateSchedulable()) Schedulable(nullptr, Schedulable::kChildSlot);
  slot->managed_scheduler = scheduler;
  return slot;
}

Schedulable* NewRootSchedulable(Scheduler* scheduler) { return NewRootSlotSchedulable(scheduler); }

void DeleteSchedulable(Schedulable* s) {
  if (s->manager != nullptr) {
    s->manager->DeleteManagedSchedulable(s);
  } else {
    FreeSchedulable(s);
  }
}

}  // namespace scheduling
}  // namespace base
