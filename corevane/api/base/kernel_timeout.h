// KernelTimeout: a deadline in the form the kernel's waits take, nanoseconds
// since the Unix epoch on the wall clock, or none. 0 means never; every real
// deadline is at least 1, so a time before 1970 is a deadline already
// passed rather than none.
//
//   KernelTimeout t(base::TimeFromTimeval(now) + timeout);
//   Futex::WaitUntil(&word, 0, t);
//
// A plain value; safe to copy between threads.
#ifndef COREVANE_API_BASE_KERNEL_TIMEOUT_H_
#define COREVANE_API_BASE_KERNEL_TIMEOUT_H_

#include <time.h>

#include <cstdint>

#include "base/raw_logging.h"
#include "base/time/time.h"

namespace corevane {
namespace api {
namespace base {

class KernelTimeout {
 public:
  // No deadline.
  KernelTimeout() : ns_(0) {}
  explicit KernelTimeout(::base::Time t) : ns_(MakeNs(t)) {}
  static KernelTimeout Never() { return KernelTimeout(); }

  bool has_timeout() const { return ns_ != 0; }

  // The deadline in Unix nanoseconds, 0 for never: the form the kernel
  // takes for absolute deadlines.
  int64_t RawNanoseconds() const { return ns_; }

  // The deadline as an absolute timespec; a negative deadline becomes 0.
  // Fatal for a timeout without a deadline.
  timespec MakeAbsTimespec() const {
    if (ns_ == 0) {
      RAW_LOG(FATAL,
              "Tried to create a timespec from a non-timeout; never do this.");
    }
    const int64_t ns = ns_ < 0 ? 0 : ns_;
    timespec ts;
    ts.tv_sec = ns / 1000000000;
    ts.tv_nsec = ns % 1000000000;
    return ts;
  }

 private:
  static int64_t MakeNs(::base::Time t);

  int64_t ns_;  // Unix nanoseconds, or 0 for never
};

// The time left until deadline_ns (Unix nanoseconds, 0 meaning never),
// zero when passed, written to *out; returns out, or null for never.
timespec* MakeRelative(int64_t deadline_ns, timespec* out);

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_KERNEL_TIMEOUT_H_
