// Where a finished log line goes besides its send method's own target:
// stderr, by threshold, and (with log files) the log of its severity.
// LogMessage's send methods call these.
//
// Thread-safe; reads flags without locks.
#ifndef BASE_LOG_DESTINATION_H_
#define BASE_LOG_DESTINATION_H_

#include <stddef.h>

#include "base/log_severity.h"

namespace base_logging {

class LogDestination {
 public:
  // Copies the line to stderr. There are no log files yet, so every line
  // goes there, except INFO lines under the flag silent_init. Before flags
  // are parsed the first such line is preceded by a warning, once.
  static void MaybeLogToStderr(LogSeverity severity, const char* text, size_t length);
};

// True when lines go only to stderr: the flag logtostderr is set, or the
// flags have not been parsed yet.
bool OnlyLogToStderr();

// One fwrite of the bytes to stderr.
void WriteToStderr(const char* text, size_t length);

}  // namespace base_logging

#endif  // BASE_LOG_DESTINATION_H_
