// The thread-lister callback behind the core-dump entry points: gathers the
// registers of every stopped thread and the process records, then writes
// the core (or hands back a descriptor that yields it).
//
// Runs in the lister task with every thread stopped; allocates nothing from
// the heap and makes its system calls directly. Internal to base/coredump.
#ifndef BASE_ELFCORE_DUMP_H_
#define BASE_ELFCORE_DUMP_H_

#include <stdarg.h>
#include <stdint.h>

// What an entry point captures of itself: the 27 register words of a
// thread's general registers, errno and the thread id.
struct CoreDumpFrame {
  uint64_t regs[27];
  int errno_value;
  int tid;
};

// The callback of ListAllProcessThreadsConserveStack; frame is a
// CoreDumpFrame and ap holds (const CoreDumpParameters*, const char* file
// name or null, int descriptor or -1, const char* search path). The core
// writes' result (0), the readable descriptor, or -1 with errno.
int InternalGetCoreDump(void* frame, int num_threads, int* pids, va_list ap);

#endif  // BASE_ELFCORE_DUMP_H_
