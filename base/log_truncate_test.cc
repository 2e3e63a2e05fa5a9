#include "base/log_truncate.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/commandlineflags_declare.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

DECLARE_int32(max_log_size);

namespace {

// size bytes whose value is a function of the position.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

TEST_CASE("a file over the limit keeps its last bytes, one under it stays") {
  testing::TempDir dir;
  const std::string big = Pattern(5 << 20), small = Pattern(3 << 20);
  testing::WriteFileOrDie(dir.File("big"), big);
  testing::WriteFileOrDie(dir.File("small"), small);
  testing::ChildResult r = testing::RunInChild([&] {
    TruncateLogFile(dir.File("big").c_str(), 4 << 20, 1 << 20);
    TruncateLogFile(dir.File("small").c_str(), 4 << 20, 1 << 20);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(testing::ReadFileOrDie(dir.File("big")) == big.substr(4 << 20));
  EXPECT(testing::ReadFileOrDie(dir.File("small")) == small);
  EXPECT(r.err.find("] Truncating " + dir.File("big") + " to 1048576 bytes\n") !=
         std::string::npos);
  EXPECT_EQ(r.err.find("Truncating " + dir.File("small")), std::string::npos);
}

TEST_CASE("a file not larger than keep is left alone") {
  testing::TempDir dir;
  const std::string text = Pattern(10000);
  testing::WriteFileOrDie(dir.File("f"), text);
  testing::ChildResult r = testing::RunInChild([&] {
    TruncateLogFile(dir.File("f").c_str(), 100, 10000);
  });
  EXPECT(testing::ReadFileOrDie(dir.File("f")) == text);
}

TEST_CASE("a symlink is followed only under /proc/self/fd/") {
  testing::TempDir dir;
  const std::string text = Pattern(30000);
  testing::WriteFileOrDie(dir.File("target"), text);
  symlink(dir.File("target").c_str(), dir.File("link").c_str());
  testing::ChildResult r = testing::RunInChild([&] {
    TruncateLogFile(dir.File("link").c_str(), 100, 1000);
  });
  EXPECT(testing::ReadFileOrDie(dir.File("target")) == text);
  EXPECT(r.err.find("] Unable to open " + dir.File("link") + ": ") != std::string::npos);

  testing::ChildResult through_fd = testing::RunInChild([&] {
    const int fd = open(dir.File("target").c_str(), O_WRONLY | O_APPEND);
    TruncateLogFile(("/proc/self/fd/" + std::to_string(fd)).c_str(), 100, 1000);
  });
  REQUIRE_MESSAGE(through_fd.exited, through_fd.Describe());
  EXPECT(testing::ReadFileOrDie(dir.File("target")) == text.substr(29000));
}

TEST_CASE("stdout redirected to a file is cut to its last MiB past max_log_size") {
  testing::TempDir dir;
  const std::string text = Pattern((1 << 20) + 5000);
  testing::WriteFileOrDie(dir.File("out"), text);
  testing::ChildResult r = testing::RunInChild([&] {
    const int fd = open(dir.File("out").c_str(), O_WRONLY | O_APPEND);
    dup2(fd, 1);
    close(fd);
    TruncateStdoutStderr();  // 1 MiB + 5000 bytes is below 1800 MB
    FLAGS_max_log_size = 1;
    TruncateStdoutStderr();  // stderr is a pipe: not a regular file
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(testing::ReadFileOrDie(dir.File("out")) == text.substr(5000));
  EXPECT_EQ(r.err.find("Truncating /proc/self/fd/2"), std::string::npos);
}

TEST_CASE("a missing file is reported") {
  testing::ChildResult r = testing::RunInChild([] {
    TruncateLogFile("/no/such/file", 0, 0);
  });
  EXPECT(r.err.find("] Unable to open /no/such/file: No such file or directory [2]\n") !=
         std::string::npos);
}

}  // namespace
