#include "unwind_support/stack_bounds.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "base/atomicops.h"

extern char** environ;

namespace {

// The main thread's stack range; only ever narrowed.
AtomicWord main_stack_lo = 0;
AtomicWord main_stack_hi = static_cast<AtomicWord>(~uintptr_t{0});

// Moves *word toward value: up (raise) or down, never the other way.
void Narrow(AtomicWord* word, uintptr_t value, bool raise) {
  for (;;) {
    const AtomicWord old = base::subtle::NoBarrier_Load(word);
    const uintptr_t current = static_cast<uintptr_t>(old);
    if (raise ? current >= value : current <= value) return;
    if (base::subtle::NoBarrier_CompareAndSwap(word, old, static_cast<AtomicWord>(value)) ==
        old) {
      return;
    }
  }
}

}  // namespace

extern "C" {

void libunwind_init_main_stack_limits() {
  // The kernel puts the program name, the platform string, the random
  // bytes and the environment strings at the very top of the main stack.
  uintptr_t top = 0;
  if (const char* execfn = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) {
    top = reinterpret_cast<uintptr_t>(execfn) + strlen(execfn);
  }
  const uintptr_t platform = getauxval(AT_PLATFORM);
  const uintptr_t random = getauxval(AT_RANDOM);
  if (platform > top) top = platform;
  if (random > top) top = random;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(*e);
    if (p > top) top = p;
  }
  const uintptr_t page = static_cast<uintptr_t>(getpagesize());
  top = (top + page - 1) & ~(page - 1);

  uintptr_t bottom = 0;
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < top) {
    bottom = top - limit.rlim_cur;
  }
  Narrow(&main_stack_lo, bottom, true);
  Narrow(&main_stack_hi, top, false);
}

void libunwind_get_thread_stack_low_high(uintptr_t* low, uintptr_t* high) {
  // A thread the C library created keeps its descriptor at the top of its
  // stack block, just above the frames; the main thread's descriptor lives
  // elsewhere, below its stack. Where the descriptor lies above the calling
  // frame it bounds the stack from above. The low end of a created thread's
  // block is not known here; walkers only climb, so it is left at 0.
  const uintptr_t self = reinterpret_cast<uintptr_t>(pthread_self());
  const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (self > frame) {
    *low = 0;
    *high = self - 8;
    return;
  }
  *low = static_cast<uintptr_t>(base::subtle::NoBarrier_Load(&main_stack_lo));
  *high = static_cast<uintptr_t>(base::subtle::NoBarrier_Load(&main_stack_hi)) - 8;
}

}  // extern "C"
