// The profiling tick source: one interval timer of the process (CPU time,
// or wall-clock time when CPUPROFILE_REALTIME is set) whose signal is
// delivered, in signal context, to every registered callback.
//
//   ProfileHandlerToken* t = ProfileHandlerRegisterCallback(&OnTick, arg);
//   ...
//   ProfileHandlerUnregisterCallback(t);
//
// The tick frequency comes from CPUPROFILE_FREQUENCY (or FREQUENCY) at first
// use: 1 to 4000 ticks per second, 100 for anything else. The handler is
// installed only while a callback is registered; a signal already taken by
// another handler at first use disables the whole facility. All functions
// are thread-safe; none may be called from a signal handler. Callbacks run
// in signal context and must be async-signal-safe.
#ifndef BASE_PROFILE_HANDLER_H_
#define BASE_PROFILE_HANDLER_H_

#include <signal.h>
#include <stdint.h>

extern "C" {

// Called on every tick with (signal, info, user context, argument).
typedef void (*ProfileHandlerCallback)(int sig, siginfo_t* sig_info,
                                       void* ucontext, void* callback_arg);

// A registered callback; a handle owned by the handler.
struct ProfileHandlerToken {
  ProfileHandlerCallback callback;
  void* callback_arg;
};

// What ProfileHandlerGetState reports.
struct ProfileHandlerState {
  int32_t frequency;       // ticks per second
  int32_t callback_count;
  int64_t interrupts;      // ticks delivered so far
  bool allowed;            // false: the timer and signal are never used
};

// Registers the calling thread with the timer (a per-thread timer on
// kernels that keep one per thread).
void ProfileHandlerRegisterThread();

ProfileHandlerToken* ProfileHandlerRegisterCallback(
    ProfileHandlerCallback callback, void* callback_arg);

// Fatal for a token that is not registered.
void ProfileHandlerUnregisterCallback(ProfileHandlerToken* token);

// Drops every callback and forgets which threads registered.
void ProfileHandlerReset();

void ProfileHandlerGetState(ProfileHandlerState* state);

}  // extern "C"

#endif  // BASE_PROFILE_HANDLER_H_
