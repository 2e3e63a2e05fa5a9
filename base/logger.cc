#include "base/logger.h"

#include "base/log_destination.h"

namespace base {

Logger::~Logger() {}

Logger* GetLogger(LogSeverity severity) {
  return base_logging::LogDestination::log_destination(severity)->logger();
}

void SetLogger(LogSeverity severity, Logger* logger) {
  base_logging::LogDestination::log_destination(severity)->set_logger(logger);
}

}  // namespace base
