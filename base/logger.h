// Pluggable loggers: the writer of one severity's log output. Every write
// and flush that the destination of a severity makes goes to the logger
// installed for it, so a logger can, for example, move file output off the
// calling thread.
#ifndef BASE_LOGGER_H_
#define BASE_LOGGER_H_

#include <time.h>

#include "base/integral_types.h"
#include "base/log_severity.h"

namespace base {

class Logger {
 public:
  virtual ~Logger();

  // Writes a whole line (prefix and newline included). A zero timestamp
  // with an empty message is a request to flush.
  virtual void Write(bool force_flush, time_t timestamp, const char* message,
                     int message_length) = 0;

  virtual void Flush() = 0;

  // Bytes in the current output.
  virtual uint32 LogSize() = 0;
};

// The logger installed for severity; by default the severity's log file.
Logger* GetLogger(LogSeverity severity);

// Installs logger for severity (the caller owns it, and the previous one,
// which is neither flushed nor deleted). Writes already running finish on
// the previous logger.
void SetLogger(LogSeverity severity, Logger* logger);

}  // namespace base

// Flushes the loggers of min_severity and above.
void FlushLogFiles(LogSeverity min_severity);

#endif  // BASE_LOGGER_H_
