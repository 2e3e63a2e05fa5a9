// The system's replacement of the C library's assertion failure routine: a
// failed assert() becomes a FATAL log line, with the failure stack trace,
// instead of a bare message on stderr. It binds inside the library only
// (the version script keeps it local), so the C library's own routine still
// serves the rest of the process.
#include <assert.h>

#include "base/log_message.h"

extern "C" void __assert_fail(const char* assertion, const char* file,
                              unsigned int line, const char* function) noexcept {
  base_logging::LogMessageFatal message("base/logging", 2164);
  message.stream() << "assert.h assertion failed at " << file << ":" << line;
  if (function != nullptr) message.stream() << " in " << function;
  message.stream() << ": " << assertion;
}
