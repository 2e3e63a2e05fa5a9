#include "base/raw_printer.h"

#include <stdarg.h>
#include <stdio.h>

#include "base/raw_logging.h"

namespace base {

RawPrinter::RawPrinter(char* buffer, int length)
    : base_(buffer), ptr_(buffer), limit_(buffer + length - 1) {
  RAW_CHECK(length > 0, "");
  *ptr_ = '\0';
  *limit_ = '\0';
}

void RawPrinter::Printf(const char* format, ...) {
  if (ptr_ >= limit_) return;
  va_list ap;
  va_start(ap, format);
  const int avail = static_cast<int>(limit_ - ptr_) + 1;
  const int result = vsnprintf(ptr_, static_cast<size_t>(avail), format, ap);
  va_end(ap);
  if (result < 0 || result >= avail) {
    ptr_ = limit_;  // full: what fitted stays, later calls write nothing
  } else {
    ptr_ += result;
  }
}

}  // namespace base
