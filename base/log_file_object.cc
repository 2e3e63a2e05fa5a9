#include "base/log_file_object.h"

#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/atomicops.h"
#include "base/build_data.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_argv.h"
#include "base/cycleclock.h"
#include "base/cycletimer.h"
#include "base/log_destination.h"
#include "base/log_files.h"
#include "base/stringprintf.h"
#include "base/strerror.h"
#include "base/sysinfo.h"

DEFINE_int32(logbufsecs, 30,
             "Buffer log messages for at most this many seconds");
DEFINE_string(log_link, "",
              "Put additional links to the log files in this directory");
DEFINE_bool(stop_logging_if_full_disk, false,
            "Stop attempting to log to disk if the disk is full.");

namespace base_logging {
namespace {

// Set when a write found the disk full; lines are dropped until the next
// flush deadline of the file that found it. One plain flag for all files.
Atomic32 stop_writing = 0;  // no barrier: a hint, not a guard

const int kPageSize = getpagesize();

// Written data is dropped from the page cache at every such boundary.
const uint32 kDropCacheBoundary = 1u << 18;

const int kDefaultFileMode = 0664;

// The node name from uname, or "" when that fails.
std::string NodeName() {
  struct utsname buf;
  if (uname(&buf) != 0) return "";
  return buf.nodename;
}

}  // namespace

LogFileObject::LogFileObject(LogSeverity severity, const char* base_name)
    : explicit_name_(base_name != nullptr),
      base_name_(base_name != nullptr ? base_name : ""),
      link_name_set_(false),
      file_mode_(0),
      file_(nullptr),
      severity_(severity),
      unflushed_bytes_(0),
      file_bytes_(0),
      flush_deadline_(0),
      opened_at_(0) {
  assert(severity >= 0);
  assert(severity < NUM_SEVERITIES);
}

LogFileObject::~LogFileObject() {
  MutexLock l(&lock_);
  CloseLogfile();
}

void LogFileObject::SetBasename(const char* base_name) {
  MutexLock l(&lock_);
  if (base_name == nullptr) {
    explicit_name_ = false;
    base_name_.clear();
    CloseLogfile();
    return;
  }
  explicit_name_ = true;
  if (base_name_ != base_name) {
    base_name_ = base_name;
    CloseLogfile();
  }
}

void LogFileObject::SetSymlinkBasename(const char* link_name) {
  MutexLock l(&lock_);
  link_name_ = link_name != nullptr ? link_name : "";
  link_name_set_ = true;
}

void LogFileObject::SetExtension(const char* extension) {
  MutexLock l(&lock_);
  const std::string value = extension != nullptr ? extension : "";
  if (value != extension_) {
    CloseLogfile();
    extension_ = value;
  }
}

void LogFileObject::SetPermissions(int mode) {
  MutexLock l(&lock_);
  if (mode != file_mode_) {
    CloseLogfile();
    file_mode_ = mode;
  }
}

std::string LogFileObject::GetLogPath() {
  MutexLock l(&lock_);
  return current_path_;
}

uint32 LogFileObject::LogSize() {
  MutexLock l(&lock_);
  return file_bytes_;
}

void LogFileObject::Flush() {
  MutexLock l(&lock_);
  FlushUnlocked();
}

void LogFileObject::FlushUnsafe() {
  FILE* file = file_;
  if (file != nullptr) fflush(file);
}

void LogFileObject::FlushUnlocked() {
  if (file_ != nullptr) {
    fflush(file_);
    unflushed_bytes_ = 0;
  }
  const int64 usecs = static_cast<int64>(FLAGS_logbufsecs) * 1000000;
  flush_deadline_ = CycleClock::Now() + CycleTimer().UsecToCycles(usecs);
}

void LogFileObject::CloseLogfile() {
  if (file_ == nullptr) return;
  fclose(file_);
  file_ = nullptr;
  current_path_.clear();
  opened_at_ = 0;
}

bool LogFileObject::CreateLogfile(const std::string& time_part) {
  current_path_.clear();
  const std::string path = base_name_ + extension_ + time_part;
  const int mode = file_mode_ != 0 ? file_mode_ : kDefaultFileMode;
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    fprintf(stderr, "Could not open the log file '%s': %s\n", path.c_str(),
            StrError(errno).c_str());
    return false;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  // The umask must not narrow an explicitly chosen mode.
  if (file_mode_ != 0) chmod(path.c_str(), file_mode_);
  file_ = fdopen(fd, "a");
  if (file_ == nullptr) {
    fprintf(stderr, "Could not fdopen the log file '%s': %s\n", path.c_str(),
            StrError(errno).c_str());
    close(fd);
    unlink(path.c_str());
    return false;
  }

  if (!link_name_set_) {
    link_name_ = ProgramInvocationShortName();
    link_name_set_ = true;
  }
  if (!link_name_.empty()) {
    const std::string link_name =
        StringPrintf("%s.%s", link_name_.c_str(), LogSeverityNames[severity_]);
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
    // A relative link, so that the directory may be moved or mounted
    // elsewhere. Errors are ignored: the link is a convenience.
    const std::string link_path = directory + link_name;
    unlink(link_path.c_str());
    (void)!symlink(target.c_str(), link_path.c_str());
    if (!FLAGS_log_link.empty()) {
      std::string extra_link;
      SStringPrintf(&extra_link, "%s/%s", FLAGS_log_link.c_str(), link_name.c_str());
      unlink(extra_link.c_str());
      (void)!symlink(path.c_str(), extra_link.c_str());
    }
  }
  current_path_ = path;
  return true;
}

bool LogFileObject::OpenLogfile(time_t timestamp) {
  struct tm tm;
  localtime_r(&timestamp, &tm);
  const std::string time_part =
      StringPrintf("%04d%02d%02d-%02d%02d%02d.%d", tm.tm_year + 1900, tm.tm_mon + 1,
                   tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, GetMainThreadPid());
  if (explicit_name_) {
    if (!CreateLogfile(time_part)) return false;
  } else {
    std::string stem = ProgramInvocationShortName();
    std::string user = MyUserName();
    if (user.empty()) user = "invalid-user";
    StringAppendF(&stem, ".%s.%s.log.%s.", NodeName().c_str(), user.c_str(),
                  LogSeverityNames[severity_]);
    bool created = false;
    for (const std::string& directory : GetLoggingDirectories()) {
      SStringPrintf(&base_name_, "%s/%s", directory.c_str(), stem.c_str());
      if (CreateLogfile(time_part)) {
        created = true;
        break;
      }
    }
    if (!created) {
      opened_at_ = timestamp;
      return false;
    }
  }

  const std::string header = StringPrintf(
      "Log file created at: %04d/%02d/%02d %02d:%02d:%02d\n"
      "Running on machine: %s\n"
      "Binary: %s\n"
      "Binary: Built at %s\n"
      "Binary: Built for %s\n"
      "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg\n",
      tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
      LogDestination::hostname(), BuildData::Timestamp(), BuildData::BuildInfo(),
      BuildData::TargetPlatform());
  fwrite(header.data(), 1, header.size(), file_);
  file_bytes_ += static_cast<uint32>(header.size());
  unflushed_bytes_ += static_cast<uint32>(header.size());
  opened_at_ = timestamp;
  return true;
}

void LogFileObject::Write(bool force_flush, time_t timestamp, const char* message,
                          int length) {
  MutexLock l(&lock_);
  // An empty explicit name switches this severity's file off.
  if (explicit_name_ && base_name_.empty()) return;

  if (timestamp != 0) {
    // At most one new file per second of message time: file names carry
    // the time to the second.
    if (file_bytes_ >> 20 >= static_cast<uint32>(MaxLogSize()) && opened_at_ != timestamp) {
      CloseLogfile();
      unflushed_bytes_ = 0;
      file_bytes_ = 0;
    }
    if (file_ == nullptr && !OpenLogfile(timestamp)) return;
  } else if (file_ == nullptr) {
    // A flush request, or text that belongs to lines already written: no
    // file is started for it.
    return;
  }

  if (base::subtle::NoBarrier_Load(&stop_writing) != 0) {
    if (CycleClock::Now() >= flush_deadline_) base::subtle::NoBarrier_Store(&stop_writing, 0);
    return;
  }

  errno = 0;
  fwrite(message, 1, static_cast<size_t>(length), file_);
  if (FLAGS_stop_logging_if_full_disk && errno == ENOSPC) {
    base::subtle::NoBarrier_Store(&stop_writing, 1);
    return;
  }
  file_bytes_ += static_cast<uint32>(length);
  unflushed_bytes_ += static_cast<uint32>(length);

  if (force_flush || unflushed_bytes_ >= 1000000 || CycleClock::Now() >= flush_deadline_) {
    const uint32 flushed = unflushed_bytes_;
    FlushUnlocked();
    if (file_bytes_ / kDropCacheBoundary > (file_bytes_ - flushed) / kDropCacheBoundary) {
      // Long-running logging must not fill the page cache.
      const off_t length_to_drop = static_cast<off_t>(file_bytes_ & ~(kPageSize - 1));
      posix_fadvise(fileno(file_), 0, length_to_drop, POSIX_FADV_DONTNEED);
    }
  }
}

}  // namespace base_logging
