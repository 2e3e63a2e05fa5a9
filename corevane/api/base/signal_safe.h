// File, environment and memory helpers for the corevane interface code,
// which runs early (before flags are parsed, inside once-initialisers) and
// where it must not allocate or take locks, including in signal handlers.
// They enter the kernel with raw system calls: nothing here locks,
// allocates or touches errno except to report a failure, which follows the
// C library's convention (-1 and errno).
//
//   int fd = signal_safe_open("/proc/self/auxv", O_RDONLY);
//   ssize_t n = signal_safe_read(fd, buf, sizeof(buf), nullptr);
//   signal_safe_close(fd);
//
// Every function is re-entrant and keeps no state.
#ifndef COREVANE_API_BASE_SIGNAL_SAFE_H_
#define COREVANE_API_BASE_SIGNAL_SAFE_H_

#include <poll.h>
#include <stddef.h>
#include <sys/types.h>

#include <cstdint>

namespace corevane {
namespace api {
namespace base {
namespace internal {

// open(2), retried while it fails with EINTR; the mode is read only when
// flags contain O_CREAT.
int signal_safe_open(const char* path, int flags, ...);

// close(2), retried on EINTR.
int signal_safe_close(int fd);

// Reads until len bytes are in, end of file, or an error other than EINTR.
// After the first data it goes on only while more is ready at once. Returns
// the number of bytes read (also through nread when not null), or -1.
ssize_t signal_safe_read(int fd, void* buf, size_t len, size_t* nread);

// Writes until all len bytes are out, a write returns 0, or a write fails
// with an error other than EINTR. Returns the number written (also through
// written when not null), or -1 when the last write failed.
ssize_t signal_safe_write(int fd, const void* data, size_t len,
                          size_t* written);

// Polls with timeout 0, then again after each 1 ms sleep, until a poll
// reports a non-zero count or timeout_ms + 1 polls were made (-1: no
// limit). Returns the last count.
int signal_safe_poll(struct pollfd* fds, nfds_t n, int timeout_ms);

// The value of the environment variable name, read straight from environ:
// the text after '=' of the first entry that starts with name and '=', or
// null. No lock and no copy.
const char* thread_safe_getenv(const char* name);

// Parses an unsigned number in base 10 or base 16 (which needs a "0x" or
// "0X" prefix) without locale and without overflow checks. *err is 0, or
// -EINVAL (result 0) when no digit of the base comes first; *end (when end
// is not null) points after the last digit. err must not be null.
uint64_t signal_safe_strtou64(const char* str, const char** end, int base,
                              int* err);

// Sleeps ns nanoseconds, going on with the remaining time after signals.
void SleepForNanoseconds(int64_t ns);

// One volatile access of exactly width bytes (1, 2, 4 or 8; anything else
// is fatal). Reads zero-extend, writes truncate.
uint64_t ReadVariableUnsigned(volatile void* p, size_t width);
void WriteVariableUnsigned(volatile void* p, size_t width, uint64_t v);

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_SIGNAL_SAFE_H_
