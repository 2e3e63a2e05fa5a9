// Raw logging: the log path for code where ordinary logging must not run
// (signal handlers, allocation hooks, the lock and logging code itself, and
// anything before start-up). A raw line is formatted into a 3000-byte stack
// buffer and written to stderr with one write(2); nothing is allocated and
// no lock is taken. Raw lines never reach log files or sinks. A FATAL raw
// line ends the process.
//
//   RAW_LOG(WARNING, "bad value %d", v);
//   RAW_CHECK(fd >= 0, "no descriptor");   // "Check fd >= 0 failed: no descriptor"
//
// Every function here may be called from any thread and from signal
// handlers, and preserves errno.
#ifndef BASE_RAW_LOGGING_H_
#define BASE_RAW_LOGGING_H_

#include <stdarg.h>
#include <stddef.h>

#include "base/log_severity.h"
#include "base/macros.h"

namespace base_raw_logging {

// Formats and writes one raw line (see RawLogVA).
void RawLog(int severity, const char* file, int line, const char* format, ...)
    ATTRIBUTE_PRINTF(4, 5);

// One write system call of the bytes to descriptor 2; no retry, errors
// ignored.
void SafeWriteToStderr(const char* data, size_t length);

// Loads the local time zone, once at start-up, so that later raw lines
// show local civil time; before it they show the Unix seconds.
void InitRawLog();

}  // namespace base_raw_logging

// The formatter behind RawLog: filters by severity, then writes the prefix
// "%c%02d%02d %02d:%02d:%02d.%06ld %7u %s:%d] RAW: ", the message and a
// newline (or the truncation notice). FATAL ends the process.
void RawLogVA(int severity, const char* file, int line, const char* format,
              va_list args);

// Append formatted text at *position (with *left bytes of room, NUL
// included) and advance. They return false and leave the position alone
// when the text does not fit; VADoRawLog then moves the position so that a
// 26-byte truncation notice fits at the very end of the buffer.
bool DoRawLog(char** position, int* left, const char* format, ...)
    ATTRIBUTE_PRINTF(3, 4);
bool VADoRawLog(char** position, int* left, const char* format, va_list args);

// Raw file helpers: open for writing (create, truncate, mode 0664) returning
// a descriptor or -1; write all bytes, retrying on EINTR and partial writes
// and stopping silently at an error; close.
int RawOpenForWriting(const char* path);
void RawWrite(int fd, const char* buffer, size_t length);
void RawClose(int fd);

#define RAW_LOG(severity, ...)                                          \
  ::base_raw_logging::RawLog(::base_logging::severity, __FILE__, __LINE__, \
                             __VA_ARGS__)

// A failed raw check is the FATAL raw line "Check <condition> failed: <message>".
#define RAW_CHECK(condition, message)                                      \
  do {                                                                     \
    if (PREDICT_FALSE(!(condition))) {                                     \
      ::base_raw_logging::RawLog(::base_logging::FATAL, __FILE__, __LINE__, \
                                 "Check %s failed: %s", #condition, message); \
    }                                                                      \
  } while (0)

#define RAW_DCHECK(condition, message) RAW_CHECK(condition, message)

#endif  // BASE_RAW_LOGGING_H_
