// The switch consulted before any signal handler of the system is
// installed, and the alternate signal stack setting that new threads ask
// for. Groups are "failure", "profiling", "rtselectserver", "stackdump",
// "hup" and "pipe".
//
//   if (ShouldInstallDefaultSignalHandler("stackdump", SIGPWR)) InstallIt();
//
// Reads the flags install_signal_handlers, install_named_signal_handlers
// and use_alternate_stack_for_signal_handlers; any thread.
#ifndef BASE_SIGNAL_HANDLER_SWITCH_H_
#define BASE_SIGNAL_HANDLER_SWITCH_H_

#include <string>

#include "base/commandlineflags_declare.h"

DECLARE_bool(install_signal_handlers);
DECLARE_string(install_named_signal_handlers);
DECLARE_bool(use_alternate_stack_for_signal_handlers);

// Starts true for "hup" and "pipe", false otherwise; then, for those two
// groups or when install_signal_handlers is set, each comma-separated item
// of install_named_signal_handlers equal to the group or to the decimal
// signo sets it (to false when the item starts with '-'); the last
// matching item wins.
bool ShouldInstallDefaultSignalHandler(const std::string& group, int signo);

// Whether each thread runs its signal handlers on a stack of its own.
bool UseAlternateSignalHandlerStack();
// Bytes of that stack: the larger of the C library's signal-stack size
// for this processor and 16384, rounded up to a page.
int GetRequiredAlternateSignalStackSize();

#endif  // BASE_SIGNAL_HANDLER_SWITCH_H_
