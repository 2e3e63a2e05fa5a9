#include "base/proc_maps_iterator.h"

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/procfs_test_util.h"
#include "testing/test.h"

namespace {

using procfs_testing::FakeProc;

struct Mapping {
  unsigned long long start, end, offset;
  std::string flags, filename;
  long long inode;
  unsigned long dev;
};

std::vector<Mapping> ReadAll(ProcMapsIterator* it) {
  std::vector<Mapping> all;
  Mapping m;
  char* flags;
  char* filename;
  while (it->NextExt(&m.start, &m.end, &flags, &m.offset, &m.inode, &filename, &m.dev)) {
    m.flags = flags;
    m.filename = filename;
    all.push_back(m);
  }
  return all;
}

TEST_CASE("a maps line yields its range, permissions, offset, device, inode and path") {
  FakeProc proc;
  proc.Write("4321/task/4321/maps",
      "00400000-0040b000 r-xp 00000000 08:01 1234 /bin/cat\n"
      "7f0000000000-7f0000021000 rw-p 00000000 00:00 0 \n"
      "7f0000100000-7f0000200000 r--s 00001000 fd:02 99     /path with blanks/lib.so\n"
      "this line is not a mapping\n"
      "\n"
      "7ffd0000-7ffd1000 rw-p 00000000 00:00 0                          [stack]");
  ProcMapsIterator::Buffer buffer;
  ProcMapsIterator it(4321, &buffer);
  REQUIRE(it.Valid());
  const std::vector<Mapping> all = ReadAll(&it);
  REQUIRE_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].start, 0x400000u);
  EXPECT_EQ(all[0].end, 0x40b000u);
  EXPECT_EQ(all[0].flags, "r-xp");
  EXPECT_EQ(all[0].offset, 0u);
  EXPECT_EQ(all[0].dev, 0x801u);
  EXPECT_EQ(all[0].inode, 1234);
  EXPECT_EQ(all[0].filename, "/bin/cat");
  EXPECT_EQ(all[1].filename, "");
  EXPECT_EQ(all[1].inode, 0);
  EXPECT_EQ(all[2].filename, "/path with blanks/lib.so");
  EXPECT_EQ(all[2].offset, 0x1000u);
  EXPECT_EQ(all[2].dev, 0xfd02u);
  EXPECT_EQ(all[3].filename, "[stack]");
}

TEST_CASE("a maps file larger than the buffer is read completely across refills") {
  std::string text;
  const int kLines = 400;  // about 24 KiB
  for (int i = 0; i < kLines; ++i) {
    char line[128];
    snprintf(line, sizeof line, "%08x-%08x r-xp 00000000 08:01 %d /usr/lib/library-number-%d.so\n",
             i * 0x1000, (i + 1) * 0x1000, i, i);
    text += line;
  }
  FakeProc proc;
  proc.Write("4321/task/4321/maps", text);
  ProcMapsIterator it(4321);
  const std::vector<Mapping> all = ReadAll(&it);
  REQUIRE_EQ(all.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    CAPTURE(i);
    EXPECT_EQ(all[i].start, static_cast<unsigned long long>(i) * 0x1000);
    EXPECT_EQ(all[i].inode, i);
    EXPECT_EQ(all[i].filename, "/usr/lib/library-number-" + std::to_string(i) + ".so");
  }
}

TEST_CASE("an iterator over a process that does not exist is not valid") {
  ProcMapsIterator it(2147483600);
  EXPECT_FALSE(it.Valid());
  EXPECT_FALSE(it.Next(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_CASE("the calling process's maps hold this code in an executable mapping") {
  ProcMapsIterator::Buffer buffer;
  ProcMapsIterator it(0, &buffer);
  REQUIRE(it.Valid());
  const auto code = reinterpret_cast<unsigned long long>(&ReadAll);
  bool found = false;
  unsigned long long start, end;
  char* flags;
  char* filename;
  while (it.Next(&start, &end, &flags, nullptr, nullptr, &filename)) {
    if (start <= code && code < end) {
      found = true;
      EXPECT_EQ(flags[2], 'x');
      EXPECT(std::string(filename).find("base_test") != std::string::npos);
    }
  }
  EXPECT(found);
}

TEST_CASE("FormatLine writes the maps layout") {
  struct Case {
    const char* flags;
    unsigned long dev;
    const char* expected;
  } cases[] = {
      {"r-xp", 0, "00400000-0040b000 r-xp 00000000 00:00 1234        /bin/cat\n"},
      {"rw-s", 0x801, "00400000-0040b000 rw-- 00000000 08:01 1234        /bin/cat\n"},
      {nullptr, 0, "00400000-0040b000 ---p 00000000 00:00 1234        /bin/cat\n"},
      {"r", 0, "00400000-0040b000 r--p 00000000 00:00 1234        /bin/cat\n"},
      {"rwxp", 0x1234, "00400000-0040b000 rwxp 00000000 12:34 1234        /bin/cat\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    char buffer[200];
    const int n = ProcMapsIterator::FormatLine(buffer, sizeof buffer, 0x400000, 0x40b000,
                                               c.flags, 0, 1234, "/bin/cat", c.dev);
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(n, static_cast<int>(strlen(c.expected)));
  }
  char tiny[20];
  EXPECT_EQ(ProcMapsIterator::FormatLine(tiny, sizeof tiny, 0x400000, 0x40b000, "r-xp", 0,
                                         1234, "/bin/cat", 0),
            0);
}

}  // namespace
