#include "base/lock_executable_pages.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/proc_maps_iterator.h"
#include "base/stringprintf.h"

DECLARE_bool(silent_init);

namespace base {

namespace {

void Report(const std::string& text, std::string* error) {
  if (error != nullptr) {
    *error = text;
  } else {
    LOG(ERROR) << text;
  }
}

}  // namespace

int MLockWrapperImpl::MLock(const void* address, size_t length) { return mlock(address, length); }

bool LockExecutablePages(std::string* error) {
  MLockWrapperImpl wrapper;
  return LockExecutablePagesInternal(0, &wrapper, error);
}

bool LockExecutablePagesInternal(pid_t pid, MLockWrapper* wrapper, std::string* error) {
  ProcMapsIterator it(pid);
  if (!it.Valid()) {
    Report("Invalid ProcMapsIterator; can't mlock anything", error);
    return false;
  }
  const unsigned long long page = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
  unsigned long long bytes = 0;
  long calls = 0;
  unsigned long long start, end, offset;
  char* flags;
  char* filename;
  while (it.Next(&start, &end, &flags, &offset, nullptr, &filename)) {
    if (filename[0] != '/' || strstr(filename, "hugetlbfs") != nullptr ||
        strncmp(flags, "---p", 4) == 0) {
      continue;
    }
    const unsigned long long rounded = start / page * page;
    ++calls;
    bytes += end - rounded;
    if (wrapper->MLock(reinterpret_cast<const void*>(rounded), end - rounded) != 0) {
      const int err = errno;
      Report(StringPrintf("Could not lock page starting at 0x%llx: %s [%d]", rounded,
                          strerror(err), err),
             error);
      return false;
    }
  }
  if (!FLAGS_silent_init) {
    LOG(INFO) << "mlock()-ed " << bytes << " bytes using " << calls << " syscalls.";
  }
  return true;
}

}  // namespace base
