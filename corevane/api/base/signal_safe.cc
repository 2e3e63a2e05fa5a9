#include "corevane/api/base/signal_safe.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>

#include "base/logging.h"
#include "base/raw_logging.h"
#include "corevane/api/base/inlined_syscall.h"

extern char** environ;

namespace corevane {
namespace api {
namespace base {
namespace internal {
namespace {

long AsLong(const void* p) { return reinterpret_cast<long>(p); }

// The C library's convention from a raw result: -1 and errno on failure.
long Report(long result) {
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return result;
}

}  // namespace

int signal_safe_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  long result;
  do {
    result = InlinedSyscall4(SYS_openat, AT_FDCWD, AsLong(path), flags, mode);
  } while (result == -EINTR);
  return static_cast<int>(Report(result));
}

int signal_safe_close(int fd) {
  long result;
  do {
    result = InlinedSyscall1(SYS_close, fd);
  } while (result == -EINTR);
  return static_cast<int>(Report(result));
}

ssize_t signal_safe_read(int fd, void* buf, size_t len, size_t* nread) {
  char* const out = static_cast<char*>(buf);
  size_t total = 0;
  while (total < len) {
    if (total > 0) {
      // Go on only while more data is ready at once.
      struct pollfd pfd = {fd, POLLIN, 0};
      if (signal_safe_poll(&pfd, 1, 0) != 1) break;
    }
    const long n = InlinedSyscall3(SYS_read, fd, AsLong(out + total),
                                   static_cast<long>(len - total));
    if (n == -EINTR) continue;
    if (n < 0) {
      if (nread != nullptr) *nread = total;
      return Report(n);
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  if (nread != nullptr) *nread = total;
  return static_cast<ssize_t>(total);
}

ssize_t signal_safe_write(int fd, const void* data, size_t len,
                          size_t* written) {
  const char* const in = static_cast<const char*>(data);
  size_t total = 0;
  long n = 0;
  while (total < len) {
    n = InlinedSyscall3(SYS_write, fd, AsLong(in + total),
                        static_cast<long>(len - total));
    if (n == -EINTR) continue;
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  if (written != nullptr) *written = total;
  if (n < 0) return Report(n);
  return static_cast<ssize_t>(total);
}

int signal_safe_poll(struct pollfd* fds, nfds_t n, int timeout_ms) {
  long count = 0;
  for (long attempt = 0; timeout_ms < 0 || attempt <= timeout_ms; ++attempt) {
    if (attempt > 0) SleepForNanoseconds(1000000);
    do {
      count = InlinedSyscall3(SYS_poll, AsLong(fds), static_cast<long>(n), 0);
    } while (count == -EINTR);
    if (count != 0) break;
  }
  return static_cast<int>(Report(count));
}

const char* thread_safe_getenv(const char* name) {
  const size_t length = strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr;
       ++entry) {
    if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

uint64_t signal_safe_strtou64(const char* str, const char** end, int base,
                              int* err) {
  CHECK(err != __null);
  CHECK(base == 10 || base == 16);
  const char* p = str;
  if (base == 16) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      p += 2;
    } else {
      p = nullptr;
    }
  }
  // The value of digit c in the base, or -1.
  auto digit = [base](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (p == nullptr || digit(*p) < 0) {
    *err = -EINVAL;
    if (end != nullptr) *end = str;
    return 0;
  }
  uint64_t value = 0;
  for (int d; (d = digit(*p)) >= 0; ++p) {
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (end != nullptr) *end = p;
  *err = 0;
  return value;
}

void SleepForNanoseconds(int64_t ns) {
  timespec left;
  left.tv_sec = ns / 1000000000;
  left.tv_nsec = ns % 1000000000;
  for (;;) {
    timespec remaining;
    const long result = InlinedSyscall2(SYS_nanosleep, AsLong(&left),
                                        AsLong(&remaining));
    if (result == 0) return;
    if (result != -EINTR) {
      RAW_LOG(FATAL, "Check %s failed: %s", "errno == EINTR",
              "other errors should not happen");
    }
    left = remaining;
  }
}

uint64_t ReadVariableUnsigned(volatile void* p, size_t width) {
  switch (width) {
    case 1:
      return *static_cast<volatile uint8_t*>(p);
    case 2:
      return *static_cast<volatile uint16_t*>(p);
    case 4:
      return *static_cast<volatile uint32_t*>(p);
    case 8:
      return *static_cast<volatile uint64_t*>(p);
  }
  RAW_LOG(FATAL, "Check %s failed: %s",
          "width == 1 || width == 2 || width == 4 || width == 8",
          "illegal width");
  return 0;
}

void WriteVariableUnsigned(volatile void* p, size_t width, uint64_t v) {
  switch (width) {
    case 1:
      *static_cast<volatile uint8_t*>(p) = static_cast<uint8_t>(v);
      return;
    case 2:
      *static_cast<volatile uint16_t*>(p) = static_cast<uint16_t>(v);
      return;
    case 4:
      *static_cast<volatile uint32_t*>(p) = static_cast<uint32_t>(v);
      return;
    case 8:
      *static_cast<volatile uint64_t*>(p) = v;
      return;
  }
  RAW_LOG(FATAL, "Check %s failed: %s",
          "width == 1 || width == 2 || width == 4 || width == 8",
          "illegal width");
}

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane
