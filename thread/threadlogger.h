// Threaded logging: the loggers of the low severities are replaced by
// wrappers that copy each message into one in-memory command buffer and
// return; a single thread named "Logger" hands the commands, in order, to
// the wrapped loggers. A thread that logs never waits for the disk, except
// when it asks for a flush.
//
//   threadlogger::EnableThreadedLogging(1);   // INFO and WARNING, at least
//
// Switched on at start-up by the flag threaded_logging through the module
// initialiser "threadlogger"; wrapping only grows, loggers are never
// unwrapped. Thread-safe.
#ifndef THREAD_THREADLOGGER_H_
#define THREAD_THREADLOGGER_H_

#include <time.h>

#include "base/integral_types.h"
#include "base/logger.h"
#include "base/macros.h"

namespace threadlogger {

// Requests threaded logging for every severity up to max(logbuflevel,
// severity), at most FATAL. Before the module initialiser has run, only
// the request is recorded (and the logging thread started).
void EnableThreadedLogging(int severity);

// The logger that queues for the logging thread.
class ThreadLogWrapper : public base::Logger {
 public:
  static constexpr int kMaxLogLength = 524288;  // longer messages are cut

  explicit ThreadLogWrapper(base::Logger* logger) : logger_(logger) {}
  ~ThreadLogWrapper() override;

  // Queues the message; with force_flush and an empty message, returns once
  // the logging thread has flushed the wrapped logger.
  void Write(bool force_flush, time_t timestamp, const char* message,
             int message_len) override;
  void Flush() override;
  uint32 LogSize() override;

 private:
  base::Logger* const logger_;

  DISALLOW_COPY_AND_ASSIGN(ThreadLogWrapper);
};

}  // namespace threadlogger

#endif  // THREAD_THREADLOGGER_H_
