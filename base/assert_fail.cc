// The system's replacements of the C library's assertion failure routines:
// a failed assert() or assert_perror() becomes a FATAL log line, with the
// failure stack trace, instead of a bare message on stderr. They bind
// inside the library only (the version script keeps them local), so the C
// library's own routines still serve the rest of the process.
#include <assert.h>

#include "base/log_message.h"
#include "base/strerror.h"

extern "C" void __assert_fail(const char* assertion, const char* file,
                              unsigned int line, const char* function) noexcept {
  base_logging::LogMessageFatal message("base/logging", 2164);
  message.stream() << "assert.h assertion failed at " << file << ":" << line;
  if (function != nullptr) message.stream() << " in " << function;
  message.stream() << ": " << assertion;
}

extern "C" void __assert_perror_fail(int errnum, const char* file, unsigned int line,
                                     const char* function) noexcept {
  base_logging::LogMessageFatal message("base/logging", 2177);
  message.stream() << "assert.h assert_perror failed at " << file << ":" << line << " "
                   << (function != nullptr ? function : "") << ": " << StrError(errnum) << " ["
                   << errnum << "]";
}
