#include "base/stringprintf.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>

void StringAppendV(std::string* dst, const char* format, va_list ap) {
  char space[1024];
  va_list backup;
  va_copy(backup, ap);
  int result = vsnprintf(space, sizeof space, format, backup);
  va_end(backup);
  if (result < static_cast<int>(sizeof space)) {
    if (result >= 0) dst->append(space, static_cast<size_t>(result));
    return;
  }
  // The text needs result + 1 bytes with its NUL: format it again, exactly.
  const size_t length = static_cast<size_t>(result) + 1;
  std::unique_ptr<char[]> buffer(new char[length]);
  va_copy(backup, ap);
  result = vsnprintf(buffer.get(), length, format, backup);
  va_end(backup);
  if (result >= 0 && static_cast<size_t>(result) < length) {
    dst->append(buffer.get(), static_cast<size_t>(result));
  }
}

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

const std::string& SStringPrintf(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  dst->clear();
  StringAppendV(dst, format, ap);
  va_end(ap);
  return *dst;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

int32 strto32_adapter(const char* text, char** end, int base) {
  const int saved_errno = errno;
  errno = 0;
  const long value = strtol(text, end, base);
  if (errno == ERANGE && value == LONG_MIN) return kint32min;
  if (errno == ERANGE && value == LONG_MAX) return kint32max;
  if (errno != 0) return static_cast<int32>(value);
  if (value < kint32min) {
    errno = ERANGE;
    return kint32min;
  }
  if (value > kint32max) {
    errno = ERANGE;
    return kint32max;
  }
  errno = saved_errno;
  return static_cast<int32>(value);
}

uint32 strtou32_adapter(const char* text, char** end, int base) {
  const int saved_errno = errno;
  errno = 0;
  const unsigned long value = strtoul(text, end, base);
  if (errno == ERANGE && value == ULONG_MAX) return kuint32max;
  if (errno == 0 && value > kuint32max) {
    errno = ERANGE;
    return kuint32max;
  }
  if (errno == 0) errno = saved_errno;
  return static_cast<uint32>(value);
}
