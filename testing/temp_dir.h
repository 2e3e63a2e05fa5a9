// A scratch directory for one test, removed with everything in it when the
// object is destroyed. It is made under TEST_TMPDIR when that is set (ctest
// sets it per test binary), else under /tmp.
#ifndef TESTING_TEMP_DIR_H_
#define TESTING_TEMP_DIR_H_

#include <string>

namespace testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Reads a whole file; aborts the test binary when it cannot be read.
std::string ReadFileOrDie(const std::string& path);
// Writes (replacing) a whole file; aborts when it cannot be written.
void WriteFileOrDie(const std::string& path, const std::string& contents);

}  // namespace testing

#endif  // TESTING_TEMP_DIR_H_
