#include "base/raw_logging.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "base/crash_reason.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

// Runs f in a child and returns what it wrote to stderr.
template <typename F>
std::string StderrOf(F f) {
  return testing::RunInChild(f).err;
}

TEST_CASE("a raw line before start-up carries the Unix time and RAW: marker") {
  std::string line = StderrOf([] { RAW_LOG(INFO, "value %d", 42); });
  REQUIRE(line.size() > 40);
  EXPECT_EQ(line.substr(0, 11), "I0000 00:00");
  EXPECT(line.find(" raw_logging_test.cc:") != std::string::npos);
  EXPECT(line.find("] RAW: value 42\n") != std::string::npos);
  EXPECT_EQ(line.back(), '\n');
  // Seconds field: the whole Unix time, then '.' and six digits.
  long seconds = strtol(line.c_str() + 12, nullptr, 10);
  EXPECT(seconds > 1700000000);
}

TEST_CASE("after InitRawLog a raw line shows local civil time") {
  testing::ChildResult r = testing::RunInChild([] {
    setenv("TZ", "UTC", 1);
    base_raw_logging::InitRawLog();
    // time() reads the coarse clock, which can trail the line's precise
    // clock by a tick across a second boundary.
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t before = ts.tv_sec;
    RAW_LOG(WARNING, "civil");
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t after = ts.tv_sec;
    // The prefixes the line may carry, from gmtime of either second.
    for (time_t t : {before, after}) {
      struct tm tm;
      gmtime_r(&t, &tm);
      printf("W%02d%02d %02d:%02d:%02d.|", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
             tm.tm_sec);
    }
  });
  const std::string line = r.err;
  REQUIRE(line.size() > 16);
  const std::string prefix = line.substr(0, 15);
  EXPECT_MESSAGE(r.out.find(prefix + "|") != std::string::npos, line << " vs " << r.out);
  EXPECT(line.find("] RAW: civil\n") != std::string::npos);
}

TEST_CASE("a raw message of 5000 characters is cut to a 2999-byte line") {
  std::string line = StderrOf([] {
    std::string big(5000, 'x');
    RAW_LOG(WARNING, "%s", big.c_str());
  });
  EXPECT_EQ(line.size(), 2999u);
  const std::string notice = " ... (message truncated)\n";
  EXPECT_EQ(line.substr(line.size() - notice.size()), notice);
}

TEST_CASE("raw logging leaves errno unchanged") {
  errno = EBADF;
  RAW_LOG(INFO, "errno check");
  EXPECT_EQ(errno, EBADF);
}

TEST_CASE("a failed raw check is a FATAL line and ends the process") {
  EXPECT_DEATH(RAW_CHECK(1 + 1 == 3, "arithmetic"),
               "] RAW: Check 1 + 1 == 3 failed: arithmetic\n");
  testing::ChildResult r = testing::RunInChild([] { RAW_CHECK(true, "fine"); });
  EXPECT(r.exited);
  EXPECT(r.err.empty());
}

TEST_CASE("a raw FATAL line prints the stack trace and records the crash reason") {
  testing::ChildResult r = testing::RunInChild([] {
    signal(SIGABRT, [](int) {
      const base::CrashReason* reason = base::GetCrashReason();
      char buf[3200];
      const int n = snprintf(buf, sizeof buf, "%s|%d|%s|%d", reason->file, reason->line,
                             reason->message, reason->stack_depth > 0);
      write(1, buf, static_cast<size_t>(n));
      _exit(4);
    });
    RAW_LOG(FATAL, "broken %s", "invariant");
  });
  EXPECT_EQ(r.exit_code, 4);
  const size_t line = r.err.find("] RAW: broken invariant\n");
  REQUIRE(line != std::string::npos);
  EXPECT(r.err.find("    @ ", line) != std::string::npos);
  EXPECT(r.out.find("raw_logging_test.cc|") != std::string::npos);
  EXPECT(r.out.find("|broken invariant\n|1") != std::string::npos);
}

TEST_CASE("DoRawLog advances only when the text fits") {
  char buf[8];
  char* pos = buf;
  int left = sizeof buf;
  EXPECT(DoRawLog(&pos, &left, "%s", "abc"));
  EXPECT_EQ(pos - buf, 3);
  EXPECT_EQ(left, 5);
  EXPECT_FALSE(DoRawLog(&pos, &left, "%s", "defgh"));  // needs 6 with NUL
  EXPECT_EQ(pos - buf, 3);
  EXPECT_EQ(left, 5);
}

void CallVADoRawLog(char** pos, int* left, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VADoRawLog(pos, left, format, args);
  va_end(args);
}

TEST_CASE("VADoRawLog makes room for the truncation notice on overflow") {
  char buf[100];
  char* pos = buf;
  int left = sizeof buf;
  std::string big(200, 'y');
  CallVADoRawLog(&pos, &left, "%s", big.c_str());
  EXPECT_EQ(left, 26);
  EXPECT_EQ(pos - buf, 74);
  // With fewer than 27 bytes left nothing moves.
  char small[20];
  pos = small;
  left = sizeof small;
  CallVADoRawLog(&pos, &left, "%s", big.c_str());
  EXPECT_EQ(left, 20);
  EXPECT_EQ(pos, small);
}

TEST_CASE("RawWrite writes every byte to a raw-opened file") {
  testing::TempDir dir;
  std::string path = dir.File("raw");
  int fd = RawOpenForWriting(path.c_str());
  REQUIRE(fd >= 0);
  std::string data(100000, 'z');
  RawWrite(fd, data.data(), data.size());
  RawClose(fd);
  EXPECT_EQ(testing::ReadFileOrDie(path), data);
}

}  // namespace
