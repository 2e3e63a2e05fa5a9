// The model of cooperative user-level scheduling inside a domain
// (domain.h): a tree of Schedulers decides what runs. Each scheduler owns
// a number of slots and hands each slot either to an executable entity or
// to a slot of a child scheduler. Every entity, slot or executable, is a
// Schedulable. Concrete schedulers implement Wake, ScheduleManaged and
// StopRunning; the decisions that call them are in downcalls.h.
//
//   class Fifo : public Scheduler { ... };
//   Fifo* root = new Fifo(domain);        // the domain's root scheduler
//   Slot slot = root->NewManagingSlot();
//   root->ScheduleAdditionalSlot(slot);
//   ...
//   root->Orphan();                       // deleted once unreferenced
//
// Thread-safety: runnable counts, flags and reference counts are atomic;
// each scheduler protects its own structures inside its operations.
#ifndef BASE_SCHEDULING_SCHEDULER_H_
#define BASE_SCHEDULING_SCHEDULER_H_

#include <cstdint>

#include "base/atomicops.h"

namespace base {
namespace scheduling {

class Domain;
class Scheduler;
class Schedulable;

// A scheduler's slot: a pointer to a kChildSlot schedulable, or null.
class Slot {
 public:
  Slot() : slot_(nullptr) {}
  static Slot FromWord(long word) {
    return FromSchedulable(reinterpret_cast<Schedulable*>(word));
  }
  // Fatal when schedulable is not a slot.
  static Slot FromSchedulable(Schedulable* schedulable);
  static Slot NullSlot() { return Slot(); }

  long AsWord() const { return reinterpret_cast<long>(slot_); }
  Schedulable* get() const { return slot_; }
  // The scheduler whose slot this is.
  Scheduler* managed_scheduler() const;

  bool operator==(const Slot& other) const { return slot_ == other.slot_; }
  bool operator!=(const Slot& other) const { return slot_ != other.slot_; }

 private:
  Schedulable* slot_;
};

// An entity that a scheduler manages: a slot of a child scheduler, or an
// executable entity that runs code on a thread. 64 bytes on a 64-byte
// boundary; the bytes after these fields belong to its owners.
class alignas(64) Schedulable {
 public:
  enum Type {
    kChildSlot = 1,
    kExecutable = 2,
  };
  // runnable_count below this: blocked in a potentially blocking region.
  static constexpr int kSynchronizeBlockMinCount = -1073741824;

  Schedulable(Scheduler* manager, Type type);
  ~Schedulable() {}
  Schedulable(const Schedulable&) = delete;
  Schedulable& operator=(const Schedulable&) = delete;

  // Sets bit (modulo 32); false when it was set already.
  bool set_flag(int bit);
  bool is_flag_set(int bit) const;

  int type;
  // -1 not runnable; 0 runnable; n > 0 runnable with n wake-ups pending;
  // below kSynchronizeBlockMinCount blocked. Atomic.
  Atomic32 runnable_count;
  Scheduler* manager;   // null for root slots
  Slot managing_slot;   // where it runs now, null when not scheduled
  Scheduler* managed_scheduler;  // for a slot: whose slot it is
  intptr_t reserved;
  Atomic32 flags;       // atomic; acquire loads, release updates
};

// A function and its argument, filled by a domain that can run an entity
// on the calling thread.
struct DomainFunctor {
  void (*function)(void*) = nullptr;
  void* arg = nullptr;
  void operator()() const { function(arg); }
};

class Scheduler {
 public:
  // The root scheduler of domain, with its maximum concurrency as slots.
  explicit Scheduler(Domain* domain);
  // A child of parent, which must have at least num_slots slots.
  Scheduler(Scheduler* parent, int num_slots);

  // A new entity of type managed by this scheduler, 64-byte aligned.
  virtual Schedulable* NewManagedSchedulable(Schedulable::Type type);
  // Fatal unless orphaned; releases the reference on the parent.
  virtual ~Scheduler();
  // s has just become runnable: the managing slot to wake in the level
  // above, or null.
  virtual Schedulable* Wake(Schedulable* s) = 0;
  // What runs next in slot, after prev (maybe null, still runnable when
  // prev_runnable): an executable or a child's slot, or null.
  virtual Schedulable* ScheduleManaged(Slot slot, Schedulable* prev, bool prev_runnable) = 0;
  // prev stops running in slot; whether slot stays runnable.
  virtual bool StopRunning(Slot slot, Schedulable* prev, bool prev_runnable) = 0;
  virtual bool TimeNotification(Schedulable* s, Schedulable* other, long long time);
  virtual void DeleteManagedSchedulable(Schedulable* s);
  virtual void NotifyOrphaned();

  void Ref();
  // Drops a reference; the last one deletes the scheduler once no
  // scheduling decision runs on the calling thread.
  void Unref();
  void Release();
  // The owner gives the scheduler up; fatal the second time.
  void Orphan();

  Slot NewManagingSlot();
  void DeleteManagingSlot(Slot slot);
  // Makes slot, one of this scheduler's, runnable.
  void ScheduleAdditionalSlot(Slot slot);

  int num_slots() const { return num_slots_; }
  int depth() const { return depth_; }
  Domain* domain() const { return domain_; }
  long parent_arg1() const { return parent_arg1_; }
  void set_parent_arg1(long v) { parent_arg1_ = v; }

 private:
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  Domain* const domain_;
  Scheduler* const parent_;
  const int depth_;
  int num_slots_;
  Atomic32 refcount_;  // atomic
  Atomic32 orphaned_;  // atomic; 0 or 1
  long parent_arg1_;   // the parent's bookkeeping
};

// A slot without manager whose managed scheduler is scheduler (both are
// the same).
Schedulable* NewRootSlotSchedulable(Scheduler* scheduler);
Schedulable* NewRootSchedulable(Scheduler* scheduler);
// Returns s to its manager, or frees it when it has none.
void DeleteSchedulable(Schedulable* s);

inline Scheduler* Slot::managed_scheduler() const { return slot_->managed_scheduler; }

}  // namespace scheduling
}  // namespace base

#endif  // BASE_SCHEDULING_SCHEDULER_H_
