// The file writer of one severity: the default logger (base/logger.h) of
// each log destination. It creates its file on the first line, named
//
//   <dir>/<program>.<host>.<user>.log.<SEVERITY>.<YYYYMMDD-HHMMSS>.<pid>
//
// (or <base name><extension><time part> after SetLogDestination), writes a
// six-line header, points the symlink <program>.<SEVERITY> at it, buffers
// lines in stdio and flushes them by size, age and force, and starts a new
// file once the old one has passed max_log_size megabytes.
//
// Internal to the logging code: the rest of the system reaches it through
// the functions of base/log_files.h. Thread-safe: every operation holds the
// object's lock, except FlushUnsafe.
#ifndef BASE_LOG_FILE_OBJECT_H_
#define BASE_LOG_FILE_OBJECT_H_

#include <stdio.h>
#include <time.h>

#include <string>

#include "base/integral_types.h"
#include "base/log_severity.h"
#include "base/logger.h"
#include "base/mutex.h"

namespace base_logging {

class LogFileObject : public base::Logger {
 public:
  // base_name may be null: automatic naming in the logging directories.
  LogFileObject(LogSeverity severity, const char* base_name);
  ~LogFileObject() override;

  LogFileObject(const LogFileObject&) = delete;
  LogFileObject& operator=(const LogFileObject&) = delete;

  // A zero timestamp never starts a new file: Write(true, 0, "", 0) only
  // flushes, and text written with it goes to the open file, if any.
  void Write(bool force_flush, time_t timestamp, const char* message,
             int length) override;
  void Flush() override;
  uint32 LogSize() override;

  // Flushes stdio's buffer without the lock, for the failure signal
  // handler, which may have interrupted a thread holding it.
  void FlushUnsafe();

  // Null returns to automatic naming; "" turns this severity's file off;
  // another name is used as the start of the file name. A change closes the
  // open file.
  void SetBasename(const char* base_name);
  // The base name of the symlinks to the newest file; "" makes none.
  void SetSymlinkBasename(const char* link_name);
  // Inserted between the base name and the time part.
  void SetExtension(const char* extension);
  // Mode of new files; 0 means 0664.
  void SetPermissions(int mode);
  // The path of the open file, or "" when none is open.
  std::string GetLogPath();

 private:
  void FlushUnlocked();                      // requires lock_
  void CloseLogfile();                       // requires lock_
  bool CreateLogfile(const std::string& time_part);  // requires lock_
  // Opens a file for a line at timestamp; false when none could be made.
  bool OpenLogfile(time_t timestamp);        // requires lock_

  Mutex lock_;
  bool explicit_name_;        // guarded by lock_
  std::string base_name_;     // guarded by lock_
  std::string link_name_;     // guarded by lock_
  std::string current_path_;  // guarded by lock_
  bool link_name_set_;        // guarded by lock_
  std::string extension_;     // guarded by lock_
  int file_mode_;             // guarded by lock_
  FILE* file_;                // guarded by lock_
  const int severity_;
  uint32 unflushed_bytes_;    // guarded by lock_
  uint32 file_bytes_;         // guarded by lock_; header included
  int64 flush_deadline_;      // guarded by lock_; a CycleClock time
  time_t opened_at_;          // guarded by lock_
};

}  // namespace base_logging

#endif  // BASE_LOG_FILE_OBJECT_H_
