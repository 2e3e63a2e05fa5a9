// Log statements that log only some of their occurrences:
//
//   LOG_EVERY_N(INFO, 100) << "processed " << Legacy_Counter << " items";
//   LOG_FIRST_N(WARNING, 5) << "odd input";
//   LOG_EVERY_POW_2(ERROR) << "retry " << Legacy_Counter;   // 1, 2, 4, 8, ...
//   LOG_EVERY_N_SEC(INFO, 1.5) << "still waiting";
//
// Each statement owns one static state object. Its counter is updated
// without atomic read-modify-write: under contention a statement may log a
// few times more or fewer than its rule says, but never blocks. The
// occurrence count is printed by inserting base_logging::Legacy_Counter.
#ifndef BASE_RATE_LIMITED_LOGGING_H_
#define BASE_RATE_LIMITED_LOGGING_H_

#include "base/atomicops.h"
#include "base/integral_types.h"
#include "base/logging.h"

namespace base {
namespace internal {

// Stores *counter + 1 and returns the value read; not atomic as a whole.
inline int LossyIncrement(int* counter) {
  const int value = base::subtle::NoBarrier_Load(counter);
  base::subtle::NoBarrier_Store(counter, value + 1);
  return value;
}

// The 1st, (n+1)-th, (2n+1)-th ... occurrences; none when n is 0.
struct LogEveryNState {
  bool ShouldLog(int n) { return n != 0 && LossyIncrement(&counter) % n == 0; }
  int counter = 0;
};

// The first n occurrences; the counter stops at n.
struct LogFirstNState {
  bool ShouldLog(int n) {
    if (base::subtle::NoBarrier_Load(&counter) >= n) return false;
    LossyIncrement(&counter);
    return true;
  }
  int counter = 0;
};

// Occurrences 1, 2, 4, 8, ...
struct LogEveryPow2State {
  bool ShouldLog(int) {
    const int k = LossyIncrement(&counter) + 1;
    return (k & (k - 1)) == 0;
  }
  int counter = 0;
};

// The first occurrence, then the first one more than seconds after the
// last one logged.
struct LogEveryNSecState {
  bool ShouldLog(double seconds);
  int counter = 0;
  int64 next_log_time = 0;  // microseconds since the Unix epoch
};

}  // namespace internal
}  // namespace base

// The statement logs when state.ShouldLog(arg) says so, with the
// occurrence count as the message's counter. The loop body runs at most
// once; each expansion has its own static state.
#define QUARROW_RATE_LIMITED_LOG(severity, State, arg)                               \
  for (::base::internal::State* quarrow_rate_state =                                 \
           []() -> ::base::internal::State* {                                        \
             static ::base::internal::State state;                                   \
             return &state;                                                          \
           }();                                                                      \
       quarrow_rate_state != nullptr && quarrow_rate_state->ShouldLog(arg);           \
       quarrow_rate_state = nullptr)                                                 \
  QUARROW_LOG_MESSAGE_##severity.SetCounter(quarrow_rate_state->counter).stream()

#define LOG_EVERY_N(severity, n) QUARROW_RATE_LIMITED_LOG(severity, LogEveryNState, n)
#define LOG_FIRST_N(severity, n) QUARROW_RATE_LIMITED_LOG(severity, LogFirstNState, n)
#define LOG_EVERY_POW_2(severity) QUARROW_RATE_LIMITED_LOG(severity, LogEveryPow2State, 0)
#define LOG_EVERY_N_SEC(severity, seconds) \
  QUARROW_RATE_LIMITED_LOG(severity, LogEveryNSecState, seconds)

#endif  // BASE_RATE_LIMITED_LOGGING_H_
