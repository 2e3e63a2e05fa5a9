// Once-initialisation: runs a function exactly once per control word,
// however many threads ask at the same time, and returns to every caller
// only after that function has returned. A control word with static storage
// needs no constructor (zero is the idle state), so this works before,
// during and after static initialisation. Waiters sleep on the word itself;
// no mutex is involved.
//
//   static TavrelOnceType once = TAVREL_ONCE_INIT;
//   TavrelOnceInit(&once, &InitTables);
//
// Once complete, a call costs one load and one comparison. The function must
// not wait, directly or indirectly, on its own control word: that call would
// wait for itself forever. Control words on the heap or the stack, whose
// storage is not zero-filled, use TavrelOnceDynamic.
#ifndef BASE_ONCE_H_
#define BASE_ONCE_H_

#include "base/atomicops.h"
#include "base/macros.h"
#include "base/scheduling/scheduling_mode.h"

// The control word. Any value but the four below is a corrupt word.
struct TavrelOnceType {
  Atomic32 state;
};

#define TAVREL_ONCE_INIT \
  { 0 }

enum {
  kOnceIdle = 0,                  // nobody has started the function
  kOnceInProgress = 0x65C2937B,   // one thread runs it, no waiter announced
  kOnceHasWaiters = 0x05A308D2,   // one thread runs it, waiters may sleep
  kOnceComplete = 0x3F2D8AB0,     // it has returned; final
};

// The slow path: runs func when it is non-null, else func_with_arg(arg).
// In mode kSchedKernelOnly the caller's cooperative rescheduling stays
// disabled for the whole call.
void TavrelOnceInternalInit(Atomic32* control, void (*func)(),
                            void (*func_with_arg)(void*), void* arg,
                            base::scheduling::SchedulingMode mode);
void TavrelOnceInternalInitSchedCoopAndKernel(Atomic32* control,
                                              void (*func)());

inline void TavrelOnceInit(TavrelOnceType* once, void (*func)()) {
  if (PREDICT_FALSE(Acquire_Load(&once->state) != kOnceComplete)) {
    TavrelOnceInternalInitSchedCoopAndKernel(&once->state, func);
  }
}

inline void TavrelOnceInitLowLevel(TavrelOnceType* once, void (*func)(),
                                   base::scheduling::SchedulingMode mode) {
  if (PREDICT_FALSE(Acquire_Load(&once->state) != kOnceComplete)) {
    TavrelOnceInternalInit(&once->state, func, nullptr, nullptr, mode);
  }
}

// Runs func(arg) once.
template <typename T>
inline void TavrelOnceInitArg(TavrelOnceType* once, void (*func)(T*), T* arg) {
  if (PREDICT_FALSE(Acquire_Load(&once->state) != kOnceComplete)) {
    struct Functor {
      T* arg;
      void (*func)(T*);
      static void Run(void* self) {
        Functor* f = static_cast<Functor*>(self);
        f->func(f->arg);
      }
    } functor = {arg, func};
    TavrelOnceInternalInit(&once->state, nullptr, &Functor::Run, &functor,
                           base::scheduling::kSchedCoopAndKernel);
  }
}

// A control word for objects on the heap or the stack: the constructor
// makes it idle whatever the memory held before.
class TavrelOnceDynamic {
 public:
  TavrelOnceDynamic() { state_.state = kOnceIdle; }
  TavrelOnceDynamic(const TavrelOnceDynamic&) = delete;
  TavrelOnceDynamic& operator=(const TavrelOnceDynamic&) = delete;

  template <typename T>
  void Init(void (*func)(T*), T* arg) {
    TavrelOnceInitArg(&state_, func, arg);
  }

 private:
  TavrelOnceType state_;
};

#endif  // BASE_ONCE_H_
