// The POSIX error space, "util::PosixErrorSpace": its codes are errno
// values, its texts the system's errno texts, and each errno translates to
// a canonical code (ENOENT to NOT_FOUND, EACCES to PERMISSION_DENIED, ...).
//
//   if (fd < 0) return util::PosixErrorToStatus(errno, "open " + path);
//
// The one instance is created on first use, or by this module's
// initializer, and never freed. Any thread.
#ifndef UTIL_TASK_POSIX_ERROR_SPACE_H_
#define UTIL_TASK_POSIX_ERROR_SPACE_H_

#include <string>

#include "strings/stringpiece.h"
#include "util/task/error_space.h"
#include "util/task/status.h"

template <typename T>
class Singleton;

namespace util {

class PosixErrorSpace : public ErrorSpace {
 public:
  // The one POSIX space.
  static const PosixErrorSpace* Get();

  // The system's text for the errno value.
  std::string String(int code) const override;
  // The status's code through the errno table; the space is not looked at.
  int CanonicalCode(const Status& status) const override;

 private:
  friend class Singleton<PosixErrorSpace>;
  PosixErrorSpace();
};

// The one POSIX space (the same object as PosixErrorSpace::Get()).
const ErrorSpace* PosixErrorSpace();

// Status(PosixErrorSpace(), errno_value, msg); errno 0 gives OK.
Status PosixErrorToStatus(int errno_value, StringPiece msg);

}  // namespace util

#endif  // UTIL_TASK_POSIX_ERROR_SPACE_H_
