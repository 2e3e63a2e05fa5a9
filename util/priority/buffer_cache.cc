#include "util/priority/buffer_cache.h"

#include <errno.h>
#include <fcntl.h>

namespace util_os_core_buffer_cache {

FadviseResult Fadvise(int fd, int64 offset, int64 length, AdviseAttribute attribute) {
  int advice;
  switch (attribute) {
    case NORMAL: advice = POSIX_FADV_NORMAL; break;
    case RANDOM: advice = POSIX_FADV_RANDOM; break;
    case SEQUENTIAL: advice = POSIX_FADV_SEQUENTIAL; break;
    case WILLNEED: advice = POSIX_FADV_WILLNEED; break;
    case DONTNEED:
    case NOREUSE: advice = POSIX_FADV_DONTNEED; break;
    default: return SUCCESS;
  }
  // posix_fadvise returns the error number instead of setting errno.
  const int error = posix_fadvise(fd, offset, length, advice);
  if (error == 0) return SUCCESS;
  return error == ENOSYS ? UNSUPPORTED : FAILED;
}

}  // namespace util_os_core_buffer_cache
