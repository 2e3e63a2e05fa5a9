#include "base/status_message.h"

#include <stdio.h>

#include <charconv>

#include "base/auxiliary/task_status.h"
#include "base/commandlineflags.h"
#include "base/logger.h"
#include "base/logging.h"
#include "base/procfs.h"

DEFINE_bool(status_messages_to_status_file, false,
            "StatusMessage also writes its progress into the task status file");

void StatusMessage(int64 done, int64 total) {
  // " (%.1f%%)", formatted the same in every locale.
  char percent[48] = "";
  if (total > 0 && done >= 0 && total >= done) {
    char number[32];
    const std::to_chars_result r =
        std::to_chars(number, number + sizeof number - 1,
                      100.0 * static_cast<double>(done) / static_cast<double>(total),
                      std::chars_format::fixed, 1);
    *r.ptr = '\0';
    snprintf(percent, sizeof percent, " (%s%%)", number);
  }
  LOG(INFO) << "STATUS: " << done << " of " << total;
  if (FLAGS_status_messages_to_status_file) {
    char text[100];
    snprintf(text, sizeof text, "%lld of %lld%s\n", static_cast<long long>(done),
             static_cast<long long>(total), percent);
    PELQStatusMessage(text);
  }
  LOG(INFO) << "Memory Footprint: " << VirtualProcessSize() / 1024 << "K.";
  FlushLogFiles(base_logging::INFO);
}

void PELQStatusMessage(const char* text) {
  if (!base::TaskStatus::CreateStatusFile(text, false)) {
    PLOG(WARNING) << "Couldn't write status file, msg: " << text;
  }
}
