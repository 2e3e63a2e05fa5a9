// The one exit path of the flag library.
//
// Every place where flag code ends the process (bad flags, help output,
// duplicate definitions, bad environment values) calls
// CommandLineFlagsExitInternal. A caller that must survive such an exit -
// the Java binding that parses flags for a JVM, or a test - installs an exit
// catcher first: the exit then only sets the catcher's bool and returns, and
// the flag code carries on after the point of exit.
#ifndef BASE_COMMANDLINEFLAGS_EXIT_H_
#define BASE_COMMANDLINEFLAGS_EXIT_H_

// exit(rc), or, with a catcher installed, *catcher = true and return.
void CommandLineFlagsExitInternal(int rc);

namespace base {
namespace FlagInternal {

// Installs catcher as the process-wide exit catcher; null removes it.
// Thread-safe, but one catcher serves the whole process.
void CatchExit(bool* catcher);

}  // namespace FlagInternal

namespace internal {

// Whether an exit catcher is installed.
bool ExitIsCaught();

}  // namespace internal
}  // namespace base

#endif  // BASE_COMMANDLINEFLAGS_EXIT_H_
