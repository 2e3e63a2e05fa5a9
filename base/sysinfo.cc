#include "base/sysinfo.h"

#include <sys/syscall.h>
#include <unistd.h>

int GetTID() {
  long tid = syscall(SYS_gettid);
  if (tid < 0) return getpid();
  return static_cast<int>(tid);
}
