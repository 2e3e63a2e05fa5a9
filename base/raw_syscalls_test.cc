#include "base/raw_syscalls.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "testing/test.h"

TEST_CASE("a failing raw call gives -1 and the kernel's error number") {
  errno = 0;
  EXPECT_EQ(sys_close(-1), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(sys_open("/nonexistent/raw", O_RDONLY, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  kernel_stat sb;
  EXPECT_EQ(sys_stat("/", &sb), 0);
  EXPECT_EQ(sys_getpid(), getpid());
  EXPECT_EQ(sys_gettid(), gettid());
  EXPECT_EQ(sys_getppid(), getppid());
}

TEST_CASE("SysCalls keeps the error number to itself") {
  SysCalls sys;
  errno = 1234;
  EXPECT_EQ(sys.close(-1), -1);
  EXPECT_EQ(sys.err, EBADF);
  EXPECT_EQ(errno, 1234);
  char c;
  EXPECT_EQ(sys.read(-1, &c, 1), -1);
  EXPECT_EQ(errno, 1234);
}

TEST_CASE("sys_clone refuses a null function or stack without a system call") {
  char stack[64];
  struct Case {
    int (*fn)(void*);
    void* stack;
  };
  const Case cases[] = {{nullptr, stack + sizeof(stack)},
                        {[](void*) { return 0; }, nullptr}};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(sys_clone(c.fn, c.stack, 0, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
  }
}

TEST_CASE("a cloned task runs its function on its stack and exits with its result") {
  static char stack[16384];
  static volatile int touched = 0;
  static int argument = 42;
  const pid_t pid = sys_clone(
      [](void* arg) {
        touched = *static_cast<int*>(arg);
        return 7;
      },
      stack + sizeof(stack), 0x100 /* CLONE_VM */ | SIGCHLD, &argument,
      nullptr, nullptr, nullptr);
  REQUIRE(pid > 0);
  int status = 0;
  REQUIRE(sys_waitpid(pid, &status, 0) == pid);
  EXPECT(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(touched, 42);
}

TEST_CASE("signal sets and sysconf") {
  kernel_sigset_t set;
  EXPECT_EQ(sys_sigfillset(&set), 0);
  EXPECT_EQ(set.sig[0], ~0UL);
  struct Case {
    int signum;
    int result;
    unsigned long after;
  };
  const Case cases[] = {
      {0, -1, ~0UL}, {65, -1, ~0UL}, {64, 0, ~0UL >> 1}, {1, 0, ~0UL - 1}};
  for (const Case& c : cases) {
    CAPTURE(c.signum);
    sys_sigfillset(&set);
    errno = 0;
    EXPECT_EQ(sys_sigdelset(&set, c.signum), c.result);
    if (c.result < 0) EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(set.sig[0], c.after);
  }
  EXPECT_EQ(sys_sysconf(30), getpagesize());
  EXPECT(sys_sysconf(4) > 0);
  errno = 0;
  EXPECT_EQ(sys_sysconf(2), -1);
  EXPECT_EQ(errno, ENOSYS);
}

TEST_CASE("a handler installed through sys_sigaction returns through the stub") {
  static volatile int hits = 0;
  kernel_sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.handler = reinterpret_cast<void*>(+[](int) { hits = hits + 1; });
  kernel_sigaction old;
  REQUIRE(sys_sigaction(SIGUSR2, &sa, &old) == 0);
  raise(SIGUSR2);
  raise(SIGUSR2);
  EXPECT_EQ(hits, 2);
  sys_sigaction(SIGUSR2, &old, nullptr);
}

TEST_CASE("decimal helpers and raw mappings") {
  struct Case {
    int value;
    const char* text;
  };
  const Case cases[] = {{0, "0"}, {42, "42"}, {-7, "-7"}, {2147483647, "2147483647"},
                        {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) {
    char buf[16];
    char* end = local_itoa(buf, c.value);
    EXPECT_EQ(std::string(buf), c.text);
    EXPECT_EQ(end, buf + strlen(c.text));
    EXPECT_EQ(local_atoi(c.text), c.value);
  }
  EXPECT_EQ(local_atoi("12ab"), 12);
  size_t length = 0;
  char* p = static_cast<char*>(RawMalloc(10, &length));
  REQUIRE(p != nullptr);
  EXPECT_EQ(length, static_cast<size_t>(getpagesize()));
  p[length - 1] = 1;
  RawFree(p, length);
  int error = 0;
  char c;
  EXPECT_EQ(c_read(-1, &c, 1, &error), -1);
  EXPECT_EQ(error, EBADF);
  EXPECT_EQ(c_read(-1, &c, 0, &error), 0);
}
