// Select: wait for the first of several cases to become ready and return
// its index. A case names a selectable object: a one-time event
// (PermanentEvent), the never-ready NonSelectable, or the waiting side of a
// channel (whose matching ChannelWaiterState carries).
//
//   thread::PermanentEvent done;
//   ...
//   int i = thread::SelectUntil(deadline, {done.OnEvent(), other.OnEvent()});
//   if (i == -1) ...   // the deadline passed first
//
// Several ready cases are chosen among at random. A deadline of
// base::InfinitePast() polls. Lock order: an event's own lock before any
// selector's mutex; between selectors, lower address first. Thread-safe.
#ifndef THREAD_SELECT_H_
#define THREAD_SELECT_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/condvar.h"
#include "base/mutex.h"
#include "base/spinlock.h"
#include "base/time/time.h"
#include "util/vorl/inlined_vector.h"

namespace util {
class Clock;
}  // namespace util

namespace thread {

namespace internal {
class Selectable;
struct CaseState;
}  // namespace internal

// What a select waits for.
struct Case {
  internal::Selectable* selectable;
  void* arg;          // left to the selectable; null for events
  bool* channel_open;  // a channel receive's open flag, else null
};

using CaseVector = vorl::InlinedVector<Case, 4>;

// The index of the chosen case; blocks until one is ready.
int Select(const CaseVector& cases);
// The same, or -1 when the deadline passes first.
int SelectUntil(base::Time deadline, const CaseVector& cases);
// The same on a clock of the caller's; a null or real clock waits in real time.
int SelectUntil(util::Clock* clock, base::Time deadline, const CaseVector& cases);

namespace internal {

// One select call.
struct Selector {
  Mutex mu;
  int32_t picked = -1;  // guarded by mu; the case count after a timeout
  CondVar cv;
};

// One case of one select call, linked into its selectable's waiter ring.
struct CaseState {
  Case c;
  int32_t index;
  Selector* sel;
  CaseState* prev = nullptr;  // null while in no ring
  CaseState* next = nullptr;

  // With sel->mu held: picks this case unless another was picked.
  bool Pick();
};

void PushBack(CaseState** ring, CaseState* state);
void RemoveFromList(CaseState** ring, CaseState* state);

// Something a select can wait on.
class Selectable {
 public:
  virtual ~Selectable() {}
  // If ready, tries to pick state and returns whether that succeeded;
  // otherwise, with enqueue, puts state into the waiter ring.
  virtual bool Handle(CaseState* state, bool enqueue) = 0;
  // Takes state out of the waiter ring if it is still there.
  virtual void Unregister(CaseState* state) = 0;
};

// The waiting receivers and senders of one channel. The matching calls
// leave the matched states' selector mutexes locked for the caller.
struct ChannelWaiterState {
  CaseState* readers = nullptr;
  CaseState* writers = nullptr;

  static bool StartTransfer(CaseState* reader, CaseState* writer);
  bool GetMatchingReader(CaseState* writer, CaseState** out);
  bool GetMatchingWriter(CaseState* reader, CaseState** out);
  bool GetWaitingWriter(CaseState** out);
  static void Notify(CaseState** ring, CaseState* state);
  void UnlockAndReleaseReader(CaseState* state);
  void UnlockAndReleaseWriter(CaseState* state);
  void CloseAndReleaseReaders();
};

}  // namespace internal

// A one-time event: once notified, every select on it is ready.
class PermanentEvent : public internal::Selectable {
 public:
  PermanentEvent() = default;
  // No select may still wait on it (fatal otherwise).
  ~PermanentEvent() override;

  // Once only (fatal otherwise).
  void Notify();
  bool HasBeenNotified() const { return base::subtle::Acquire_Load(&notified_) != 0; }
  Case OnEvent() { return Case{this, nullptr, nullptr}; }

  bool Handle(internal::CaseState* state, bool enqueue) override;
  void Unregister(internal::CaseState* state) override;

 private:
  SpinLock lock_;
  Atomic32 notified_ = 0;                          // release store, acquire load
  internal::CaseState* enqueued_list_ = nullptr;   // guarded by lock_
};

// Never ready.
class NonSelectable : public internal::Selectable {
 public:
  bool Handle(internal::CaseState*, bool) override { return false; }
  void Unregister(internal::CaseState*) override {}
};

// A case on one process-wide NonSelectable.
Case NonSelectableCase();

// The select's random source: a shift register seeded once from a weak seed.
uint32_t Rand32();

}  // namespace thread

#endif  // THREAD_SELECT_H_
