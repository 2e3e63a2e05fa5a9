// State shared between the fatal-log path, the stack dumps and the failure
// signal handler.
#ifndef BASE_FAILURE_SIGNAL_HANDLER_H_
#define BASE_FAILURE_SIGNAL_HANDLER_H_

// Set right before abort() by code that has already printed a stack trace,
// so that the handler of the resulting SIGABRT does not print a second one.
extern bool suppress_sigabort_trace;

// Whether a failure is being handled, by the calling thread, or by any.
bool InFailureSignalHandler();
bool IsFailureSignalHandlerRunning();

#endif  // BASE_FAILURE_SIGNAL_HANDLER_H_
