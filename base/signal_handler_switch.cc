#include "base/signal_handler_switch.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/commandlineflags.h"

DEFINE_bool(install_signal_handlers, true, "install the failure handler at all");
DEFINE_string(install_named_signal_handlers, "failure,profiling,rtselectserver,stackdump",
              "comma-separated signal numbers and group names whose handlers may be "
              "installed when install_signal_handlers is true; an item with a leading "
              "'-' is negated; the last matching item wins");
DEFINE_bool(use_alternate_stack_for_signal_handlers, false,
            "run signal handlers on a separate stack");

bool ShouldInstallDefaultSignalHandler(const std::string& group, int signo) {
  const bool always_scanned = group == "hup" || group == "pipe";
  bool result = always_scanned;
  if (!always_scanned && !FLAGS_install_signal_handlers) return result;
  char number[8];
  snprintf(number, sizeof number, "%d", signo);
  const std::string list = FLAGS_install_named_signal_handlers;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    bool negated = false;
    if (!item.empty() && item[0] == '-') {
      negated = true;
      item.erase(0, 1);
    }
    if (!item.empty() && (item == group || item == number)) result = !negated;
    start = end + 1;
  }
  return result;
}

bool UseAlternateSignalHandlerStack() {
  if (!FLAGS_install_signal_handlers) return false;
  if (std::string(FLAGS_install_named_signal_handlers).empty()) return false;
  return FLAGS_use_alternate_stack_for_signal_handlers;
}

int GetRequiredAlternateSignalStackSize() {
  // The C library's signal-stack size follows the processor's register
  // state: with wide vector registers the kernel's signal frame alone
  // takes most of 16 KiB, far above the classic 8192.
  const long page = sysconf(_SC_PAGESIZE);
  const long size = std::max<long>(sysconf(_SC_SIGSTKSZ), 16384);
  return static_cast<int>((size + page - 1) / page * page);
}
