// Capturing the calling thread's stack: the return addresses of its frames,
// innermost first, optionally with each frame's size, from the current
// frame or from a signal context.
//
//   void* pcs[32];
//   int depth = GetStackTrace(pcs, 32, 0);  // pcs[0]: the caller's caller
//
// The walker is the built-in frame-pointer unwinder unless a process-wide
// custom one was installed with base::SetStackUnwinder. Every function here
// is async-signal-safe, takes no lock and allocates nothing.
#ifndef BASE_STACKTRACE_H_
#define BASE_STACKTRACE_H_

// Stores up to max_depth return addresses of the calling thread in result
// and returns how many it stored. GetStackTrace's own frame is never
// reported: with skip_count 0 the first entry points into the caller, just
// after its call of GetStackTrace; each unit of skip_count drops one more
// frame.
int GetStackTrace(void** result, int max_depth, int skip_count);

// The same, and sizes[i] receives the size of frame i (the distance to the
// next frame record, or 0 when unknown).
int GetStackFrames(void** result, int* sizes, int max_depth, int skip_count);

// From the signal context uc (as a signal handler receives it, may be
// null); when min_dropped_frames is not null it receives how many further
// frames the walk could still follow (at most 1000).
int GetStackTraceWithContext(void** result, int max_depth, int skip_count,
                             const void* uc, int* min_dropped_frames);
int GetStackFramesWithContext(void** result, int* sizes, int max_depth,
                              int skip_count, const void* uc,
                              int* min_dropped_frames);

namespace base {

// The shape of every unwinder: (pcs, sizes or null, max depth, skip count,
// signal context or null, dropped-frames output or null) -> frames stored.
// The skip count it receives already covers the entry point's own frame.
typedef int (*StackUnwinder)(void** pcs, int* sizes, int max_depth,
                             int skip_count, const void* uc,
                             int* min_dropped_frames);

// Installs a custom unwinder for the whole process; null restores the
// built-in one. Captures already running finish with the unwinder they
// loaded.
void SetStackUnwinder(StackUnwinder unwinder);

// The built-in unwinder, for custom unwinders that delegate: picks the
// frame-pointer walker variant by whether sizes and uc are null.
int DefaultStackUnwinder(void** pcs, int* sizes, int max_depth, int skip_count,
                         const void* uc, int* min_dropped_frames);

}  // namespace base

// Sets how many words of raw stack contents the failure signal handler
// prints after the stack trace (the flag failure_stack_content_words).
void SetStackContentsNumWordsInFailureHandlerForTesting(int words);

#endif  // BASE_STACKTRACE_H_
