#include "corevane/api/base/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>

#include "corevane/api/base/inlined_syscall.h"

namespace corevane {
namespace api {
namespace base {
namespace {

// Wait-bitset on a private word, deadline on the real-time clock (393).
const int kWaitBitsetPrivateRealtime =
    FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME;

long AsLong(const void* p) { return reinterpret_cast<long>(p); }

}  // namespace

int Futex::Wait(int* word, int value) {
  return WaitAbsoluteTimeout(word, value, nullptr);
}

int Futex::WaitAbsoluteTimeout(int* word, int value, const timespec* deadline) {
  return WaitBitsetAbsoluteTimeout(word, value, -1, deadline);
}

int Futex::WaitBitsetAbsoluteTimeout(int* word, int value, int bits,
                                     const timespec* deadline) {
  return static_cast<int>(InlinedSyscall6(SYS_futex, AsLong(word),
                                          kWaitBitsetPrivateRealtime, value,
                                          AsLong(deadline), 0, bits));
}

int Futex::WaitRelativeTimeout(int* word, int value, const timespec* timeout) {
  return static_cast<int>(InlinedSyscall4(SYS_futex, AsLong(word),
                                          FUTEX_WAIT_PRIVATE, value,
                                          AsLong(timeout)));
}

int Futex::Wake(int* word, int count) {
  return static_cast<int>(
      InlinedSyscall3(SYS_futex, AsLong(word), FUTEX_WAKE_PRIVATE, count));
}

int Futex::WaitUntil(int* word, int value, KernelTimeout t) {
  if (!t.has_timeout()) return Wait(word, value);
  const timespec deadline = t.MakeAbsTimespec();
  return WaitAbsoluteTimeout(word, value, &deadline);
}

}  // namespace base
}  // namespace api
}  // namespace corevane
