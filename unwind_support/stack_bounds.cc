#include "unwind_support/stack_bounds.h"

#include <pthread.h>
#include <sys/syscall.h>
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

// Where the C library's thread descriptor keeps the thread's stack block:
// the offsets (in words) of its start, its size and its guard size, which
// follow one another. Found once by Calibrate; -1 until then.
int descriptor_stack_word = -1;  // written once, before it is read (release / acquire)

// Compares a thread's descriptor with what the C library reports of the
// thread's stack, to learn where the descriptor keeps it. Runs on a thread
// the C library created (not the main thread, whose descriptor records no
// stack block).
void* CalibrateOnThisThread(void*) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* low = nullptr;
  size_t size = 0, guard = 0;
  const bool ok = pthread_attr_getstack(&attr, &low, &size) == 0 &&
                  pthread_attr_getguardsize(&attr, &guard) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return nullptr;
  const uintptr_t block = reinterpret_cast<uintptr_t>(low) - guard;
  const uintptr_t* words = reinterpret_cast<const uintptr_t*>(pthread_self());
  for (int i = 0; i < 256; i++) {
    if (words[i] == block && words[i + 1] == size + guard && words[i + 2] == guard) {
      __atomic_store_n(&descriptor_stack_word, i, __ATOMIC_RELEASE);
      break;
    }
  }
  return nullptr;
}

void Calibrate() {
  if (__atomic_load_n(&descriptor_stack_word, __ATOMIC_ACQUIRE) >= 0) return;
  if (syscall(SYS_gettid) != getpid()) {
    CalibrateOnThisThread(nullptr);
    return;
  }
  pthread_t probe;
  if (pthread_create(&probe, nullptr, &CalibrateOnThisThread, nullptr) == 0) {
    pthread_join(probe, nullptr);
  }
}

// The calling thread's bounds: (main-thread flag, low, high).
void ThreadBounds(uintptr_t* is_main, uintptr_t* low, uintptr_t* high) {
  const int word = __atomic_load_n(&descriptor_stack_word, __ATOMIC_ACQUIRE);
  const uintptr_t* self = reinterpret_cast<const uintptr_t*>(pthread_self());
  if (word >= 0 && self[word] != 0) {
    // A thread the C library created: its block, less the guard area.
    *is_main = 0;
    *low = self[word] + self[word + 2];
    *high = self[word] + self[word + 1] - 8;
    return;
  }
  const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (word < 0 && reinterpret_cast<uintptr_t>(self) > frame) {
    // Before calibration: a created thread keeps its descriptor at the top
    // of its stack block, just above the frames; the low end is unknown.
    *is_main = 0;
    *low = 0;
    *high = reinterpret_cast<uintptr_t>(self) - 8;
    return;
  }
  *is_main = 1;
  *low = static_cast<uintptr_t>(base::subtle::NoBarrier_Load(&main_stack_lo));
  *high = static_cast<uintptr_t>(base::subtle::NoBarrier_Load(&main_stack_hi)) - 8;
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
  Calibrate();
}

void libunwind_get_thread_stack_low_high(uintptr_t* low, uintptr_t* high) {
  uintptr_t is_main;
  ThreadBounds(&is_main, low, high);
}

void libunwind_get_thread_stack_limits(uintptr_t fields[3]) {
  ThreadBounds(&fields[0], &fields[1], &fields[2]);
}

}  // extern "C"
