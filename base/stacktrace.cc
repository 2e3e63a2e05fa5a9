#include "base/stacktrace.h"

#include "base/atomicops.h"
#include "base/commandlineflags.h"
#include "base/frame_pointer_unwind.h"
#include "base/macros.h"

DEFINE_int32(failure_stack_content_words, 40,
             "Number of words of raw stack contents, from the interrupted stack "
             "pointer upward, that the failure signal handler prints after the "
             "stack trace; below 1, none");

namespace {

// The custom unwinder (a base::StackUnwinder); 0 selects the built-in walker.
AtomicWord custom = 0;

// Runs the chosen unwinder with one more frame to skip: the entry point's
// own, into which this is inlined.
template <bool IS_STACK_FRAMES, bool IS_WITH_CONTEXT>
ATTRIBUTE_ALWAYS_INLINE inline int Unwind(void** pcs, int* sizes, int max_depth,
                                          int skip_count, const void* uc,
                                          int* min_dropped_frames) {
  base::StackUnwinder unwinder =
      reinterpret_cast<base::StackUnwinder>(base::subtle::Acquire_Load(&custom));
  if (unwinder == nullptr) unwinder = &UnwindImpl<IS_STACK_FRAMES, IS_WITH_CONTEXT>;
  const int n = unwinder(pcs, sizes, max_depth, skip_count + 1, uc, min_dropped_frames);
  // No tail call: the entry point's frame must stay on the stack while the
  // unwinder skips it.
  asm volatile("" ::: "memory");
  return n;
}

}  // namespace

ATTRIBUTE_NOINLINE int GetStackTrace(void** result, int max_depth, int skip_count) {
  return Unwind<false, false>(result, nullptr, max_depth, skip_count, nullptr, nullptr);
}

ATTRIBUTE_NOINLINE int GetStackFrames(void** result, int* sizes, int max_depth,
                                      int skip_count) {
  return Unwind<true, false>(result, sizes, max_depth, skip_count, nullptr, nullptr);
}

ATTRIBUTE_NOINLINE int GetStackTraceWithContext(void** result, int max_depth,
                                                int skip_count, const void* uc,
                                                int* min_dropped_frames) {
  return Unwind<false, true>(result, nullptr, max_depth, skip_count, uc,
                             min_dropped_frames);
}

ATTRIBUTE_NOINLINE int GetStackFramesWithContext(void** result, int* sizes,
                                                 int max_depth, int skip_count,
                                                 const void* uc,
                                                 int* min_dropped_frames) {
  return Unwind<true, true>(result, sizes, max_depth, skip_count, uc,
                            min_dropped_frames);
}

namespace base {

void SetStackUnwinder(StackUnwinder unwinder) {
  subtle::Release_Store(&custom, reinterpret_cast<AtomicWord>(unwinder));
}

ATTRIBUTE_NOINLINE int DefaultStackUnwinder(void** pcs, int* sizes, int max_depth,
                                            int skip_count, const void* uc,
                                            int* min_dropped_frames) {
  StackUnwinder walker;
  if (sizes == nullptr) {
    walker = uc == nullptr ? &UnwindImpl<false, false> : &UnwindImpl<false, true>;
  } else {
    walker = uc == nullptr ? &UnwindImpl<true, false> : &UnwindImpl<true, true>;
  }
  const int n = walker(pcs, sizes, max_depth, skip_count + 1, uc, min_dropped_frames);
  asm volatile("" ::: "memory");
  return n;
}

}  // namespace base

void SetStackContentsNumWordsInFailureHandlerForTesting(int words) {
  FLAGS_failure_stack_content_words = words;
}
