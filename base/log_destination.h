// Where a finished log line goes: the logger of its severity and of every
// lower one (base/logger.h; by default the severity's log file,
// base/log_file_object.h), stderr by threshold, and the registered log
// sinks (base/log_sink.h). LogMessage's send methods call these; the rest
// of the system uses the free functions of base/logger.h, base/log_sink.h
// and FlushLogFiles.
//
// Thread-safe. Destinations are created on first use and never destroyed;
// their logger pointers are swapped without locks. The sink list is
// guarded by a reader/writer lock held for reading while lines are
// delivered; all calls of LogSink::Send are serialised by one more lock.
#ifndef BASE_LOG_DESTINATION_H_
#define BASE_LOG_DESTINATION_H_

#include <stddef.h>
#include <time.h>

#include <string>
#include <vector>

#include "base/atomicops.h"
#include "base/log_file_object.h"
#include "base/log_severity.h"
#include "base/log_sink.h"
#include "base/logger.h"
#include "base/mutex.h"

namespace base_logging {

class LogDestination {
 public:
  // The destination of severity (0 to 3), created on first use.
  static LogDestination* log_destination(LogSeverity severity);
  // The destination of severity when it exists, else null.
  static LogDestination* existing_destination(LogSeverity severity);

  // Writes the whole line to the logger of severity and of every lower
  // severity, flushing at once above the flag logbuflevel. Nothing while
  // lines go only to stderr.
  static void MaybeLogToAllLogfiles(LogSeverity severity, time_t timestamp,
                                    const char* text, size_t length);

  // Copies the line to stderr when severity reaches the flag
  // stderrthreshold, with alsologtostderr, or while lines go only to
  // stderr; never INFO lines under the flag silent_init.
  static void MaybeLogToStderr(LogSeverity severity, const char* text,
                               size_t length);

  // Mails the whole line to the flag alsologtoemail when severity reaches
  // the flag logemaillevel (never while lines go only to stderr).
  static void MaybeLogToEmail(LogSeverity severity, const char* text, size_t length);

  // Write(true, 0, text, length) on the logger of every severity whose
  // destination exists: with an empty text, a forced flush.
  static void WriteToExistingLoggers(const char* text, int length);

  // Flush() on the loggers of min_severity and above.
  static void FlushLogFiles(int min_severity);
  // Flushes the file objects of min_severity and above that exist, without
  // their locks.
  static void FlushLogFilesUnsafe(int min_severity);

  // Sets the flag stderrthreshold.
  static void SetStderrThreshold(int min_severity);

  // The node name, computed once; "(unknown)" when uname fails.
  static const char* hostname();

  // Delivers entry to every registered sink, last registered first.
  static void LogToRegisteredSinks(const LogSink::Entry& entry);
  // Delivers entry to one sink, with the same serialisation.
  static void LogToSink(LogSink* sink, const LogSink::Entry& entry);

  static void AddLogSink(LogSink* sink);
  static void RemoveLogSink(LogSink* sink);

  base::Logger* logger() const;
  void set_logger(base::Logger* logger);
  LogFileObject* file_object() { return &file_object_; }

 private:
  explicit LogDestination(LogSeverity severity);

  static void InitHostnameOnce();

  LogFileObject file_object_;
  AtomicWord logger_;  // base::Logger*; acquire loads, release stores

  // LogDestination*, one per severity; acquire loads, release stores.
  static AtomicWord log_destinations_[NUM_SEVERITIES];
  static Mutex log_destination_init_mu_;
  static Mutex sink_mutex_;
  static std::vector<LogSink*>* sinks_;  // guarded by sink_mutex_
  // Serialises every LogSink::Send.
  static Mutex send_mutex_;
  static std::string* hostname_;  // set once, under hostname_inited_
};

// True when lines go only to stderr: the flag logtostderr is set, or the
// flags have not been parsed yet.
bool OnlyLogToStderr();

// One fwrite of the bytes to stderr.
void WriteToStderr(const char* text, size_t length);

}  // namespace base_logging

#endif  // BASE_LOG_DESTINATION_H_
