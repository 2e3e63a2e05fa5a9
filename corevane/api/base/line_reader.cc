#include "corevane/api/base/line_reader.h"

#include <errno.h>
#include <string.h>

#include "corevane/api/base/signal_safe.h"

namespace corevane {
namespace api {
namespace base {
namespace internal {

LineReader::LineReader(int fd, char* buffer, size_t length)
    : fd_(fd),
      buffer_(buffer),
      length_(length),
      start_(buffer),
      unread_(0),
      saved_at_(nullptr),
      saved_(0) {}

char* LineReader::TakeLine(size_t length) {
  char* const line = start_;
  saved_at_ = start_ + length;
  saved_ = *saved_at_;
  *saved_at_ = '\0';
  start_ += length;
  unread_ -= length;
  return line;
}

char* LineReader::Next(int* err) {
  *err = 0;
  if (saved_at_ != nullptr) {
    *saved_at_ = saved_;
    saved_at_ = nullptr;
  }
  const char* newline =
      static_cast<const char*>(memchr(start_, '\n', unread_));
  if (newline != nullptr) return TakeLine(newline - start_ + 1);
  if (fd_ == -1) return unread_ > 0 ? TakeLine(unread_) : nullptr;
  if (length_ < 2) return nullptr;

  memmove(buffer_, start_, unread_);
  start_ = buffer_;
  // One byte stays spare for the terminating NUL.
  const size_t room = length_ - 1 - unread_;
  if (room > 0) {
    const ssize_t n = signal_safe_read(fd_, buffer_ + unread_, room, nullptr);
    if (n < 0) {
      *err = errno;
      return nullptr;
    }
    if (static_cast<size_t>(n) < room) fd_ = -1;
    unread_ += static_cast<size_t>(n);
  }
  if (unread_ == 0) return nullptr;
  newline = static_cast<const char*>(memchr(start_, '\n', unread_));
  return TakeLine(newline != nullptr ? newline - start_ + 1 : unread_);
}

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane
