// Log severities: a plain int, 0 INFO, 1 WARNING, 2 ERROR, 3 FATAL.
#ifndef BASE_LOG_SEVERITY_H_
#define BASE_LOG_SEVERITY_H_

typedef int LogSeverity;

namespace base_logging {

const int INFO = 0;
const int WARNING = 1;
const int ERROR = 2;
const int FATAL = 3;
const int NUM_SEVERITIES = 4;

// "INFO", "WARNING", "ERROR", "FATAL"; the prefix letter is the first
// character.
extern const char* const LogSeverityNames[NUM_SEVERITIES];

// Maps any integer to a valid severity: negative gives INFO, 4 and above
// ERROR.
inline LogSeverity NormalizeSeverity(int s) {
  if (s < INFO) return INFO;
  if (s >= NUM_SEVERITIES) return ERROR;
  return s;
}

}  // namespace base_logging

using base_logging::NUM_SEVERITIES;

// The name of a severity (see base_logging::LogSeverityNames).
const char* GetLogSeverityName(LogSeverity severity);

#endif  // BASE_LOG_SEVERITY_H_
