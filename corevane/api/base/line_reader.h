// LineReader: reads a file line by line into a buffer the caller owns,
// without allocating or locking, for code that parses kernel files early or
// in signal handlers.
//
//   char buf[80];
//   LineReader reader(fd, buf, sizeof(buf));
//   int err;
//   while (const char* line = reader.Next(&err)) { ... }
//
// Each line comes back NUL-terminated with its newline kept; it stays valid
// until the next call. A line longer than the buffer's length - 1 comes
// out in pieces. Not thread-safe: one reader per thread.
#ifndef COREVANE_API_BASE_LINE_READER_H_
#define COREVANE_API_BASE_LINE_READER_H_

#include <stddef.h>

namespace corevane {
namespace api {
namespace base {
namespace internal {

class LineReader {
 public:
  LineReader(int fd, char* buffer, size_t length);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, or null at the end of the file or on a read error (then
  // *err is the error number; otherwise 0).
  char* Next(int* err);

 private:
  // Ends the line of length bytes at start_, hands it out and advances.
  char* TakeLine(size_t length);

  int fd_;               // -1 once end of file was seen
  char* const buffer_;
  const size_t length_;
  char* start_;          // first unread byte
  size_t unread_;        // bytes from start_ not handed out yet
  char* saved_at_;       // where the last line's NUL replaced a byte, or null
  char saved_;           // the byte that NUL replaced
};

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_LINE_READER_H_
