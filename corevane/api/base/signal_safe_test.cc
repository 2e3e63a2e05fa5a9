#include "corevane/api/base/signal_safe.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

using namespace corevane::api::base::internal;

TEST_CASE("signal_safe_open creates with a mode and reads back what was written") {
  testing::TempDir dir;
  const std::string path = dir.File("f");
  const int fd = signal_safe_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
  REQUIRE(fd >= 0);
  size_t written = 0;
  EXPECT_EQ(signal_safe_write(fd, "hello world", 11, &written), 11);
  EXPECT_EQ(written, 11u);
  EXPECT_EQ(signal_safe_close(fd), 0);
  struct stat st;
  REQUIRE(stat(path.c_str(), &st) == 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u & ~[] { mode_t m = umask(0); umask(m); return m; }());

  const int in = signal_safe_open(path.c_str(), O_RDONLY);
  REQUIRE(in >= 0);
  char buf[64];
  size_t nread = 99;
  EXPECT_EQ(signal_safe_read(in, buf, sizeof(buf), &nread), 11);
  EXPECT_EQ(nread, 11u);
  EXPECT_EQ(std::string(buf, 11), "hello world");
  EXPECT_EQ(signal_safe_read(in, buf, sizeof(buf), nullptr), 0);  // end of file
  EXPECT_EQ(signal_safe_close(in), 0);
}

