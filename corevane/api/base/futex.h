// Futex: raw futex system calls on process-private 32-bit words, the one
// way the lock code sleeps in the kernel. Each returns the kernel's result
// unchanged: 0, or minus the error number (-EAGAIN when the word did not
// hold the value, -EINTR, -ETIMEDOUT). Nothing retries, nothing touches
// errno, nothing allocates; callable from any thread.
#ifndef COREVANE_API_BASE_FUTEX_H_
#define COREVANE_API_BASE_FUTEX_H_

#include <time.h>

#include "corevane/api/base/kernel_timeout.h"

namespace corevane {
namespace api {
namespace base {

class Futex {
 public:
  // Sleeps while *word holds value, without a deadline.
  static int Wait(int* word, int value);
  // Sleeps while *word holds value, until an absolute wall-clock deadline
  // (null for none).
  static int WaitAbsoluteTimeout(int* word, int value,
                                 const timespec* deadline);
  // The same, woken only by wakes whose bits intersect bits.
  static int WaitBitsetAbsoluteTimeout(int* word, int value, int bits,
                                       const timespec* deadline);
  // Sleeps while *word holds value, at most timeout long (null for ever).
  static int WaitRelativeTimeout(int* word, int value,
                                 const timespec* timeout);
  // Wakes up to count sleepers; returns how many woke.
  static int Wake(int* word, int count);
  // Wait or WaitAbsoluteTimeout, as t has a deadline or not.
  static int WaitUntil(int* word, int value, KernelTimeout t);
  // Futexes exist on every kernel this system runs on.
  static bool Available() { return true; }
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_FUTEX_H_
