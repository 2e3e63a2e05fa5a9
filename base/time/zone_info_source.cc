#include "base/time/zone_info_source.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/raw_logging.h"

namespace base {
namespace internal {

namespace {

constexpr const char* kSysDirs[] = {
    "/usr/share/zoneinfo",
    "/usr/share/lib/zoneinfo",
    "/usr/lib/locale/TZ",
};

int OpenDirectory(const char* dir) {
  int fd;
  do {
    fd = open(dir, O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// True when a relative path has a ".." component, which would leave the
// zoneinfo directory.
bool ClimbsOut(const char* name) {
  for (const char* p = name; *p != '\0';) {
    const char* const slash = strchr(p, '/');
    const size_t len = slash != nullptr ? static_cast<size_t>(slash - p) : strlen(p);
    if (len == 2 && p[0] == '.' && p[1] == '.') return true;
    if (slash == nullptr) break;
    p = slash + 1;
  }
  return false;
}

}  // namespace

int FileZoneInfoSource::ZoneInfoDirFd() {
  const char* const tzdir = getenv("TZDIR");
  if (tzdir != nullptr) {
    const int fd = OpenDirectory(tzdir);
    if (fd >= 0) {
      RAW_LOG(INFO, "Using TZDIR zoneinfo directory %s", tzdir);
      return fd;
    }
    RAW_LOG(ERROR, "Failed to open TZDIR zoneinfo directory %s (errno=%d)",
            tzdir, errno);
  }
  for (const char* dir : kSysDirs) {
    const int fd = OpenDirectory(dir);
    if (fd >= 0) {
      RAW_LOG(INFO, "Using system zoneinfo directory %s", dir);
      return fd;
    }
  }
  RAW_LOG(ERROR, "Could not find zoneinfo directory");
  return -1;
}

FileZoneInfoSource* FileZoneInfoSource::Open(const char* name) {
  static int dirfd = -2;  // guarded by the zone registry's exclusive lock
  if (dirfd == -2) dirfd = ZoneInfoDirFd();
  static constexpr char kPrefix[] = "file:";
  if (strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0) {
    name += sizeof(kPrefix) - 1;
  }
  if (name[0] != '/' && ClimbsOut(name)) return nullptr;
  int fd;
  do {
    fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  FILE* const fp = fdopen(fd, "rb");
  if (fp == nullptr) {
    close(fd);
    return nullptr;
  }
  return new FileZoneInfoSource(fp);
}

FileZoneInfoSource::~FileZoneInfoSource() { fclose(fp_); }

int FileZoneInfoSource::Skip(size_t n) {
  return fseek(fp_, static_cast<long>(n), SEEK_CUR);
}

size_t FileZoneInfoSource::Read(void* buf, size_t n) {
  return fread(buf, 1, n, fp_);
}

int FileZoneInfoSource::GetChar() { return getc(fp_); }

}  // namespace internal
}  // namespace base
