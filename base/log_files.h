// Control of the log files. After start-up has parsed the flags, every
// line of severity S goes to the log file of S and of every lower severity
// (so the INFO file holds everything), in the directory given by the flag
// log_dir or else the first usable temporary directory:
//
//   /tmp/server.host7.alice.log.WARNING.20261216-130507.4242
//   /tmp/server.WARNING -> server.host7.alice.log.WARNING.20261216-130507.4242
//
// These functions change names, permissions and the copy to stderr at run
// time:
//
//   SetLogDestination(base_logging::INFO, "/var/log/server/info.");
//   SetLogDestination(base_logging::WARNING, "");   // no WARNING file
//   LogToStderr();                                  // no files at all
//
// Thread-safe. Invalid severities and a negative mode end the process.
#ifndef BASE_LOG_FILES_H_
#define BASE_LOG_FILES_H_

#include <string>
#include <vector>

#include "base/log_severity.h"
#include "base/logger.h"

// Flushes the log files of min_severity and above without taking their
// locks: only for the failure signal handler.
void FlushLogFilesUnsafe(LogSeverity min_severity);

// The start of the file names of severity: null returns to automatic
// naming, "" writes no file for it, anything else is followed by the
// extension and the time part.
void SetLogDestination(LogSeverity severity, const char* base_name);
// The base name of the symlinks to the newest file of severity ("" for
// none); the severity name is appended.
void SetLogSymlink(LogSeverity severity, const char* link_name);
// Inserted between base name and time part, for every severity.
void SetLogFilenameExtension(const char* extension);
// The mode of new log files (0 means 0664), for every severity.
void SetLogFilePermissions(int permissions);
// Lines of min_severity and above are copied to stderr (the flag
// stderrthreshold).
void SetStderrLogging(LogSeverity min_severity);
// The path of severity's open log file, or "" when none is open.
std::string GetLogPath(LogSeverity severity);
// Everything to stderr, no files.
void LogToStderr();

// The directories log files are made in, computed once: the flag log_dir
// alone when set, else the first existing temporary directory of
// GetTempDirectories followed by "./".
const std::vector<std::string>& GetLoggingDirectories();
// The candidates TEST_TMPDIR, TMPDIR, TMP, /export/hda3/tmp and /tmp, each
// ending in '/', up to the first one that is an existing directory.
void GetTempDirectories(std::vector<std::string>* list);
// GetTempDirectories without the entries that do not exist.
void GetExistingTempDirectories(std::vector<std::string>* list);
// For tests: forget the list, so that the next use computes it again; or
// replace it (taking ownership of list).
void TestOnly_ClearLoggingDirectoriesList();
void TestOnly_SetLoggingDirectoriesList(std::vector<std::string>* list);

namespace base_logging {

// The flag max_log_size when positive, else 1 (megabytes).
int MaxLogSize();
// The default of the flag log_dir: TAVREL_LOG_DIR, else TEST_TMPDIR, when
// set and not empty; else "".
std::string DefaultLogDir();

}  // namespace base_logging

#endif  // BASE_LOG_FILES_H_
