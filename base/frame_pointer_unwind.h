// The built-in stack walker: follows the chain of saved frame pointers of
// the calling thread (the whole tree is built with frame pointers). A frame
// record is two words at the frame-pointer address: the caller's saved
// frame pointer and the return address into the caller.
//
// Four variants: with or without frame sizes, with or without a signal
// context. The variants that report sizes take the relaxed step (any
// readable, aligned, different record: a walk may pass from an alternate
// signal stack to the thread's stack); the others the strict step (the
// next record must lie above the current one, at most 100000 bytes away,
// 8-byte aligned and, while the walk is on the thread's stack, inside it).
//
// Called through the stack-trace entry points (base/stacktrace.h), which
// add 1 to the skip count for their own frame. No lock, no allocation:
// usable in signal handlers and allocation hooks.
#ifndef BASE_FRAME_POINTER_UNWIND_H_
#define BASE_FRAME_POINTER_UNWIND_H_

// Stores up to max_depth return addresses (and, with IS_STACK_FRAMES, frame
// sizes: the distance to the next record, 0 when it is not higher) after
// dropping skip_count frames, starting at the walker's own frame; with
// min_dropped_frames, counts up to 1000 further frames into it. Returns the
// number of addresses stored. uc, the signal context, is passed to the step
// function.
//
// The walker reads other functions' frame records, which the address
// sanitizer would report; the attribute must be on this declaration, as
// the compiler drops one that first appears on the definition after the
// extern template declarations below.
template <bool IS_STACK_FRAMES, bool IS_WITH_CONTEXT>
__attribute__((no_sanitize("address"))) int UnwindImpl(
    void** result, int* sizes, int max_depth, int skip_count, const void* uc,
    int* min_dropped_frames);

// The step from one frame record to the next; null when the saved frame
// pointer cannot be trusted.
template <bool STRICT_UNWINDING, bool WITH_CONTEXT>
__attribute__((no_sanitize("address"))) void** NextStackFrame(void** old_sp, const void* uc);

extern template int UnwindImpl<false, false>(void**, int*, int, int, const void*, int*);
extern template int UnwindImpl<false, true>(void**, int*, int, int, const void*, int*);
extern template int UnwindImpl<true, false>(void**, int*, int, int, const void*, int*);
extern template int UnwindImpl<true, true>(void**, int*, int, int, const void*, int*);
extern template void** NextStackFrame<true, false>(void**, const void*);
extern template void** NextStackFrame<true, true>(void**, const void*);
extern template void** NextStackFrame<false, false>(void**, const void*);
extern template void** NextStackFrame<false, true>(void**, const void*);

#endif  // BASE_FRAME_POINTER_UNWIND_H_
