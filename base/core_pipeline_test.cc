#include "base/core_pipeline.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

// The compressors here are cat, /bin/false, a missing program and a small
// filter script made by the test.

namespace {

const char* const kCatArgs[] = {"cat", nullptr};
const char* const kFalseArgs[] = {"false", nullptr};
const char* const kMissingArgs[] = {"missing", nullptr};

std::string ReadAll(int fd) {
  std::string data;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof(buf))) > 0) data.append(buf, static_cast<size_t>(n));
  return data;
}


}  // namespace

TEST_CASE("CreatePipeline picks the first entry that starts") {
  struct Case {
    const char* name;
    CoredumperCompressor list[4];
    int result;
    int chosen;  // index of the chosen entry, -1 for none
  };
  const Case cases[] = {
      {"empty entry first", {{"", nullptr, ".raw"}, {"cat", kCatArgs, ".cat"}, {}}, 0, 0},
      {"missing, then cat",
       {{"/nonexistent/missing", kMissingArgs, ".m"}, {"/bin/cat", kCatArgs, ".cat"}, {}},
       0,
       1},
      {"only missing", {{"/nonexistent/missing", kMissingArgs, ".m"}, {"no-such-program", kMissingArgs, ".n"}, {}}, -1, -1},
      {"missing, then uncompressed", {{"/nonexistent/missing", kMissingArgs, ".m"}, {"", nullptr, ""}, {}}, 0, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const testing::ChildResult r = testing::RunInChild([&] {
      const CoredumperCompressor* chosen = c.list;
      int fds[2] = {-1, -1};
      const int result = CreatePipeline(fds, 256, "/usr/bin:/bin", &chosen);
      const int index = chosen == nullptr || chosen->compressor == nullptr
                            ? -1
                            : static_cast<int>(chosen - c.list);
      std::string echoed = "-";
      if (result == 0 && fds[0] >= 0) {
        write(fds[1], "core bytes", 10);
        close(fds[1]);
        echoed = ReadAll(fds[0]);
      }
      printf("%d %d %d %s", result, index, result == 0 && fds[0] >= 0 ? 1 : 0, echoed.c_str());
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    char expected[64];
    snprintf(expected, sizeof(expected), "%d %d %d %s", c.result, c.chosen,
             c.result == 0 && c.list[c.chosen].compressor[0] != '\0' ? 1 : 0,
             c.result == 0 && c.list[c.chosen].compressor[0] != '\0' ? "core bytes" : "-");
    EXPECT_EQ(r.out, expected);
  }
}

TEST_CASE("a bare name with an empty search-path element runs the name as given") {
  testing::TempDir dir;
  const std::string filter = dir.path() + "/upper";
  {
    FILE* f = fopen(filter.c_str(), "w");
    fputs("#!/bin/sh\nexec tr a-z A-Z\n", f);
    fclose(f);
    chmod(filter.c_str(), 0755);
  }
  const testing::ChildResult r = testing::RunInChild([&] {
    REQUIRE(chdir(dir.path().c_str()) == 0);
    static const char* const args[] = {"upper", nullptr};
    const CoredumperCompressor list[] = {{"upper", args, ".up"}, {}};
    const CoredumperCompressor* chosen = list;
    int fds[2];
    const int result = CreatePipeline(fds, 256, "/nonexistent::/also-missing", &chosen);
    REQUIRE(result == 0);
    write(fds[1], "core", 4);
    close(fds[1]);
    printf("%d %s", chosen == list ? 1 : 0, ReadAll(fds[0]).c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "1 CORE");
}

TEST_CASE("a null or empty list gives a plain pipe") {
  const CoredumperCompressor empty_list[] = {{}};
  for (const CoredumperCompressor* list : {static_cast<const CoredumperCompressor*>(nullptr),
                                           static_cast<const CoredumperCompressor*>(empty_list)}) {
    const CoredumperCompressor* chosen = list;
    int fds[2] = {-1, -1};
    REQUIRE(CreatePipeline(fds, 256, nullptr, &chosen) == 0);
    REQUIRE(fds[0] >= 0);
    EXPECT_EQ(write(fds[1], "x", 1), 1);
    char c = 0;
    EXPECT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);
    close(fds[1]);
  }
}

TEST_CASE("compressed output is cut at the size limit and counts as complete") {
#if defined(__SANITIZE_ADDRESS__)
  // A whole-process core is far too large with the address checker's shadow.
  return;
#endif
  testing::TempDir dir;
  const std::string path = dir.path() + "/core.cat";
  struct Case {
    const char* program;
    const char* const* args;
    size_t limit;
    int result;
    size_t size;  // SIZE_MAX: more than the limit's test, checked as ELF
  };
  const Case cases[] = {
      {"/bin/cat", kCatArgs, 1000, 0, 1000},
      {"/bin/false", kFalseArgs, 1000, 0, 0},  // stops at once: the output ends
  };
  for (const Case& c : cases) {
    CAPTURE(c.program);
    const testing::ChildResult r = testing::RunInChild([&] {
      const CoredumperCompressor list[] = {{c.program, c.args, ""}, {}};
      const CoredumperCompressor* chosen = list;
      int fds[2];
      REQUIRE(CreatePipeline(fds, 256, nullptr, &chosen) == 0);
      WriterParams params;
      memset(&params, 0, sizeof(params));
      params.max_length = c.limit;
      params.compressed_fd = fds[0];
      params.write_fd = fds[1];
      params.out_fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
      fcntl(fds[0], F_SETFL, O_NONBLOCK);
      fcntl(fds[1], F_SETFL, O_NONBLOCK);
      prpsinfo info = {};
      prstatus status = {};
      const pid_t pid = getpid();
      i386_regs regs = {};
      fpregs fp = {};
      const int result = CreateElfCore(&params, PipeWriter, PipeDone, &info, nullptr, &status,
                                       1, &pid, &regs, &fp, nullptr, 4096, 0, pid, nullptr, 0);
      close(fds[1]);
      const int flushed = FlushPipe(&params);
      close(params.out_fd);
      printf("%d %d", result, flushed);
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    EXPECT_EQ(r.out, std::to_string(c.result) + " 0");
    const std::string core = testing::ReadFileOrDie(path);
    EXPECT_EQ(core.size(), c.size);
    if (c.size >= 4) EXPECT_EQ(core.substr(0, 4), "\x7f" "ELF");
  }
}
