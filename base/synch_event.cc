// The table of debug event records, one per traced address.
#include <string.h>

#include "base/deadlock_detection.h"
#include "base/low_level_alloc.h"
#include "base/spinlock.h"
#include "base/stacktrace.h"

namespace base {
namespace synchronization_internal {

namespace {

constexpr int kNSynchEvent = 1031;

SpinLock synch_event_mu(base::LINKER_INITIALIZED);
SynchEvent* synch_event[kNSynchEvent];  // guarded by synch_event_mu

constexpr uint64_t kMuMask = 0xF03A5F7BF03A5F7Bull;

int Bucket(const void* addr) {
  return static_cast<int>(reinterpret_cast<uintptr_t>(addr) % kNSynchEvent);
}

// Frees e and its graph node; e is no longer in the table.
void DeleteSynchEvent(SynchEvent* e) {
  RemoveGraphNode(e);
  LowLevelAlloc::Free(e);
}

}  // namespace

uint64_t MaskMu(const void* addr) { return reinterpret_cast<uintptr_t>(addr) ^ kMuMask; }

const void* UnmaskMu(uint64_t masked) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(masked ^ kMuMask));
}

void AtomicSetBits(volatile AtomicWord* word, intptr_t bits, intptr_t wait_bit) {
  for (;;) {
    const intptr_t v = base::subtle::NoBarrier_Load(word);
    if ((v & bits) == bits) return;
    if ((v & wait_bit) != 0) continue;
    if (base::subtle::Release_CompareAndSwap(word, v, v | bits) == v) return;
  }
}

void AtomicClearBits(volatile AtomicWord* word, intptr_t bits, intptr_t wait_bit) {
  for (;;) {
    const intptr_t v = base::subtle::NoBarrier_Load(word);
    if ((v & bits) == 0) return;
    if ((v & wait_bit) != 0) continue;
    if (base::subtle::Release_CompareAndSwap(word, v, v & ~bits) == v) return;
  }
}

SynchEvent* EnsureSynchEvent(volatile AtomicWord* word, const void* addr, const char* name,
                             intptr_t bits, intptr_t lock_bit) {
  if (name == nullptr) name = "";
  const int h = Bucket(addr);
  SpinLockHolder l(&synch_event_mu);
  SynchEvent* e;
  for (e = synch_event[h]; e != nullptr && e->masked_addr != MaskMu(addr); e = e->next) {
  }
  if (e != nullptr) {
    e->refcount++;
    return e;
  }
  const size_t length = strlen(name);
  e = static_cast<SynchEvent*>(LowLevelAlloc::Alloc(sizeof(SynchEvent) + length));
  e->refcount = 2;  // the table's and the caller's
  e->masked_addr = MaskMu(addr);
  e->invariant = nullptr;
  e->invariant_arg = nullptr;
  e->log = false;
  e->deepest_held = 0;
  e->node_id = -1;
  e->stack_depth = GetStackTrace(e->stack, 40, 1);
  memcpy(e->name, name, length + 1);
  e->next = synch_event[h];
  synch_event[h] = e;
  AtomicSetBits(word, bits, lock_bit);
  return e;
}

SynchEvent* GetSynchEvent(const void* addr) {
  const int h = Bucket(addr);
  SpinLockHolder l(&synch_event_mu);
  for (SynchEvent* e = synch_event[h]; e != nullptr; e = e->next) {
    if (e->masked_addr == MaskMu(addr)) {
      e->refcount++;
      return e;
    }
  }
  return nullptr;
}

void UnrefSynchEvent(SynchEvent* e) {
  if (e == nullptr) return;
  bool last;
  {
    SpinLockHolder l(&synch_event_mu);
    last = --e->refcount == 0;
  }
  if (last) DeleteSynchEvent(e);
}

void ForgetSynchEvent(volatile AtomicWord* word, const void* addr, intptr_t bits,
                      intptr_t lock_bit) {
  const int h = Bucket(addr);
  SynchEvent* e = nullptr;
  bool last = false;
  {
    SpinLockHolder l(&synch_event_mu);
    SynchEvent** pe;
    for (pe = &synch_event[h]; *pe != nullptr && (*pe)->masked_addr != MaskMu(addr);
         pe = &(*pe)->next) {
    }
    if (*pe != nullptr) {
      e = *pe;
      *pe = e->next;
      last = --e->refcount == 0;
    }
    AtomicClearBits(word, bits, lock_bit);
  }
  if (last) DeleteSynchEvent(e);
}

}  // namespace synchronization_internal
}  // namespace base
