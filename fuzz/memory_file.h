// A file in memory for fuzz targets whose parser reads a path: each input
// replaces the contents, and path() ("/proc/self/fd/N") opens them afresh.
//
//   static fuzzing::MemoryFile file;
//   file.Set(bytes);
//   util::ElfReader reader(file.path());
//
// One object per target; not thread-safe.
#ifndef FUZZ_MEMORY_FILE_H_
#define FUZZ_MEMORY_FILE_H_

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "base/logging.h"
#include "strings/stringpiece.h"

namespace fuzzing {

class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    PCHECK(fd_ >= 0) << "memfd_create";
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  void Set(StringPiece bytes) {
    PCHECK(ftruncate(fd_, 0) == 0) << "ftruncate";
    size_t done = 0;
    const size_t size = static_cast<size_t>(bytes.size());
    while (done < size) {
      const ssize_t n = pwrite(fd_, bytes.data() + done, size - done,
                               static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      PCHECK(n > 0) << "pwrite";
      done += static_cast<size_t>(n);
    }
  }

  const std::string& path() const { return path_; }

 private:
  const int fd_;
  std::string path_;
};

}  // namespace fuzzing

#endif  // FUZZ_MEMORY_FILE_H_
