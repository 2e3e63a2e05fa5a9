// The text of an errno value, thread-safe.
#ifndef BASE_STRERROR_H_
#define BASE_STRERROR_H_

#include <stddef.h>

#include <string>

// The C library's text for errnum, or "Error number <errnum>" when it has
// none.
std::string StrError(int errnum);

// The POSIX form of strerror_r over the C library's own: the text of err in
// buf (at most len - 1 characters and a NUL) and 0, or -1 with errno set
// (EINVAL for a null or empty buffer).
int posix_strerror_r(int err, char* buf, size_t len);

#endif  // BASE_STRERROR_H_
