#include "base/log_files.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/commandlineflags.h"
#include "base/commandlineflags_env.h"
#include "base/log_destination.h"
#include "base/logging.h"
#include "base/once.h"

DEFINE_string(log_dir, base_logging::DefaultLogDir().c_str(),
              "If specified, logfiles are written into this directory instead "
              "of the default logging directory.");
DEFINE_int32(max_log_size,
             static_cast<int32>(Int64FromEnv("TAVREL_MAX_LOG_MB", 1800)),
             "approx. maximum log file size (in MB). A value of 0 will be "
             "silently overridden to 1.");

namespace {

using base_logging::LogDestination;

TavrelOnceType logging_directories_once = TAVREL_ONCE_INIT;
std::vector<std::string>* logging_directories_list;  // set once

void InitLoggingDirectories() {
  logging_directories_list = new std::vector<std::string>;
  if (FLAGS_log_dir.empty()) {
    GetTempDirectories(logging_directories_list);
    logging_directories_list->push_back("./");
  } else {
    logging_directories_list->push_back(FLAGS_log_dir);
  }
}

}  // namespace

namespace base_logging {

int MaxLogSize() { return FLAGS_max_log_size > 0 ? FLAGS_max_log_size : 1; }

std::string DefaultLogDir() {
  const char* names[] = {"TAVREL_LOG_DIR", "TEST_TMPDIR"};
  for (const char* name : names) {
    const char* dir = getenv(name);
    if (dir != nullptr && dir[0] != '\0') return dir;
  }
  return "";
}

}  // namespace base_logging

void FlushLogFilesUnsafe(LogSeverity min_severity) {
  LogDestination::FlushLogFilesUnsafe(min_severity);
}

void SetLogDestination(LogSeverity severity, const char* base_name) {
  assert(severity >= 0 && severity < NUM_SEVERITIES);
  LogDestination::log_destination(severity)->file_object()->SetBasename(base_name);
}

void SetLogSymlink(LogSeverity severity, const char* link_name) {
  CHECK_GE(severity, 0);
  CHECK_LT(severity, NUM_SEVERITIES);
  LogDestination::log_destination(severity)->file_object()->SetSymlinkBasename(link_name);
}

void SetLogFilenameExtension(const char* extension) {
  for (int s = 0; s < NUM_SEVERITIES; ++s) {
    LogDestination::log_destination(s)->file_object()->SetExtension(extension);
  }
}

void SetLogFilePermissions(int permissions) {
  assert(permissions >= 0);
  for (int s = 0; s < NUM_SEVERITIES; ++s) {
    LogDestination::log_destination(s)->file_object()->SetPermissions(permissions);
  }
}

void SetStderrLogging(LogSeverity min_severity) {
  assert(min_severity >= 0 && min_severity < NUM_SEVERITIES);
  LogDestination::SetStderrThreshold(min_severity);
}

std::string GetLogPath(LogSeverity severity) {
  assert(severity >= 0 && severity < NUM_SEVERITIES);
  return LogDestination::log_destination(severity)->file_object()->GetLogPath();
}

void LogToStderr() {
  SetStderrLogging(base_logging::INFO);
  for (int s = 0; s < NUM_SEVERITIES; ++s) SetLogDestination(s, "");
}

const std::vector<std::string>& GetLoggingDirectories() {
  TavrelOnceInit(&logging_directories_once, &InitLoggingDirectories);
  return *logging_directories_list;
}

void GetTempDirectories(std::vector<std::string>* list) {
  list->clear();
  const char* candidates[] = {getenv("TEST_TMPDIR"), getenv("TMPDIR"), getenv("TMP"),
                              "/export/hda3/tmp", "/tmp"};
  for (const char* candidate : candidates) {
    if (candidate == nullptr || candidate[0] == '\0') continue;
    std::string dir = candidate;
    if (dir.back() != '/') dir += '/';
    list->push_back(dir);
    struct stat st;
    if (stat(candidate, &st) == 0 && S_ISDIR(st.st_mode)) return;
  }
}

void GetExistingTempDirectories(std::vector<std::string>* list) {
  GetTempDirectories(list);
  for (auto it = list->begin(); it != list->end();) {
    if (access(it->c_str(), F_OK) != 0) {
      it = list->erase(it);
    } else {
      ++it;
    }
  }
}

void TestOnly_ClearLoggingDirectoriesList() {
  static const char kWarning[] =
      "TestOnly_ClearLoggingDirectoriesList should only be called from test code.\n";
  fputs(kWarning, stderr);
  delete logging_directories_list;
  logging_directories_list = nullptr;
  base::subtle::Release_Store(&logging_directories_once.state, kOnceIdle);
}

void TestOnly_SetLoggingDirectoriesList(std::vector<std::string>* list) {
  static const char kWarning[] =
      "TestOnly_SetLoggingDirectoriesList should only be called from test code.\n";
  fputs(kWarning, stderr);
  base::subtle::Release_Store(&logging_directories_once.state, kOnceComplete);
  delete logging_directories_list;
  logging_directories_list = list;
}
