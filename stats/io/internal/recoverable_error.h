// RecoverableError: reports a broken expectation that the program survives.
// It is an ERROR log line, and every report adds one to a process-wide
// count of such reports.
//
//   RecoverableError(__FILE__, __LINE__).stream()
//       << "RECOVERABLE ERROR: " << "table entry missing";
//
// Thread-safe.
#ifndef STATS_IO_INTERNAL_RECOVERABLE_ERROR_H_
#define STATS_IO_INTERNAL_RECOVERABLE_ERROR_H_

#include <atomic>
#include <cstdint>

#include "base/log_message.h"

class RecoverableError : public base_logging::LogMessage {
 public:
  // Starts the ERROR line; the destructor emits it.
  RecoverableError(const char* file, int line);

  // Reports so far ("recoverable-errors").
  static int64_t count() {
    return recoverable_errors_.load(std::memory_order_relaxed);
  }

 private:
  static std::atomic<int64_t> recoverable_errors_;
};

#endif  // STATS_IO_INTERNAL_RECOVERABLE_ERROR_H_
