// The calling thread's stack as text, one line per frame, written through a
// writer callback (base/debug_writers.h):
//
//       @     0x55d4c0a1b2c3
//
// Allocates nothing and takes no lock of its own, so the failure path and
// signal handlers may use it with an async-signal-safe writer.
#ifndef BASE_STACK_DUMP_H_
#define BASE_STACK_DUMP_H_

#include "base/debug_writers.h"

// Writes up to 32 return addresses of the calling thread, skipping
// skip_count frames besides DumpStackTrace's own (with 0 the first line is
// in the caller), each as "    @ " and the address right-aligned in 18
// characters.
void DumpStackTrace(int skip_count, DebugWriter writer, void* arg);

#endif  // BASE_STACK_DUMP_H_
