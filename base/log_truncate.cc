#include "base/log_truncate.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log_files.h"
#include "base/logging.h"

namespace {

const size_t kCopyChunk = 8192;

ssize_t PreadRetrying(int fd, char* buf, size_t n, off_t offset) {
  ssize_t r;
  do {
    r = pread(fd, buf, n, offset);
  } while (r < 0 && errno == EINTR);
  return r;
}

ssize_t PwriteRetrying(int fd, const char* buf, size_t n, off_t offset) {
  ssize_t r;
  do {
    r = pwrite(fd, buf, n, offset);
  } while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

void TruncateLogFile(const char* path, int64 limit, int64 keep) {
  int flags = O_RDWR;
  // The process's own descriptors are reached through symlinks; anything
  // else must be the file itself.
  if (strncmp(path, "/proc/self/fd/", 14) != 0) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = open(path, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EFBIG) {
      // Too large even to open: all of it goes.
      if (truncate(path, 0) == -1) {
        PLOG(ERROR) << "Unable to truncate " << path;
      } else {
        LOG(ERROR) << "Truncated " << path << " due to EFBIG error";
      }
    } else {
      PLOG(ERROR) << "Unable to open " << path;
    }
    return;
  }

  struct stat st;
  if (fstat(fd, &st) == -1) {
    PLOG(ERROR) << "Unable to fstat()";
    close(fd);
    return;
  }
  if (!S_ISREG(st.st_mode) || st.st_size <= limit || st.st_size <= keep) {
    close(fd);
    return;
  }

  LOG(INFO) << "Truncating " << path << " to " << keep << " bytes";
  off_t read_offset = st.st_size - keep;
  off_t write_offset = 0;
  char buf[kCopyChunk];
  ssize_t n;
  while ((n = PreadRetrying(fd, buf, sizeof buf, read_offset)) > 0) {
    const ssize_t m = PwriteRetrying(fd, buf, static_cast<size_t>(n), write_offset);
    if (m < 0) {
      PLOG(ERROR) << "Unable to write to " << path;
      break;
    }
    if (m != n) LOG(ERROR) << "Expected to write " << n << ", wrote " << m;
    read_offset += n;
    write_offset += m;
  }
  if (n < 0) PLOG(ERROR) << "Unable to read from " << path;

  if (ftruncate(fd, write_offset) == -1) PLOG(ERROR) << "Unable to truncate " << path;
  close(fd);
}

void TruncateStdoutStderr() {
  const int64 limit = static_cast<int64>(base_logging::MaxLogSize()) << 20;
  const int64 keep = 1 << 20;
  TruncateLogFile("/proc/self/fd/1", limit, keep);
  TruncateLogFile("/proc/self/fd/2", limit, keep);
}
