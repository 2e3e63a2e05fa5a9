// Stack bounds of the calling thread, for stack walkers that must never
// follow a frame pointer off the stack. Callable from any thread, in signal
// handlers and inside the allocator: no lock, no allocation, no system call
// after start-up. The names are unmangled so that an unwinder library can
// call them.
//
// A thread the C library created has its stack block recorded in its
// thread descriptor; start-up learns once where the descriptor keeps it
// (comparing a thread's descriptor with what the C library reports of that
// thread), after which the bounds are plain loads from the descriptor.
#ifndef UNWIND_SUPPORT_STACK_BOUNDS_H_
#define UNWIND_SUPPORT_STACK_BOUNDS_H_

#include <stdint.h>

extern "C" {

// Computes the main thread's stack range from the auxiliary vector, the
// environment and the stack size limit, and narrows the recorded range to
// it; the first call also learns where thread descriptors keep their
// stack block (on the calling thread, or on a short-lived probe thread when
// called on the main thread). Start-up calls it first; calling it again is
// harmless.
void libunwind_init_main_stack_limits();

// The calling thread's lowest usable stack address (above the guard area
// of a created thread) and the highest address at which a frame record may
// start (the top less 8 bytes). Before libunwind_init_main_stack_limits the
// main thread's range is the whole address space.
void libunwind_get_thread_stack_low_high(uintptr_t* low, uintptr_t* high);

// The same for an unwinder cursor's three stack-bound words: 1 for the main
// thread (else 0), low, high.
void libunwind_get_thread_stack_limits(uintptr_t fields[3]);

}  // extern "C"

#endif  // UNWIND_SUPPORT_STACK_BOUNDS_H_
