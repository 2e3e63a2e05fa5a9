// Starting a debugger on this process and telling whether one is attached.
// The command comes from the flag debugger_command or, for the failure
// handler only, from the environment variable TAVREL_DEBUG_ON_FAILURE; it
// runs in the user's shell in a forked child, with the tokens %p (process
// id), %f (/proc/<pid>/exe), %w (invoker name) and %% expanded.
//
//   InvokeDebugger("InitTavrel");    // after flag parsing
//
// Unless the command contains "INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0", the
// caller waits (stopping itself when standard input is not a terminal)
// until the debugger attaches or the command ends. Not async-signal-safe
// beyond what fork and exec are.
#ifndef BASE_DEBUGGER_H_
#define BASE_DEBUGGER_H_

// The invoker name of the failure signal handler, compared by identity.
extern const char kFailureSignalHandlerName[];

// True when /proc/self/status names a tracer.
bool IsDebuggerAttached();

extern "C" {
// Runs debugger_command when set; otherwise, for kFailureSignalHandlerName
// only, TAVREL_DEBUG_ON_FAILURE followed by "%f %p". A null name is a
// CHECK failure.
void InvokeDebugger(const char* invoker_name);
}

// Runs command with its tokens expanded and waits as described above.
void InvokeDebuggerWithCommand(const char* invoker_name, const char* command);

#endif  // BASE_DEBUGGER_H_
