#include "base/log_severity.h"

namespace base_logging {

const char* const LogSeverityNames[NUM_SEVERITIES] = {"INFO", "WARNING",
                                                      "ERROR", "FATAL"};

}  // namespace base_logging

const char* GetLogSeverityName(LogSeverity severity) {
  return base_logging::LogSeverityNames[base_logging::NormalizeSeverity(severity)];
}
