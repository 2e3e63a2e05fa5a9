#include "base/raw_logging.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>


#include "base/atomicops.h"
#include "base/commandlineflags_declare.h"
#include "base/init_tavrel.h"
#include "base/crash_reason.h"
#include "base/log_message.h"
#include "base/stacktrace.h"
#include "base/sysinfo.h"
#include "base/time/time.h"
#include "base/time/time_zone.h"

DECLARE_bool(logtostderr);
DECLARE_bool(alsologtostderr);
DECLARE_int32(stderrthreshold);
DECLARE_int32(minloglevel);
DECLARE_bool(silent_init);

namespace {

const int kLogBufSize = 3000;
const char kTruncated[] = " ... (message truncated)\n";

// The reason of the first raw FATAL line, for the failure handler.
base::CrashReason crash_reason;
char crash_buf[kLogBufSize];
Atomic32 crashed = 0;

// The local zone (a base::TimeZone*), 0 until InitRawLog; never freed.
AtomicWord local_zone = 0;

// The part of a path after its last '/'.
const char* Basename(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

bool VADoRawLog(char** position, int* left, const char* format, va_list args) {
  int n = vsnprintf(*position, *left, format, args);
  if (n < 0 || n >= *left) {
    // Leave room for the truncation notice and its NUL at the very end.
    const int notice = static_cast<int>(sizeof kTruncated);  // 26 with NUL
    if (*left > notice) {
      *position += *left - notice;
      *left = notice;
    }
    return false;
  }
  *position += n;
  *left -= n;
  return true;
}

bool DoRawLog(char** position, int* left, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(*position, *left, format, args);
  va_end(args);
  if (n < 0 || n >= *left) return false;
  *position += n;
  *left -= n;
  return true;
}

void RawLogVA(int severity, const char* file, int line, const char* format,
              va_list args) {
  // After start-up only lines that would reach stderr anyway are written.
  if (FlagsParsed() && severity < base_logging::ERROR && !FLAGS_logtostderr &&
      !FLAGS_alsologtostderr && severity < FLAGS_stderrthreshold) {
    return;
  }
  if (severity < FLAGS_minloglevel) return;
  if (FLAGS_silent_init && severity == base_logging::INFO) return;

  const int saved_errno = errno;
  char buffer[kLogBufSize];
  char* pos = buffer;
  int left = kLogBufSize;
  buffer[0] = '\0';

  timeval now;
  gettimeofday(&now, nullptr);
  // Civil time comes with the local time zone published at start-up; until
  // then the seconds field carries the whole Unix time.
  int month = 0, day = 0, hour = 0, minute = 0;
  long second = now.tv_sec;
  const base::TimeZone* zone =
      reinterpret_cast<const base::TimeZone*>(base::subtle::Acquire_Load(&local_zone));
  if (zone != nullptr) {
    const base::Time::Breakdown civil = base::FromTimeT(now.tv_sec).In(*zone);
    month = civil.month;
    day = civil.day;
    hour = civil.hour;
    minute = civil.minute;
    second = civil.second;
  }
  const int s = base_logging::NormalizeSeverity(severity);
  DoRawLog(&pos, &left, "%c%02d%02d %02d:%02d:%02ld.%06ld %7u %s:%d] RAW: ",
           base_logging::LogSeverityNames[s][0], month, day, hour, minute,
           second, static_cast<long>(now.tv_usec),
           static_cast<unsigned>(GetTID()), Basename(file), line);

  const char* const message_start = pos;
  if (!VADoRawLog(&pos, &left, format, args)) {
    DoRawLog(&pos, &left, "%s", kTruncated);
  } else {
    DoRawLog(&pos, &left, "\n");
  }
  base_raw_logging::SafeWriteToStderr(buffer, strlen(buffer));
  errno = saved_errno;

  if (severity == base_logging::FATAL) {
    if (base::subtle::Acquire_CompareAndSwap(&crashed, 0, 1) == 0) {
      // The message, its newline or truncation notice, and its NUL.
      memcpy(crash_buf, message_start, strlen(message_start) + 1);
      crash_reason.file = file;
      crash_reason.line = line;
      crash_reason.message = crash_buf;
      crash_reason.stack_depth = GetStackTrace(crash_reason.stack, 32, 1);
      base::SetCrashReason(&crash_reason);
    }
    base_logging::LogMessage::Fail();
  }
}

namespace base_raw_logging {

void RawLog(int severity, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  RawLogVA(severity, file, line, format, args);
  va_end(args);
}

void InitRawLog() {
  const base::TimeZone* zone = new base::TimeZone(base::LocalTimeZone());
  base::subtle::Release_Store(&local_zone, reinterpret_cast<AtomicWord>(zone));
}

void SafeWriteToStderr(const char* data, size_t length) {
  const int saved_errno = errno;
  syscall(SYS_write, STDERR_FILENO, data, length);
  errno = saved_errno;
}

}  // namespace base_raw_logging

int RawOpenForWriting(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0664);
}

void RawWrite(int fd, const char* buffer, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, buffer, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    buffer += n;
    length -= static_cast<size_t>(n);
  }
}

void RawClose(int fd) { close(fd); }
