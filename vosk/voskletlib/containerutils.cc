#include "vosk/voskletlib/containerutils.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/raw_logging.h"
#include "base/vlog_is_on.h"
#include "strings/split.h"
#include "vosk/voskletlib/resset.h"

namespace vosk {
namespace utils {
namespace {

Mutex lock(base::LINKER_INITIALIZED);
std::map<std::string, std::string>* pathmap = nullptr;  // guarded by lock

// The kernel files read, replaceable by tests; guarded by lock for writes.
std::string* cgroup_file = nullptr;
std::string* mounts_file = nullptr;

const std::string& CgroupFile() {
  static const std::string kDefault = "/proc/self/cgroup";
  return cgroup_file != nullptr ? *cgroup_file : kDefault;
}

const std::string& MountsFile() {
  static const std::string kDefault = "/proc/mounts";
  return mounts_file != nullptr ? *mounts_file : kDefault;
}

void SetError(int error, const std::string& message, ContainerError* record) {
  record->error = error;
  if (!record->message.empty()) record->message += ": ";
  record->message += message;
}

// Splits at any of the separators, skipping empty parts.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  return strings::Split(text, strings::delimiter::AnyOf(separators), strings::SkipEmpty());
}

std::string ReadAtMost(const std::string& path, size_t limit) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return text;
  text.resize(limit);
  size_t got = 0;
  while (got < limit) {
    const ssize_t n = read(fd, &text[got], limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(got);
  return text;
}

}  // namespace

void SetProcFilesForTesting(const std::string& cgroup, const std::string& mounts) {
  MutexLock l(&lock);
  delete cgroup_file;
  delete mounts_file;
  cgroup_file = new std::string(cgroup);
  mounts_file = new std::string(mounts);
  delete pathmap;
  pathmap = nullptr;
}

bool ParseCgroupFromProc(const std::string& subsystem, std::string* path) {
  const std::string text = ReadAtMost(CgroupFile(), 10240);
  if (text.empty()) return false;
  for (const std::string& line : Split(text, "\n")) {
    VLOG(2) << "Considering line: " << line;
    const std::vector<std::string> parts = Split(line, ":");
    if (parts.size() < 3) {
      VLOG(1) << "Bad line " << line;
      return false;
    }
    for (const std::string& controller : Split(parts[1], ",")) {
      if (controller == subsystem) {
        *path = parts[2];
        VLOG(1) << "Found cgroup " << *path << " for subsys " << subsystem;
        return true;
      }
    }
  }
  VLOG(1) << "No cgroup found for subsys " << subsystem;
  return false;
}

std::string* GetContainerNameFromProc() {
  std::string path;
  if (!ParseCgroupFromProc("job", &path)) return nullptr;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return nullptr;
  return new std::string(path.substr(slash + 1));
}

bool GetSubsystemMountPoint(const std::string& subsystem, std::string* mount_point) {
  FILE* f = fopen(MountsFile().c_str(), "r");
  if (f == nullptr) {
    RAW_LOG(ERROR, "Couldn't open /proc/mounts: %s", strerror(errno));
    return false;
  }
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, f) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::vector<std::string> parts = Split(line, " ");
    if (parts.size() < 4) {
      RAW_LOG(ERROR, "Bad mounts line %s", buffer);
      continue;
    }
    if (parts[2] != "cgroup") continue;
    VLOG(2) << "Found mounted containerfs at " << parts[1] << " with opts " << parts[3];
    for (const std::string& option : Split(parts[3], ",")) {
      if (option == subsystem) {
        VLOG(1) << "Found mountpoint " << parts[1] << " for subsystem " << subsystem;
        *mount_point = parts[1];
        fclose(f);
        return true;
      }
    }
  }
  fclose(f);
  return false;
}

