// The failure signal handler: on SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS
// or SIGTERM it writes the crash report (standard error first, then the
// log files), runs the registered failure callbacks, leaves a core to the
// user-space writer or the kernel, and lets the process die by the same
// signal. Start-up installs it once:
//
//   SaveCoreLimit();
//   InstallSignalHandlers();
//
// Which handlers are installed is decided by the switch of
// base/signal_handler_switch.h. Only the first failing thread writes
// a report; the state below is read from signal handlers and is lock-free.
// Where a handler was installed before (a JVM's), the faults the kernel
// raises in code outside every loaded object (generated code), or in that
// handler's object when it is not ours, are handed to it untouched: its
// host raises them on purpose.
#ifndef BASE_FAILURE_SIGNAL_HANDLER_H_
#define BASE_FAILURE_SIGNAL_HANDLER_H_

// Set right before abort() by code that has already printed a stack trace,
// so that the handler of the resulting SIGABRT does not print a second one.
extern bool suppress_sigabort_trace;

// Writes the stacks of the threads into the report; the default writes
// the address map as one WARNING (unless skip_address_map). The thread
// library installs its all-threads dumper here.
extern void (*thread_stack_dumper)(void* context);
void DefaultStackDumper(void* context);

// Ignores SIGHUP and SIGPIPE unless their groups are switched off, sets up
// the alternate signal stack when wanted, and installs the failure handler
// (or the looping one, with infinite_loop_on_signal) for every failure
// signal that the switch allows. A failing sigaction is fatal.
void InstallSignalHandlers();

// Whether a failure is being handled, by the calling thread, or by any.
bool InFailureSignalHandler();
bool IsFailureSignalHandlerRunning();

#endif  // BASE_FAILURE_SIGNAL_HANDLER_H_
