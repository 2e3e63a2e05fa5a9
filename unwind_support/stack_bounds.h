// Stack bounds of the calling thread, for stack walkers that must never
// follow a frame pointer off the stack. Callable from any thread, in signal
// handlers and inside the allocator: no lock, no allocation, no system call
// after start-up. The names are unmangled so that an unwinder library can
// call them.
#ifndef UNWIND_SUPPORT_STACK_BOUNDS_H_
#define UNWIND_SUPPORT_STACK_BOUNDS_H_

#include <stdint.h>

extern "C" {

// Computes the main thread's stack range from the auxiliary vector, the
// environment and the stack size limit, and narrows the recorded range to
// it. Start-up calls it first; calling it again is harmless.
void libunwind_init_main_stack_limits();

// The calling thread's lowest usable stack address and the highest address
// at which a frame record may start (the top less 8 bytes). Before
// libunwind_init_main_stack_limits the main thread's range is the whole
// address space.
void libunwind_get_thread_stack_low_high(uintptr_t* low, uintptr_t* high);

}  // extern "C"

#endif  // UNWIND_SUPPORT_STACK_BOUNDS_H_
