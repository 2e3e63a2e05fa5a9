#include "base/frame_pointer_unwind.h"

#include <stdint.h>

#include "base/address_is_readable.h"
#include "base/macros.h"
#include "unwind_support/stack_bounds.h"

namespace {

// The largest frame a strict walk accepts.
const uintptr_t kMaxFrameBytes = 100000;
// How many frames beyond the maximum depth are counted as dropped.
const int kMaxDroppedFrames = 1000;

}  // namespace

// One step of a walk whose thread's stack bounds are low and high. The
// walker reads the frame records of other functions, which the address
// sanitizer would take for stray stack accesses.
template <bool STRICT_UNWINDING>
__attribute__((no_sanitize("address"), always_inline)) inline void** StepWithin(
    void** old_sp, uintptr_t low, uintptr_t high) {
  void** new_sp = static_cast<void**>(old_sp[0]);
  const uintptr_t old_addr = reinterpret_cast<uintptr_t>(old_sp);
  const uintptr_t new_addr = reinterpret_cast<uintptr_t>(new_sp);
  if (STRICT_UNWINDING) {
    // The stack grows down: callers' frames lie above, and not far.
    if (new_addr <= old_addr) return nullptr;
    if (new_addr - old_addr > kMaxFrameBytes) return nullptr;
    const uintptr_t limit = high - 8;
    // On the thread's own stack the walk must stay on it; a record
    // elsewhere (an alternate signal stack) is not bounded this way.
    if (old_addr > low && old_addr <= limit &&
        !(new_addr > low && new_addr <= limit)) {
      return nullptr;
    }
    if ((new_addr & 7) != 0) return nullptr;
  } else {
    if (new_sp == nullptr || new_sp == old_sp) return nullptr;
    if ((new_addr & 7) != 0) return nullptr;
    if (!base::AddressIsReadable(new_sp)) return nullptr;
  }
  return new_sp;
}

// The stack bounds of the calling thread, for a strict walk only.
template <bool STRICT_UNWINDING>
inline void WalkBounds(uintptr_t* low, uintptr_t* high) {
  *low = 0;
  *high = 0;
  if (STRICT_UNWINDING) libunwind_get_thread_stack_low_high(low, high);
}

template <bool STRICT_UNWINDING, bool WITH_CONTEXT>
__attribute__((no_sanitize("address"))) void** NextStackFrame(void** old_sp,
                                                              const void*) {
  uintptr_t low, high;
  WalkBounds<STRICT_UNWINDING>(&low, &high);
  return StepWithin<STRICT_UNWINDING>(old_sp, low, high);
}

template <bool IS_STACK_FRAMES, bool IS_WITH_CONTEXT>
ATTRIBUTE_NOINLINE __attribute__((no_sanitize("address"))) int UnwindImpl(
    void** result, int* sizes, int max_depth, int skip_count, const void* /*uc*/,
    int* min_dropped_frames) {
  // Frame-size variants take the relaxed step.
  constexpr bool kStrict = !IS_STACK_FRAMES;
  void** sp = static_cast<void**>(__builtin_frame_address(0));
  // The bounds are the same for every step of the walk.
  uintptr_t low, high;
  WalkBounds<kStrict>(&low, &high);
  int n = 0;
  while (sp != nullptr && n < max_depth) {
    if (sp[1] == nullptr) break;
    void** next_sp = StepWithin<kStrict>(sp, low, high);
    if (skip_count > 0) {
      --skip_count;
    } else {
      result[n] = sp[1];
      if (IS_STACK_FRAMES) {
        sizes[n] = next_sp > sp ? static_cast<int>(reinterpret_cast<uintptr_t>(next_sp) -
                                                   reinterpret_cast<uintptr_t>(sp))
                                : 0;
      }
      ++n;
    }
    sp = next_sp;
  }
  if (min_dropped_frames != nullptr) {
    int dropped = 0;
    while (sp != nullptr && dropped < kMaxDroppedFrames) {
      sp = StepWithin<kStrict>(sp, low, high);
      ++dropped;
    }
    *min_dropped_frames = dropped;
  }
  // Keeps this frame from being replaced by a tail call of the caller.
  asm volatile("" ::: "memory");
  return n;
}

template int UnwindImpl<false, false>(void**, int*, int, int, const void*, int*);
template int UnwindImpl<false, true>(void**, int*, int, int, const void*, int*);
template int UnwindImpl<true, false>(void**, int*, int, int, const void*, int*);
template int UnwindImpl<true, true>(void**, int*, int, int, const void*, int*);
template void** NextStackFrame<true, false>(void**, const void*);
template void** NextStackFrame<true, true>(void**, const void*);
template void** NextStackFrame<false, false>(void**, const void*);
template void** NextStackFrame<false, true>(void**, const void*);
