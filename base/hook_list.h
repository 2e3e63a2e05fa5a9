// HookList: a tiny fixed set of callback function pointers that any thread
// can read at any moment without a lock, also from inside the memory
// allocator and before static constructors run. The allocation-hook
// registry keeps one global list per hook kind and invokes every
// registered hook on each event:
//
//   static base::internal::HookList<NewHook> new_hooks_;   // zero: empty
//   new_hooks_.Add(&MyHook);
//   NewHook hooks[base::internal::kHookListCapacity];
//   const int n = new_hooks_.Traverse(hooks, base::internal::kHookListCapacity);
//   for (int i = 0; i < n; ++i) hooks[i](ptr, size);
//
// Add and Remove are rare and serialised by the one global spin lock
// hooklist_spinlock; Traverse and empty take no lock. A reader racing with a
// Remove may still run the removed hook once, so hooks stay callable after
// their removal.
#ifndef BASE_HOOK_LIST_H_
#define BASE_HOOK_LIST_H_

#include "base/atomicops.h"
#include "base/spinlock.h"

namespace base {
namespace internal {

// Slots per list; seven keeps a list within two cache lines.
inline constexpr int kHookListCapacity = 7;

// Serialises every Add and Remove of every HookList instance.
extern SpinLock hooklist_spinlock;

// A list of at most kHookListCapacity function pointers of type T. A plain
// aggregate with no constructor, so that a zero-filled global is a valid
// empty list from load time on.
template <typename T>
struct HookList {
  // One past the highest occupied slot; 0 when empty. Every slot at or
  // above it is empty; slots below it may be holes left by removals.
  AtomicWord used_end;
  // Each holds a T as an integer, or 0 for empty.
  AtomicWord slots[kHookListCapacity];

  // Stores value in the lowest empty slot. False for a null value or a full
  // list. A value already present is stored a second time.
  bool Add(T value);

  // Empties the lowest slot holding value. False for a null value or one
  // not present.
  bool Remove(T value);

  // Copies the occupied slots, in slot order, into output, at most n of
  // them; returns how many. Lock-free.
  int Traverse(T* output, int n) const;

  bool empty() const {
    return base::subtle::Acquire_Load(&used_end) <= 0;
  }
};

template <typename T>
bool HookList<T>::Add(T value) {
  if (value == nullptr) return false;
  const AtomicWord word = reinterpret_cast<AtomicWord>(value);
  SpinLockHolder l(&hooklist_spinlock);
  int index = 0;
  while (index < kHookListCapacity &&
         base::subtle::NoBarrier_Load(&slots[index]) != 0) {
    ++index;
  }
  if (index == kHookListCapacity) return false;
  const AtomicWord end = base::subtle::NoBarrier_Load(&used_end);
  // The slot is written before the end covers it, so a reader that sees
  // the raised end also sees the hook.
  base::subtle::Release_Store(&slots[index], word);
  if (end <= index) base::subtle::Release_Store(&used_end, index + 1);
  return true;
}

template <typename T>
bool HookList<T>::Remove(T value) {
  if (value == nullptr) return false;
  const AtomicWord word = reinterpret_cast<AtomicWord>(value);
  SpinLockHolder l(&hooklist_spinlock);
  const AtomicWord end = base::subtle::NoBarrier_Load(&used_end);
  int index = 0;
  while (index < end && base::subtle::NoBarrier_Load(&slots[index]) != word) {
    ++index;
  }
  if (index == end) return false;
  base::subtle::Release_Store(&slots[index], 0);
  if (index + 1 == end) {
    // Lower the end past the holes below the removed slot.
    int e = index;
    while (e > 0 && base::subtle::NoBarrier_Load(&slots[e - 1]) == 0) --e;
    base::subtle::Release_Store(&used_end, e);
  }
  return true;
}

template <typename T>
int HookList<T>::Traverse(T* output, int n) const {
  const AtomicWord end = base::subtle::Acquire_Load(&used_end);
  int count = 0;
  for (int i = 0; i < end && n > 0; ++i) {
    const AtomicWord word = base::subtle::Acquire_Load(&slots[i]);
    if (word != 0) {
      output[count++] = reinterpret_cast<T>(word);
      --n;
    }
  }
  return count;
}

}  // namespace internal
}  // namespace base

#endif  // BASE_HOOK_LIST_H_
