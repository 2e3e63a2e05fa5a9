// Lock-order checking for Mutex (internal to the lock code). Each thread
// keeps the list of locks it holds; before a blocking acquisition an edge
// from each held lock to the one being acquired goes into one process-wide
// graph kept acyclic (base/graphcycles.h). A refused edge is a potential
// deadlock: it is reported with the stacks where the mutexes on the cycle
// were acquired and, at level 2 (the default), the process dies.
//
// The same code keeps the debug event record (SynchEvent) of each traced
// address: created on first need, found by address in a hashed table, it
// holds the graph node and the stack of the deepest acquisition seen.
//
// The level is the flag synch_deadlock_detection, whose default is the
// environment variable TAVREL_SYNCH_DEADLOCK_DETECTION or else 2.
// Thread-safety: the table is guarded by the spin lock synch_event_mu, the
// graph by deadlock_graph_mu (taken first when both are needed); a held-lock
// list is touched only by its thread.
#ifndef BASE_DEADLOCK_DETECTION_H_
#define BASE_DEADLOCK_DETECTION_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/commandlineflags_declare.h"

DECLARE_int32(synch_deadlock_detection);
DECLARE_bool(synch_check_invariants);

class Mutex;

namespace base {
namespace synchronization_internal {

// The debug event record of a traced address.
struct SynchEvent {
  int32_t refcount;  // guarded by synch_event_mu: one for the table, one per user
  SynchEvent* next;  // hash-chain link; guarded by synch_event_mu
  // The address XOR a constant: the record holds no pointer to the object.
  uint64_t masked_addr;
  void (*invariant)(void* arg);
  void* invariant_arg;
  bool log;
  // The most locks held (counting this one) at an acquisition whose stack
  // was kept; node_id, stack_depth and stack are guarded by deadlock_graph_mu.
  int32_t deepest_held;
  int32_t node_id;  // graph node, -1 for none
  int32_t stack_depth;
  void* stack[40];
  char name[1];  // NUL-terminated, empty when none; allocated to fit
};

uint64_t MaskMu(const void* addr);
const void* UnmaskMu(uint64_t masked);

// The record of addr with a reference for the caller, created when absent
// (with name, and then bits are set in *word, waiting while lock_bit is).
SynchEvent* EnsureSynchEvent(volatile AtomicWord* word, const void* addr, const char* name,
                             intptr_t bits, intptr_t lock_bit);
// The record of addr with a reference for the caller, or null.
SynchEvent* GetSynchEvent(const void* addr);
void UnrefSynchEvent(SynchEvent* e);
// Unlinks addr's record and clears bits in *word (waiting while lock_bit
// is set); the record goes when its last reference does.
void ForgetSynchEvent(volatile AtomicWord* word, const void* addr, intptr_t bits,
                      intptr_t lock_bit);

// Set or clear bits in *word by release compare-and-swap, waiting while
// wait_bit is set.
void AtomicSetBits(volatile AtomicWord* word, intptr_t bits, intptr_t wait_bit);
void AtomicClearBits(volatile AtomicWord* word, intptr_t bits, intptr_t wait_bit);

// The locks a thread holds.
struct SynchLocksHeld {
  static constexpr int kMaxLocks = 40;
  int32_t n;        // entries in use
  bool overflowed;  // a lock beyond kMaxLocks went untracked
  struct {
    Mutex* mu;
    int32_t count;    // times held by this thread
    int32_t node_id;  // cached graph node, -1 unknown
    int64_t epoch;    // g_forget_epoch when node_id was cached, -1 unknown
  } locks[kMaxLocks];
};

// The calling thread's list, made (empty) on first use and freed at thread
// exit.
extern thread_local SynchLocksHeld* tls_held_locks;
SynchLocksHeld* Synch_GetAllLocksSlow();
inline SynchLocksHeld* Synch_GetAllLocks() {
  SynchLocksHeld* held = tls_held_locks;
  return held != nullptr ? held : Synch_GetAllLocksSlow();
}
// Frees the calling thread's list (at its exit).
void Synch_FreeAllLocks(SynchLocksHeld* held);

inline bool DeadlockDetectionOn() { return FLAGS_synch_deadlock_detection != 0; }

// Record an acquisition and a release of mu in the thread's list.
void LockEnter(Mutex* mu, SynchLocksHeld* held_locks);
void LockLeave(Mutex* mu, SynchLocksHeld* held_locks);
// Drops mu from the list whatever its count (mu is being destroyed).
void LockLeaveOnDestruction(Mutex* mu, SynchLocksHeld* held_locks);

// Removes e's graph node, if any, when its record goes (takes
// deadlock_graph_mu).
void RemoveGraphNode(SynchEvent* e);

}  // namespace synchronization_internal
}  // namespace base

#endif  // BASE_DEADLOCK_DETECTION_H_
