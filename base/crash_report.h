// The texts of the crash report that the failure signal handler writes:
// the first line naming the signal, and the raw stack words around the
// interrupted stack pointer.
//
//   char line[250];
//   FormatSignalMessage(line, sizeof line, sig, info, true);
//   //  "*** SIGSEGV received by PID 12 (TID 12) ... stack trace: ***\n"
//
// Everything here writes into caller buffers or through a writer callback
// and allocates nothing: async-signal-safe with a safe writer.
#ifndef BASE_CRASH_REPORT_H_
#define BASE_CRASH_REPORT_H_

#include <signal.h>

#include "base/debug_writers.h"

// "SIGSEGV", "SIGILL", "SIGFPE", "SIGABRT", "SIGBUS", "SIGTERM", or
// "Signal <n>" for any other number, into buf.
void SigName(int sig, char* buf, int size);

// "*** <name><suffix> received by PID <pid> (TID <tid>)<from>; <trace>***\n"
// into buf. The suffix gives the fault address and a help reference for
// faults, or the sender for other signals (except SIGIO); none without
// info. <trace> is "stack trace: " when with_trace.
void FormatSignalMessage(char* buf, int size, int sig, const siginfo_t* info,
                         bool with_trace);

// "--- Stack contents: ---", the stack bounds, and rows of four words from
// 128 bytes below the interrupted stack pointer, for the flag
// failure_stack_content_words + 16 words, stopping at the stack's bounds.
// Warns about a misaligned stack and about a fault outside the stack.
// Nothing when the flag is not positive.
void DumpStackContents(void* context, int sig, const siginfo_t* info,
                       DebugWriter writer, void* arg);

#endif  // BASE_CRASH_REPORT_H_
