#include "util/task/posix_error_space.h"

#include <errno.h>

#include "base/strerror.h"
#include "base/tavrel_initializer.h"
#include "util/vorl/singleton.h"

namespace util {

namespace {

// The canonical code of an errno value (Linux x86-64 numbers).
error::Code ErrnoToCanonicalCode(int errno_value) {
  switch (errno_value) {
    case 0:
      return error::OK;
    case ECANCELED:
      return error::CANCELLED;
    case E2BIG: case EFAULT: case EINVAL: case ENOTTY: case ESPIPE: case EDOM:
    case ENAMETOOLONG: case ENOSTR: case EILSEQ: case ENOTSOCK: case EDESTADDRREQ:
    case EPROTOTYPE: case ENOPROTOOPT:
      return error::INVALID_ARGUMENT;
    case ETIME: case ETIMEDOUT:
      return error::DEADLINE_EXCEEDED;
    case ENOENT: case ESRCH: case ENXIO: case ENODEV: case ENOMEDIUM:
      return error::NOT_FOUND;
    case EEXIST: case ENOTUNIQ: case EADDRNOTAVAIL: case EALREADY:
      return error::ALREADY_EXISTS;
    case EPERM: case EACCES: case EROFS: case ENOKEY:
      return error::PERMISSION_DENIED;
    case ENOMEM: case ENFILE: case EMFILE: case ENOSPC: case EMLINK: case ENODATA:
    case ENOSR: case EUSERS: case ENOBUFS: case EDQUOT:
      return error::RESOURCE_EXHAUSTED;
    case EBADF: case ECHILD: case ENOTBLK: case EBUSY: case ENOTDIR: case EISDIR:
    case ETXTBSY: case EPIPE: case ENOTEMPTY: case EUNATCH: case EBADFD: case EADDRINUSE:
    case EISCONN: case ENOTCONN: case ESHUTDOWN: case EISNAM:
      return error::FAILED_PRECONDITION;
    case EDEADLK: case ESTALE:
      return error::ABORTED;
    case EFBIG: case ERANGE: case ECHRNG: case EOVERFLOW:
      return error::OUT_OF_RANGE;
    case EXDEV: case ENOSYS: case ENOPKG: case EPROTONOSUPPORT: case ESOCKTNOSUPPORT:
    case EOPNOTSUPP: case EPFNOSUPPORT: case EAFNOSUPPORT:
      return error::UNIMPLEMENTED;
    case EINTR: case EAGAIN: case ENOLCK: case ENONET: case ENOLINK: case ECOMM:
    case ENETDOWN: case ENETUNREACH: case ENETRESET: case ECONNABORTED: case ECONNRESET:
    case ECONNREFUSED: case EHOSTDOWN: case EHOSTUNREACH:
      return error::UNAVAILABLE;
    default:
      return error::UNKNOWN;
  }
}

}  // namespace

PosixErrorSpace::PosixErrorSpace() : ErrorSpace("util::PosixErrorSpace") {}

const class PosixErrorSpace* PosixErrorSpace::Get() {
  return Singleton<class PosixErrorSpace>::get();
}

std::string PosixErrorSpace::String(int code) const { return StrError(code); }

int PosixErrorSpace::CanonicalCode(const Status& status) const {
  return ErrnoToCanonicalCode(status.error_code());
}

const ErrorSpace* PosixErrorSpace() { return PosixErrorSpace::Get(); }

Status PosixErrorToStatus(int errno_value, StringPiece msg) {
  return Status(PosixErrorSpace(), errno_value, msg);
}

}  // namespace util

// From here on "util::PosixErrorSpace" is found by name, also before the
// first POSIX status is made.
REGISTER_MODULE_INITIALIZER(util_task_posixerrorspace, { util::PosixErrorSpace(); });