bool GetContainerPath(const std::string& subsystem, const std::string& base, std::string* path,
                      ContainerError* error) {
  std::unique_ptr<std::string> name(GetContainerNameFromProc());
  if (name == nullptr) {
    SetError(EOPNOTSUPP, "Container not supported", error);
    return false;
  }
  const std::string key = base.empty() ? subsystem : subsystem + "/" + base;
  MutexLock l(&lock);
  if (pathmap == nullptr) pathmap = new std::map<std::string, std::string>;
  auto it = pathmap->find(key);
  if (it != pathmap->end()) {
    *path = it->second;
    return true;
  }
  std::string cgroup;
  if (!ParseCgroupFromProc(subsystem, &cgroup)) {
    SetError(EOPNOTSUPP, "Couldn't find cgroup for subsystem: " + subsystem, error);
    return false;
  }
  const std::vector<std::string> components = Split(cgroup, "/");
  std::string result;
  if (!GetSubsystemMountPoint(subsystem, &result)) {
    SetError(EOPNOTSUPP, "Couldn't find mount for subsystem: " + subsystem, error);
    return false;
  }
  if (!base.empty()) result += "/" + base;
  for (const std::string& component : components) {
    result += "/" + component;
    if (component == *name) {
      VLOG(1) << "Matched container '" << component << "'";
      break;
    }
  }
  RAW_LOG(INFO, "Found path %s for subsystem %s", result.c_str(), subsystem.c_str());
  (*pathmap)[key] = result;
  *path = result;
  return true;
}

const char* SubsystemNameForType(ResourceType type) {
  switch (type) {
    case kJob:
      return "job";
    case kIo:
      return "io";
    case kCpu:
      return "cpu";
    case kCpuAcct:
      return "cpuacct";
    case kMemory:
      return "memory";
    case kNet:
      return "net";
  }
  RAW_LOG(FATAL, "Illegal resource type %d", static_cast<int>(type));
  return "";
}

bool GetBaseContainerPathForResource(ResourceType type, const std::string& base,
                                     std::string* path, ContainerError* error) {
  return GetContainerPath(SubsystemNameForType(type), base, path, error);
}

bool ContainerExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool CreateContainer(const std::string& path, ContainerError* error) {
  if (mkdir(path.c_str(), 0755) != 0) {
    SetError(errno, path + ": mkdir", error);
    return false;
  }
  VLOG(1) << "Successfully created " << path;
  return true;
}

bool DestroyContainer(const std::string& path, ContainerError* error) {
  int result;
  do {
    result = rmdir(path.c_str());
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    SetError(errno, path + ": rmdir", error);
    return false;
  }
  VLOG(1) << "Successfully destroyed " << path;
  return true;
}

bool MoveThreadToContainer(const std::string& path, int32_t tid, ContainerError* error) {
  return WriteControlFile(path + "tasks", tid, error);
}

bool WriteControlFile(const std::string& file, int64_t value, ContainerError* error) {
  VLOG(1) << "Writing " << value << " to " << file;
  const int fd = open(file.c_str(), O_WRONLY);
  if (fd < 0) {
    SetError(errno, file, error);
    return false;
  }
  char text[32];
  const int length = snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  const ssize_t written = write(fd, text, static_cast<size_t>(length));
  const int write_errno = errno;
  close(fd);
  if (written < 0) {
    SetError(write_errno, file, error);
    return false;
  }
  if (written < length) {
    SetError(EINVAL, file + ": Could not write the full value", error);
    return false;
  }
  return true;
}

bool SetContainerParam(ResourceType type, const std::string& path, const std::string& name,
                       int64_t value, ContainerError* error) {
  return WriteControlFile(path + SubsystemNameForType(type) + "." + name, value, error);
}

bool ListThreadsInContainer(const std::string& path, vosklet::ResSet* threads,
                            ContainerError* error) {
  if (!threads->AppendTaskSet(path + "tasks")) {
    SetError(errno, path + "tasks", error);
    return false;
  }
  return true;
}

}  // namespace utils
}  // namespace vosk
