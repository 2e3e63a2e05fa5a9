#include "util/random/rand_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/rate_limited_logging.h"

RandFile::RandFile(const std::string& path)
    : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) PLOG(ERROR) << "RandFile cannot open seed file " << path;
}

RandFile::~RandFile() {
  if (fd_ >= 0) close(fd_);
}

ssize_t RandFile::Read(void* buf, size_t n) {
  for (;;) {
    const ssize_t got = read(fd_, buf, n);
    if (got > 0) return got;
    if (got == 0) {
      LOG(ERROR) << "Read failed: EOF";
      return 0;
    }
    if (errno != EINTR) {
      PLOG(ERROR) << "Read failed";
      return -1;
    }
    LOG_EVERY_N_SEC(INFO, 1) << "Read failed with EINTR; repeating";
  }
}
