#include "base/strerror.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

int posix_strerror_r(int err, char* buf, size_t len) {
  if (buf == nullptr || len == 0) {
    errno = EINVAL;
    return -1;
  }
  buf[0] = '\0';
  const int old_errno = errno;
  errno = 0;
  // The GNU form: returns the text, in buf or in static storage.
  char* rc = strerror_r(err, buf, len);
  if (errno != 0) {
    buf[0] = '\0';
    return -1;
  }
  errno = old_errno;
  buf[len - 1] = '\0';
  if (rc == nullptr) return 0;
  if (rc != buf) {
    strncpy(buf, rc, len - 1);
    buf[len - 1] = '\0';
  }
  return 0;
}

std::string StrError(int errnum) {
  const int saved_errno = errno;
  char buf[100];
  std::string text;
  if (posix_strerror_r(errnum, buf, sizeof buf) < 0 || buf[0] == '\0') {
    snprintf(buf, sizeof buf, "Error number %d", errnum);
  }
  text = buf;
  errno = saved_errno;
  return text;
}
