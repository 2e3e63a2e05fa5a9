#include "base/failure_signal_handler.h"

#include "base/atomicops.h"
#include "base/sysinfo.h"

bool suppress_sigabort_trace = false;

namespace {

// Null until a failure is handled; then the address of a variable on the
// handling thread's stack that holds its kernel thread id. Never reset: a
// process handles one failure.
AtomicWord failed_tid_ptr = 0;

}  // namespace

bool InFailureSignalHandler() {
  const int* tid = reinterpret_cast<const int*>(base::subtle::Acquire_Load(&failed_tid_ptr));
  return tid != nullptr && *tid == GetTID();
}

bool IsFailureSignalHandlerRunning() {
  return base::subtle::Acquire_Load(&failed_tid_ptr) != 0;
}
