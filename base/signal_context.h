// What a signal handler can read from the Linux x86-64 context (ucontext_t)
// it receives: the interrupted program counter and stack pointer, and a
// printout of the general registers through a writer callback.
//
//   void Handler(int sig, siginfo_t* info, void* context) {
//     DumpRegisterContext(context, DebugWriteToStderr, nullptr);
//   }
//
// Nothing here allocates or locks; DumpRegisterContext stays
// async-signal-safe as long as its writer is.
#ifndef BASE_SIGNAL_CONTEXT_H_
#define BASE_SIGNAL_CONTEXT_H_

#include <ucontext.h>

#include "base/debug_writers.h"

// The saved instruction pointer (RIP).
void* GetPC(const ucontext_t& context);
// RIP and RSP of the context that context points to; null for null.
void* GetPC(void* context);
void* GetSP(void* context);

// "--- CPU registers: ---\n", then " name=value" items (lower-case hex) on
// lines that start with a blank and stay below 80 characters. Nothing for
// a null context.
void DumpRegisterContext(void* context, DebugWriter writer, void* arg);

#endif  // BASE_SIGNAL_CONTEXT_H_
