#include "corevane/api/base/line_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using corevane::api::base::internal::LineReader;

// Every line the reader returns for contents through a buffer of length.
std::vector<std::string> ReadLines(const std::string& contents, size_t length) {
  testing::TempDir dir;
  testing::WriteFileOrDie(dir.File("f"), contents);
  const int fd = open(dir.File("f").c_str(), O_RDONLY);
  REQUIRE(fd >= 0);
  std::vector<char> buffer(length);
  LineReader reader(fd, buffer.data(), buffer.size());
  std::vector<std::string> lines;
  int err = -1;
  while (const char* line = reader.Next(&err)) {
    lines.push_back(line);
    EXPECT_EQ(err, 0);
  }
  EXPECT_EQ(err, 0);
  close(fd);
  return lines;
}

TEST_CASE("LineReader returns NUL-terminated lines with their newlines") {
  struct Case {
    const char* name;
    std::string contents;
    size_t length;
    std::vector<std::string> lines;
  };
  const std::string thirty(30, 'x');
  const Case cases[] = {
      {"two lines", "Version: 6\nContents\n", 80, {"Version: 6\n", "Contents\n"}},
      {"last line without newline", "a\nbc", 80, {"a\n", "bc"}},
      {"empty file", "", 80, {}},
      {"empty lines", "\n\n", 80, {"\n", "\n"}},
      {"30 characters through 20 bytes", thirty + "\n", 20,
       {std::string(19, 'x'), std::string(11, 'x') + "\n"}},
      {"lines spanning refills", "0123456\n89\nabcdefgh\n", 10,
       {"0123456\n", "89\n", "abcdefgh\n"}},
      {"a line exactly filling the buffer", "012345678\nz\n", 10,
       {"012345678", "\n", "z\n"}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT(ReadLines(c.contents, c.length) == c.lines);
  }
}

TEST_CASE("LineReader restores the byte under each line's terminator") {
  testing::TempDir dir;
  testing::WriteFileOrDie(dir.File("f"), "ab\ncd\nef\n");
  const int fd = open(dir.File("f").c_str(), O_RDONLY);
  char buffer[80];
  LineReader reader(fd, buffer, sizeof(buffer));
  int err;
  EXPECT_EQ(std::string(reader.Next(&err)), "ab\n");
  EXPECT_EQ(buffer[3], '\0');
  EXPECT_EQ(std::string(reader.Next(&err)), "cd\n");
  EXPECT_EQ(buffer[3], 'c');
  EXPECT_EQ(buffer[6], '\0');
  EXPECT_EQ(std::string(reader.Next(&err)), "ef\n");
  EXPECT(reader.Next(&err) == nullptr);
  close(fd);
}

TEST_CASE("LineReader reports a read error through err") {
  const int fd = open(".", O_RDONLY | O_DIRECTORY);
  REQUIRE(fd >= 0);
  char buffer[16];
  LineReader reader(fd, buffer, sizeof(buffer));
  int err = 0;
  EXPECT(reader.Next(&err) == nullptr);
  EXPECT_EQ(err, EISDIR);
  close(fd);
}

}  // namespace