TEST_CASE("the file helpers fail with -1 and errno, and leave errno alone on success") {
  errno = 1234;
  EXPECT_EQ(signal_safe_open("/nonexistent/dir/file", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 1234;
  EXPECT_EQ(signal_safe_close(-1), -1);
  EXPECT_EQ(errno, EBADF);
  char c;
  errno = 1234;
  size_t nread = 7;
  EXPECT_EQ(signal_safe_read(-1, &c, 1, &nread), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(nread, 0u);
  errno = 1234;
  size_t written = 7;
  EXPECT_EQ(signal_safe_write(-1, "x", 1, &written), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(written, 0u);

  errno = 1234;
  const int fd = signal_safe_open("/dev/null", O_RDONLY);
  EXPECT(fd >= 0);
  EXPECT_EQ(signal_safe_close(fd), 0);
  EXPECT_EQ(errno, 1234);
}

TEST_CASE("signal_safe_read gathers data already there and stops when none is ready") {
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  REQUIRE(write(fds[1], "abc", 3) == 3);
  REQUIRE(write(fds[1], "def", 3) == 3);
  char buf[16];
  // Asks for more than there is: returns what was ready instead of blocking.
  EXPECT_EQ(signal_safe_read(fds[0], buf, sizeof(buf), nullptr), 6);
  EXPECT_EQ(std::string(buf, 6), "abcdef");
  // Stops exactly at len.
  REQUIRE(write(fds[1], "0123456789", 10) == 10);
  EXPECT_EQ(signal_safe_read(fds[0], buf, 4, nullptr), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  close(fds[0]);
  close(fds[1]);
}

TEST_CASE("signal_safe_poll tries timeout_ms + 1 times and reports readiness") {
  int fds[2];
  REQUIRE(pipe(fds) == 0);
  struct pollfd pfd = {fds[0], POLLIN, 0};
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  EXPECT_EQ(signal_safe_poll(&pfd, 1, 3), 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const int64_t elapsed_ns = (end.tv_sec - start.tv_sec) * 1000000000LL +
                             (end.tv_nsec - start.tv_nsec);
  EXPECT_GE(elapsed_ns, 3 * 1000000);  // three 1 ms sleeps between four polls
  EXPECT_EQ(signal_safe_poll(&pfd, 1, 0), 0);
  REQUIRE(write(fds[1], "x", 1) == 1);
  EXPECT_EQ(signal_safe_poll(&pfd, 1, -1), 1);
  EXPECT((pfd.revents & POLLIN) != 0);
  close(fds[0]);
  close(fds[1]);
}

TEST_CASE("thread_safe_getenv matches the whole name only") {
  setenv("QUARROW_SS_A", "1", 1);
  setenv("QUARROW_SS_AB", "2", 1);
  setenv("QUARROW_SS_EMPTY", "", 1);
  unsetenv("QUARROW_SS_ABSENT");
  struct Case {
    const char* name;
    const char* value;  // null: not found
  };
  const Case cases[] = {
      {"QUARROW_SS_A", "1"},
      {"QUARROW_SS_AB", "2"},
      {"QUARROW_SS_", nullptr},
      {"QUARROW_SS_EMPTY", ""},
      {"QUARROW_SS_ABSENT", nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const char* got = thread_safe_getenv(c.name);
    if (c.value == nullptr) {
      EXPECT(got == nullptr);
    } else {
      REQUIRE(got != nullptr);
      EXPECT_EQ(std::string(got), c.value);
    }
  }
  // The name A does not match an entry AB=1.
  unsetenv("QUARROW_SS_A");
  EXPECT(thread_safe_getenv("QUARROW_SS_A") == nullptr);
}

TEST_CASE("signal_safe_strtou64 parses base 10 and prefixed base 16") {
  struct Case {
    const char* text;
    int base;
    uint64_t value;
    int err;
    int end;  // offset of *end
  };
  const Case cases[] = {
      {"0x1f", 16, 31, 0, 4},
      {"0X1F,", 16, 31, 0, 4},
      {"0xdeadBEEF", 16, 0xdeadbeef, 0, 10},
      {"1f", 16, 0, -EINVAL, 0},
      {"0x", 16, 0, -EINVAL, 0},
      {"0xg", 16, 0, -EINVAL, 0},
      {"12ab", 10, 12, 0, 2},
      {"0", 10, 0, 0, 1},
      {"18446744073709551615", 10, UINT64_MAX, 0, 20},
      {"", 10, 0, -EINVAL, 0},
      {"-1", 10, 0, -EINVAL, 0},
      {" 1", 10, 0, -EINVAL, 0},
      {"7-9", 10, 7, 0, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CAPTURE(c.base);
    const char* end = nullptr;
    int err = 99;
    EXPECT_EQ(signal_safe_strtou64(c.text, &end, c.base, &err), c.value);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(end - c.text, c.end);
  }
  int err;
  EXPECT_EQ(signal_safe_strtou64("42", nullptr, 10, &err), 42u);
}

TEST_CASE("signal_safe_strtou64 refuses a null error pointer and other bases") {
  EXPECT_DEATH(signal_safe_strtou64("1", nullptr, 10, nullptr),
               "Check failed: err != __null ");
  int err;
  EXPECT_DEATH(signal_safe_strtou64("1", nullptr, 8, &err),
               "Check failed: base == 10 || base == 16 ");
}

TEST_CASE("sized volatile accesses zero-extend on read and truncate on write") {
  struct Case {
    size_t width;
    uint64_t written;
    uint64_t read;
  };
  const Case cases[] = {
      {1, 0x1234, 0x34},
      {2, 0x123456, 0x3456},
      {4, 0x1234567890ull, 0x34567890},
      {8, 0xfedcba9876543210ull, 0xfedcba9876543210ull},
  };
  for (const Case& c : cases) {
    CAPTURE(c.width);
    alignas(8) unsigned char bytes[16];
    memset(bytes, 0xff, sizeof(bytes));
    WriteVariableUnsigned(bytes + 8, c.width, c.written);
    EXPECT_EQ(ReadVariableUnsigned(bytes + 8, c.width), c.read);
    // Nothing beyond the width changed.
    for (size_t i = 8 + c.width; i < 16; ++i) EXPECT_EQ(bytes[i], 0xff);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0xff);
  }
  uint64_t word = 0;
  EXPECT_DEATH(ReadVariableUnsigned(&word, 3),
               "Check width == 1 || width == 2 || width == 4 || width == 8 "
               "failed: illegal width");
  EXPECT_DEATH(WriteVariableUnsigned(&word, 16, 0),
               "Check width == 1 || width == 2 || width == 4 || width == 8 "
               "failed: illegal width");
}

void IgnoreSignal(int) {}

TEST_CASE("SleepForNanoseconds sleeps the whole time through signals") {
  struct sigaction action = {};
  action.sa_handler = &IgnoreSignal;  // no SA_RESTART: the sleep is interrupted
  struct sigaction old;
  REQUIRE(sigaction(SIGUSR2, &action, &old) == 0);
  const pthread_t sleeper = pthread_self();
  std::atomic<bool> done{false};
  std::thread poker([&] {
    while (!done.load()) {
      pthread_kill(sleeper, SIGUSR2);
      usleep(2000);
    }
  });
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  SleepForNanoseconds(30 * 1000000);
  clock_gettime(CLOCK_MONOTONIC, &end);
  done = true;
  poker.join();
  sigaction(SIGUSR2, &old, nullptr);
  const int64_t elapsed_ns = (end.tv_sec - start.tv_sec) * 1000000000LL +
                             (end.tv_nsec - start.tv_nsec);
  EXPECT_GE(elapsed_ns, 30 * 1000000);
}

}  // namespace
