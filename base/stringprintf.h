// printf-style formatting into std::string, and 32-bit integer parsers that
// narrow the C library's long parsers the way the string library expects.
//
//   std::string s = StringPrintf("%d items", n);
//   StringAppendF(&s, " in %s", where);
//
// Texts under 1024 bytes are formatted once into a stack buffer; longer ones
// are formatted a second time into a heap buffer of the exact size. A format
// error leaves the destination unchanged. All functions are thread-safe.
#ifndef BASE_STRINGPRINTF_H_
#define BASE_STRINGPRINTF_H_

#include <stdarg.h>

#include <string>

#include "base/integral_types.h"
#include "base/macros.h"

// A new string holding the formatted text.
std::string StringPrintf(const char* format, ...) ATTRIBUTE_PRINTF(1, 2);

// Replaces *dst with the formatted text and returns *dst.
const std::string& SStringPrintf(std::string* dst, const char* format, ...)
    ATTRIBUTE_PRINTF(2, 3);

// Appends the formatted text to *dst.
void StringAppendF(std::string* dst, const char* format, ...)
    ATTRIBUTE_PRINTF(2, 3);

// Appends the formatted text to *dst. The caller's va_list is not consumed.
void StringAppendV(std::string* dst, const char* format, va_list ap);

// strtol narrowed to 32 bits: out-of-range values saturate to INT32_MIN or
// INT32_MAX with errno set to ERANGE; a successful parse leaves errno as the
// caller had it. *end is set as strtol sets it.
int32 strto32_adapter(const char* text, char** end, int base);

// strtoul narrowed to 32 bits: values of 2^32 or more (including the
// negative texts strtoul wraps around) saturate to 4294967295 with errno set
// to ERANGE; a successful parse leaves errno as the caller had it.
uint32 strtou32_adapter(const char* text, char** end, int base);

#endif  // BASE_STRINGPRINTF_H_
