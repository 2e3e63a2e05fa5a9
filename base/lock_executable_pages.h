// LockExecutablePages: locks every file-backed mapping of the process into
// memory, so that code and read-only data cannot be paged out. Start-up
// calls it for the memory-locking style "executable". The locking call
// goes through MLockWrapper, so that tests can replace it.
//
//   std::string error;
//   if (!base::LockExecutablePages(&error)) LOG(ERROR) << error;
//
// Pages locked before a failure stay locked. Thread-compatible.
#ifndef BASE_LOCK_EXECUTABLE_PAGES_H_
#define BASE_LOCK_EXECUTABLE_PAGES_H_

#include <stddef.h>
#include <sys/types.h>

#include <string>

namespace base {

// The one locking call: 0 on success, nonzero with errno set on failure.
class MLockWrapper {
 public:
  virtual int MLock(const void* address, size_t length) = 0;
  virtual ~MLockWrapper() = default;
};

// MLock through mlock(2).
class MLockWrapperImpl : public MLockWrapper {
 public:
  int MLock(const void* address, size_t length) override;
};

// The calling process's mappings through mlock(2). On failure the reason
// goes to *error, or to the ERROR log when error is null.
bool LockExecutablePages(std::string* error);

// The same for process pid (0: the calling process) through wrapper.
bool LockExecutablePagesInternal(pid_t pid, MLockWrapper* wrapper, std::string* error);

}  // namespace base

#endif  // BASE_LOCK_EXECUTABLE_PAGES_H_
