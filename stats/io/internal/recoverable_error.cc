#include "stats/io/internal/recoverable_error.h"

#include "base/log_severity.h"

// TODO(sync): export as the counter "recoverable-errors" ("Count of
// RECOVERABLE_ERROR occurrences.") once exported variables exist.
std::atomic<int64_t> RecoverableError::recoverable_errors_{0};

RecoverableError::RecoverableError(const char* file, int line)
    : base_logging::LogMessage(file, line, base_logging::ERROR) {
  recoverable_errors_.fetch_add(1, std::memory_order_relaxed);
}
