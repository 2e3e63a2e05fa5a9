// Running a command line through the shell with logging: the command, its
// output and its exit status go to the verbose log at a chosen level, and
// the output can also be collected.
//
//   std::string out;
//   int status = GetStatusOutput("uname -r", &out);
//   if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ...
//
// The command runs in a subshell with /dev/null as stdin and stderr joined
// to stdout. A failing command is reported only through its status; a pipe
// that cannot be opened is fatal. Thread-safe.
#ifndef BASE_LOGGED_SYSTEM_H_
#define BASE_LOGGED_SYSTEM_H_

#include <string>

// Runs command and returns the wait status pclose gives (not just the exit
// code: exit code 3 is 768). Each line of output is logged at vlog_level and
// appended to *output when output is not null (it is not cleared first).
int LoggedSystemWithOptionalOutput(const char* command, int vlog_level,
                                   std::string* output);

// The same without collecting the output.
int LoggedSystem(const char* command, int vlog_level);

// The same at verbose level 3, collecting the output.
int GetStatusOutput(const char* command, std::string* output);

#endif  // BASE_LOGGED_SYSTEM_H_
