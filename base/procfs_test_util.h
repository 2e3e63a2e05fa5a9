// Test support for the /proc readers: a fake /proc tree under a temporary
// directory, which the flag procfs_prefix points at while the object lives.
#ifndef BASE_PROCFS_TEST_UTIL_H_
#define BASE_PROCFS_TEST_UTIL_H_

#include <sys/stat.h>

#include <string>

#include "base/procfs.h"
#include "testing/temp_dir.h"

namespace procfs_testing {

class FakeProc {
 public:
  FakeProc() {
    saved_ = FLAGS_procfs_prefix;
    FLAGS_procfs_prefix = dir_.path();
    mkdir(dir_.File("proc").c_str(), 0755);
  }
  ~FakeProc() { FLAGS_procfs_prefix = saved_; }
  FakeProc(const FakeProc&) = delete;
  FakeProc& operator=(const FakeProc&) = delete;

  // Writes /proc/<relative> under the prefix, making its directories.
  void Write(const std::string& relative, const std::string& contents) {
    std::string path = dir_.path() + "/proc";
    size_t pos = 0;
    for (size_t slash; (slash = relative.find('/', pos)) != std::string::npos;
         pos = slash + 1) {
      path += "/" + relative.substr(pos, slash - pos);
      mkdir(path.c_str(), 0755);
    }
    testing::WriteFileOrDie(path + "/" + relative.substr(pos), contents);
  }
  std::string Path(const std::string& relative) const {
    return dir_.path() + "/proc/" + relative;
  }
  const std::string& root() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
  std::string saved_;
};

}  // namespace procfs_testing

#endif  // BASE_PROCFS_TEST_UTIL_H_
