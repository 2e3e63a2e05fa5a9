#include "thread/thread_options.h"

#include "base/atomicops.h"
#include "base/commandlineflags.h"
#include "base/logging.h"

DEFINE_int32(stack_offset, 0, "Thread stack offset (bytes). '0' turns it off.");
DEFINE_int32(max_stack_offset, 266240, "Thread stack maximum offset (bytes).");
DEFINE_int32(default_thread_stack_size, 0,
             "Set the size of the stack for any thread that doesn't explictly "
             "specify a stack size using SetStackSize()");
DEFINE_int32(default_thread_stack_guard, 0,
             "Bytes to use for the stack guard.  If you suspect stack overflow, "
             "you may catch the problem earlier by setting a large value, such "
             "as 1048576.  Defaults to zero, which uses 1MByte in 64-bit "
             "binaries and 16kBytes in 32-bit binaries).  NOTE: If you are "
             "debugging a stack overflow problem you should also set "
             "--use_alternate_stack_for_signal_handlers=true so your SEGV "
             "handler will have a valid place to run.");

namespace thread {
namespace {

// Plain words, read and written without barriers.
uint64_t default_stack_size = 0;
Atomic32 thread_num = 0;  // atomic increments only

uint64_t ReduceOffset(uint64_t offset) {
  if (FLAGS_max_stack_offset > 0) {
    offset %= static_cast<uint64_t>(static_cast<int64_t>(FLAGS_max_stack_offset));
  }
  return offset;
}

}  // namespace

Options::Options()
    : stack_size_(FLAGS_default_thread_stack_size != 0
                      ? static_cast<uint64_t>(
                            static_cast<int64_t>(FLAGS_default_thread_stack_size))
                      : DefaultStackSize()),
      guard_size_(static_cast<uint64_t>(
          static_cast<int64_t>(FLAGS_default_thread_stack_guard))),
      stack_offset_(0) {
  if (FLAGS_stack_offset > 0) {
    const int32_t n = base::subtle::NoBarrier_AtomicIncrement(&thread_num, 1);
    // Signed 32-bit product, wrapping, then sign-extended.
    const int32_t product = static_cast<int32_t>(
        static_cast<uint32_t>(n) * static_cast<uint32_t>(FLAGS_stack_offset));
    stack_offset_ = ReduceOffset(static_cast<uint64_t>(static_cast<int64_t>(product)));
  }
}

Options& Options::set_stack_offset(unsigned long offset) {
  stack_offset_ = ReduceOffset(offset);
  return *this;
}

void SetDefaultStackSize(unsigned long size) {
  if (size != 0 && size < kMinStackSize) {
    LOG(ERROR) << "Attempt to call thread::SetDefaultStackSize()"
               << " with stack size " << size << " which is less than "
               << "PTHREAD_STACK_MIN (= " << kMinStackSize
               << "). Rounded up to PTHREAD_STACK_MIN.";
    size = kMinStackSize;
  }
  default_stack_size = size;
}

unsigned long DefaultStackSize() { return default_stack_size; }

}  // namespace thread
