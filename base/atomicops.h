// Atomic operations on 32- and 64-bit words: the only way lock-free code
// touches a shared word. Each operation's name states its ordering:
//
//   NoBarrier_  orders nothing beyond its own atomicity;
//   Acquire_    keeps later memory accesses after it;
//   Release_    keeps earlier memory accesses before it;
//   Barrier_    does both (a full barrier).
//
// On x86-64 loads and stores are plain moves (the processor keeps stores in
// order), the read-modify-write operations are single locked instructions
// and therefore full barriers whatever their names say, and only
// Release_Load, Acquire_Store and MemoryBarrier emit a fence. None of them
// allocates, locks or calls the kernel, so they serve in signal handlers,
// allocation hooks and code that runs before static initialisers.
//
//   Atomic32 count;
//   base::subtle::NoBarrier_AtomicIncrement(&count, 1);
//   if (base::subtle::Acquire_CompareAndSwap(&word, 0, 1) == 0) { ... }
#ifndef BASE_ATOMICOPS_H_
#define BASE_ATOMICOPS_H_

#include <cstdint>

// A 32-bit word accessed only through the operations below.
typedef int32_t Atomic32;
// A pointer-sized (64-bit) word accessed only through the operations below.
typedef intptr_t AtomicWord;

namespace base {
namespace subtle {

// A full fence (MFENCE).
inline void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

// Loads.

inline Atomic32 NoBarrier_Load(const volatile Atomic32* ptr) {
  return __atomic_load_n(ptr, __ATOMIC_RELAXED);
}
inline AtomicWord NoBarrier_Load(const volatile AtomicWord* ptr) {
  return __atomic_load_n(ptr, __ATOMIC_RELAXED);
}
inline Atomic32 Acquire_Load(const volatile Atomic32* ptr) {
  return __atomic_load_n(ptr, __ATOMIC_ACQUIRE);
}
inline AtomicWord Acquire_Load(const volatile AtomicWord* ptr) {
  return __atomic_load_n(ptr, __ATOMIC_ACQUIRE);
}
inline Atomic32 Release_Load(const volatile Atomic32* ptr) {
  MemoryBarrier();
  return __atomic_load_n(ptr, __ATOMIC_RELAXED);
}

// Stores.

inline void NoBarrier_Store(volatile Atomic32* ptr, Atomic32 value) {
  __atomic_store_n(ptr, value, __ATOMIC_RELAXED);
}
inline void NoBarrier_Store(volatile AtomicWord* ptr, AtomicWord value) {
  __atomic_store_n(ptr, value, __ATOMIC_RELAXED);
}
inline void Release_Store(volatile Atomic32* ptr, Atomic32 value) {
  __atomic_store_n(ptr, value, __ATOMIC_RELEASE);
}
inline void Release_Store(volatile AtomicWord* ptr, AtomicWord value) {
  __atomic_store_n(ptr, value, __ATOMIC_RELEASE);
}
inline void Acquire_Store(volatile Atomic32* ptr, Atomic32 value) {
  __atomic_store_n(ptr, value, __ATOMIC_RELAXED);
  MemoryBarrier();
}

// Compare-and-swap: stores new_value when *ptr equals old_value. Returns
// the value found before the operation, which equals old_value exactly
// when the swap happened.

inline Atomic32 NoBarrier_CompareAndSwap(volatile Atomic32* ptr,
                                         Atomic32 old_value,
                                         Atomic32 new_value) {
  __atomic_compare_exchange_n(ptr, &old_value, new_value, false,
                              __ATOMIC_RELAXED, __ATOMIC_RELAXED);
  return old_value;
}
inline AtomicWord NoBarrier_CompareAndSwap(volatile AtomicWord* ptr,
                                           AtomicWord old_value,
                                           AtomicWord new_value) {
  __atomic_compare_exchange_n(ptr, &old_value, new_value, false,
                              __ATOMIC_RELAXED, __ATOMIC_RELAXED);
  return old_value;
}
inline Atomic32 Acquire_CompareAndSwap(volatile Atomic32* ptr,
                                       Atomic32 old_value,
                                       Atomic32 new_value) {
  __atomic_compare_exchange_n(ptr, &old_value, new_value, false,
                              __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE);
  return old_value;
}
inline AtomicWord Acquire_CompareAndSwap(volatile AtomicWord* ptr,
                                         AtomicWord old_value,
                                         AtomicWord new_value) {
  __atomic_compare_exchange_n(ptr, &old_value, new_value, false,
                              __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE);
  return old_value;
}
inline Atomic32 Release_CompareAndSwap(volatile Atomic32* ptr,
                                       Atomic32 old_value,
                                       Atomic32 new_value) {
  __atomic_compare_exchange_n(ptr, &old_value, new_value, false,
                              __ATOMIC_RELEASE, __ATOMIC_RELAXED);
  return old_value;
}
inline AtomicWord Release_CompareAndSwap(volatile AtomicWord* ptr,
                                         AtomicWord old_value,
                                         AtomicWord new_value) {
  __atomic_compare_exchange_n(ptr, &old_value, new_value, false,
                              __ATOMIC_RELEASE, __ATOMIC_RELAXED);
  return old_value;
}

// Exchange: stores new_value and returns the previous value.

inline Atomic32 NoBarrier_AtomicExchange(volatile Atomic32* ptr,
                                         Atomic32 new_value) {
  return __atomic_exchange_n(ptr, new_value, __ATOMIC_RELAXED);
}
inline AtomicWord NoBarrier_AtomicExchange(volatile AtomicWord* ptr,
                                           AtomicWord new_value) {
  return __atomic_exchange_n(ptr, new_value, __ATOMIC_RELAXED);
}
inline AtomicWord Barrier_AtomicExchange(volatile AtomicWord* ptr,
                                         AtomicWord new_value) {
  return __atomic_exchange_n(ptr, new_value, __ATOMIC_SEQ_CST);
}
inline AtomicWord Acquire_AtomicExchange(volatile AtomicWord* ptr,
                                         AtomicWord new_value) {
  return __atomic_exchange_n(ptr, new_value, __ATOMIC_ACQUIRE);
}

// Increment: adds increment (which may be negative; the sum wraps) and
// returns the new value.

inline Atomic32 NoBarrier_AtomicIncrement(volatile Atomic32* ptr,
                                          Atomic32 increment) {
  // Unsigned arithmetic: a wrapping sum is defined behaviour.
  return static_cast<Atomic32>(
      __atomic_add_fetch(reinterpret_cast<volatile uint32_t*>(ptr),
                         static_cast<uint32_t>(increment), __ATOMIC_RELAXED));
}
inline AtomicWord NoBarrier_AtomicIncrement(volatile AtomicWord* ptr,
                                            AtomicWord increment) {
  return static_cast<AtomicWord>(
      __atomic_add_fetch(reinterpret_cast<volatile uintptr_t*>(ptr),
                         static_cast<uintptr_t>(increment), __ATOMIC_RELAXED));
}
inline Atomic32 Barrier_AtomicIncrement(volatile Atomic32* ptr,
                                        Atomic32 increment) {
  return static_cast<Atomic32>(
      __atomic_add_fetch(reinterpret_cast<volatile uint32_t*>(ptr),
                         static_cast<uint32_t>(increment), __ATOMIC_SEQ_CST));
}
inline AtomicWord Barrier_AtomicIncrement(volatile AtomicWord* ptr,
                                          AtomicWord increment) {
  return static_cast<AtomicWord>(
      __atomic_add_fetch(reinterpret_cast<volatile uintptr_t*>(ptr),
                         static_cast<uintptr_t>(increment), __ATOMIC_SEQ_CST));
}

}  // namespace subtle
}  // namespace base

// Forwarders in the global namespace, for the callers that use the short
// names (the once fast path among them).
inline Atomic32 Acquire_Load(const volatile Atomic32* ptr) {
  return base::subtle::Acquire_Load(ptr);
}
inline AtomicWord Acquire_Load(const volatile AtomicWord* ptr) {
  return base::subtle::Acquire_Load(ptr);
}
inline void Release_Store(volatile Atomic32* ptr, Atomic32 value) {
  base::subtle::Release_Store(ptr, value);
}
inline void Release_Store(volatile AtomicWord* ptr, AtomicWord value) {
  base::subtle::Release_Store(ptr, value);
}
inline Atomic32 Release_CompareAndSwap(volatile Atomic32* ptr,
                                       Atomic32 old_value,
                                       Atomic32 new_value) {
  return base::subtle::Release_CompareAndSwap(ptr, old_value, new_value);
}
inline AtomicWord Release_CompareAndSwap(volatile AtomicWord* ptr,
                                         AtomicWord old_value,
                                         AtomicWord new_value) {
  return base::subtle::Release_CompareAndSwap(ptr, old_value, new_value);
}

#endif  // BASE_ATOMICOPS_H_
