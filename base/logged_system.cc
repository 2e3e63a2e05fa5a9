#include "base/logged_system.h"

#include <errno.h>
#include <stdio.h>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"

int LoggedSystemWithOptionalOutput(const char* command, int vlog_level,
                                   std::string* output) {
  std::string full;
  SStringPrintf(&full, "( %s ) </dev/null 2>&1", command);
  VLOG(vlog_level) << "Executing command: " << command;
  VLOG(3) << "Full command: " << full;

  FILE* f = popen(full.c_str(), "re");
  CHECK(f != NULL) << "popen returned NULL!!!";
  char buffer[10000];
  for (;;) {
    if (fgets(buffer, sizeof buffer, f) != nullptr) {
      VLOG(vlog_level) << "Command output: " << buffer;
      if (output != nullptr) output->append(buffer);
      continue;
    }
    if (ferror(f) && errno == EINTR) {
      clearerr(f);
      continue;
    }
    break;
  }
  const int status = pclose(f);
  VLOG(vlog_level) << "Exit status: " << status;
  return status;
}

int LoggedSystem(const char* command, int vlog_level) {
  return LoggedSystemWithOptionalOutput(command, vlog_level, nullptr);
}

int GetStatusOutput(const char* command, std::string* output) {
  return LoggedSystemWithOptionalOutput(command, 3, output);
}
