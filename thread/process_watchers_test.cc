#include "thread/process_watchers.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"

namespace thread {
namespace {

std::vector<int>* tried = nullptr;

// Descriptors 0 to 9 are open.
int FakeClose(int fd) {
  tried->push_back(fd);
  return fd < 10 ? 0 : -1;
}

TEST_CASE("the killer closes descriptors while fewer than 256 in a row failed") {
  std::vector<int> calls;
  tried = &calls;
  EXPECT_EQ(internal::CloseDescriptors(&FakeClose), 264);
  REQUIRE_EQ(calls.size(), 265u);
  for (int i = 0; i < 265; ++i) EXPECT_EQ(calls[i], i);
  tried = nullptr;
}

// The children start the watcher themselves: a forked child has none of
// its parent's threads, even when the parent started its watchers.
void HangForever() {
  for (;;) pause();
}

TEST_CASE("a hanging exit is ended with SIGABRT after the timeout") {
  const auto start = std::chrono::steady_clock::now();
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_exit_timeout_seconds = 1;
    atexit(&HangForever);  // runs after the watcher's own exit handler
    internal::StartExitTimeoutWatcher();
    exit(0);
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer takes the abort over and exits with its own status.
  EXPECT((r.signal == SIGABRT || (r.exited && r.exit_code != 0)));
#else
  EXPECT_EQ(r.signal, SIGABRT);
#endif
  EXPECT_NE(r.err.find("exit() hanging: killing process with SIGABRT"), std::string::npos);
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 10.0);
}

TEST_CASE("a hung abort is followed by SIGKILL") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_exit_timeout_seconds = 1;
    signal(SIGABRT, SIG_IGN);  // the abort hangs too
    atexit(&HangForever);
    internal::StartExitTimeoutWatcher();
    exit(0);
  });
  // In a forked child the thread that loaded the library is the parent's,
  // so the killer ends with _exit(2) rather than a SIGKILL to itself.
  EXPECT((r.signal == SIGKILL || (r.exited && r.exit_code == 2)));
  EXPECT_NE(r.err.find("exit() hanging: killing process with SIGABRT"), std::string::npos);
  EXPECT_NE(r.err.find("exit() hanging: killing process with SIGKILL"), std::string::npos);
}

TEST_CASE("a normal exit is not disturbed") {
  const testing::ChildResult r = testing::RunInChild([] {
    // Far longer than any exit takes, even the sanitizers' leak check on a
    // loaded machine (it passed 1 s there): a normal exit never waits for it.
    FLAGS_exit_timeout_seconds = 30;
    internal::StartExitTimeoutWatcher();
    exit(3);
  });
  // (Under the leak checker the status is its own, so only the way the
  // child ended is checked.)
  EXPECT(r.exited);
  EXPECT_EQ(r.err.find("exit() hanging"), std::string::npos);
}

TEST_CASE("the liveness watcher ticks and checks without disturbing live threads") {
  const testing::ChildResult r = testing::RunInChild([] {
    internal::StartThreadLivenessWatcher();
    std::thread worker([] { usleep(2500000); });
    worker.join();
    CHECK(ThreadsAreAlive());
    CheckLiveness();  // returns: every listed thread exists
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("the exit timeout defaults to TAVREL_EXIT_TIMEOUT_SECONDS") {
  if (!testing::InFreshProcess()) {
    setenv("TAVREL_EXIT_TIMEOUT_SECONDS", "7", 1);
    const testing::ChildResult r =
        testing::RunTestCaseInFreshProcess("the exit timeout defaults to TAVREL_EXIT_TIMEOUT_SECONDS");
    unsetenv("TAVREL_EXIT_TIMEOUT_SECONDS");
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
    return;
  }
  EXPECT_EQ(FLAGS_exit_timeout_seconds, 7);
}

}  // namespace
}  // namespace thread
