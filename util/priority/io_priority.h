// Linux I/O scheduling priorities of a process or thread: a class (none,
// real-time, best-effort, idle) and a level 0 to 7 within it (0 highest).
//
//   util::SetThreadIOPriority(util::IOPRIO_CLASS_IDLE, 7);   // a background scanner
//
// Failures (out-of-range values, the use_io_priority flag off, no kernel
// support, a refused system call) give false and a log line; nothing is
// retried. Any thread.
#ifndef UTIL_PRIORITY_IO_PRIORITY_H_
#define UTIL_PRIORITY_IO_PRIORITY_H_

#include "base/commandlineflags_declare.h"

DECLARE_bool(use_io_priority);

namespace util {

// The kernel's I/O scheduling classes.
enum IOPriorityClass : int {
  IOPRIO_CLASS_NONE = 0,
  IOPRIO_CLASS_RT = 1,
  IOPRIO_CLASS_BE = 2,
  IOPRIO_CLASS_IDLE = 3,
};

// Whether I/O priorities can be used: the flag, then a probe of the
// kernel, made anew on every call.
bool IOPriorityEnabled();

// Sets the priority of a process or thread id.
bool SetIOPriority(int pid, IOPriorityClass io_class, int level);
bool SetThreadIOPriority(IOPriorityClass io_class, int level);
bool SetProcessIOPriority(IOPriorityClass io_class, int level);

// False when priorities are not enabled; otherwise fills the non-null
// outputs and returns true. pid must be this process or one of its threads
// (any other failure of the kernel call is a CHECK failure).
bool GetIOPriority(int pid, IOPriorityClass* io_class, int* level);

}  // namespace util

#endif  // UTIL_PRIORITY_IO_PRIORITY_H_
