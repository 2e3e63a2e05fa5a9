// RawPrinter: printf-style text appended into a fixed buffer the caller
// owns, for code that may not allocate (signal handlers, allocation hooks,
// the leak report). The text written so far is always NUL-terminated; text
// that does not fit fills the buffer as far as it goes and ends all later
// output.
//
//   char buffer[256];
//   base::RawPrinter printer(buffer, sizeof(buffer));
//   printer.Printf("Leak of %d bytes\n", bytes);
//
// One printer is used by one thread.
#ifndef BASE_RAW_PRINTER_H_
#define BASE_RAW_PRINTER_H_

#include "base/macros.h"

namespace base {

class RawPrinter {
 public:
  // length must be positive (a raw fatal check).
  RawPrinter(char* buffer, int length);
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;

  void Printf(const char* format, ...) ATTRIBUTE_PRINTF(2, 3);

  // Bytes written so far, without the NUL.
  int length() const { return static_cast<int>(ptr_ - base_); }

 private:
  char* base_;
  char* ptr_;
  char* limit_;  // the buffer's last byte, kept for the NUL
};

}  // namespace base

#endif  // BASE_RAW_PRINTER_H_
