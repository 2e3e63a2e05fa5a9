#include "base/auxiliary/task_status.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/debug_writers.h"
#include "base/macros.h"
#include "base/stack_dump.h"

namespace base {
namespace {

// errno as it was at construction, restored at destruction.
class ErrnoKeeper {
 public:
  ErrnoKeeper() : saved_(errno) {}
  ~ErrnoKeeper() { errno = saved_; }

 private:
  const int saved_;
};

}  // namespace

bool TaskStatus::CreateStatusFile(const char* text, bool emit_stack_link) {
  ErrnoKeeper keep_errno;
  const char* dir = getenv("TAVREL_STATUS_DIR");
  if (dir == nullptr) return true;
  char path[4096];
  char temp[4096 + 4];
  if (snprintf(path, sizeof path, "%s/STATUS", dir) >= static_cast<int>(sizeof path)) {
    return false;
  }
  snprintf(temp, sizeof temp, "%s.new", path);
  int fd;
  do {
    fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // Write errors are not detected: the rename still publishes what there is.
  (void)!write(fd, text, strlen(text));
  if (emit_stack_link) RunSymbolizeUrlEmitter(fd);
  close(fd);
  return rename(temp, path) == 0;
}

ATTRIBUTE_NOINLINE void TaskStatus::RunSymbolizeUrlEmitter(int fd) {
  ErrnoKeeper keep_errno;
  DebugStackTraceHook::Hook hook = DebugStackTraceHook::GetHook();
  if (hook == nullptr) return;
  void* const arg = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  DebugWriteToFD(" <a href=\"", arg);
  SavedStackTrace trace;
  trace.CreateCurrent(1);
  hook(trace.stack(), trace.depth(), DebugWriteToFD, arg);
  DebugWriteToFD("\"><b>stack trace</b></a>", arg);
}

}  // namespace base
