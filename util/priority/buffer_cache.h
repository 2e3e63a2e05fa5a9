// Buffer-cache access advice that the local-file layer gives the kernel
// for a byte range of an open file.
//
//   util_os_core_buffer_cache::Fadvise(fd, 0, 0,
//       util_os_core_buffer_cache::SEQUENTIAL);   // the whole file
//
// Any thread.
#ifndef UTIL_PRIORITY_BUFFER_CACHE_H_
#define UTIL_PRIORITY_BUFFER_CACHE_H_

#include "base/integral_types.h"

namespace util_os_core_buffer_cache {

enum AdviseAttribute : int {
  DEFAULT = 0,     // no advice: nothing is passed
  NORMAL = 1,
  RANDOM = 2,
  SEQUENTIAL = 3,
  WILLNEED = 4,
  DONTNEED = 5,
  NOREUSE = 6,     // passed as "don't need"
};

enum FadviseResult : int {
  SUCCESS = 0,
  UNSUPPORTED = 1,  // the kernel has no such call (ENOSYS)
  FAILED = 2,
};

// A length of 0 means to the end of the file. Attributes above 6 give no
// advice, like DEFAULT.
FadviseResult Fadvise(int fd, int64 offset, int64 length, AdviseAttribute attribute);

}  // namespace util_os_core_buffer_cache

#endif  // UTIL_PRIORITY_BUFFER_CACHE_H_
