// Fork-based death tests.
//
// RunInChild runs a callable in a forked child process whose stdout and
// stderr are captured, waits for it (killing it after a time limit) and
// reports how it ended. EXPECT_DEATH and EXPECT_EXIT build on it:
//
//   EXPECT_DEATH(CHECK(false), "Check failed: false");
//   EXPECT_EXIT(CommandLineFlagsExitInternal(1), 1, "");
//
// The child never returns into the test framework: when the callable
// returns, the child ends with _exit(0). Core dumps are disabled in the
// child so that aborting tests stay fast. Thread-safe with respect to the
// caller's other threads only in the sense fork() is: the child has just
// the calling thread.
//
// ThreadSanitizer does not support fork in a process that has started
// threads (as its own runtime always has): there RunInChild, and with it
// EXPECT_DEATH and EXPECT_EXIT, run no child and skip the rest of the
// calling test case (testing/skip.h). The case runs on, so code after a
// child that reads what the child left behind returns first when the
// result is `skipped`.
#ifndef TESTING_DEATH_H_
#define TESTING_DEATH_H_

#include <functional>
#include <string>

#include "testing/test.h"

namespace testing {

// How a child process ended and what it wrote.
struct ChildResult {
  bool exited = false;     // ended through exit() or _exit()
  int exit_code = 0;       // when exited
  int signal = 0;          // the terminating signal, when not exited
  bool timed_out = false;  // killed after the time limit
  bool skipped = false;    // not run: see ThreadSanitizer above
  std::string out;         // everything written to stdout
  std::string err;         // everything written to stderr

  // A signal or a non-zero exit status, within the time limit.
  bool died() const;
  // One line for failure messages: how it ended, then stderr.
  std::string Describe() const;
};

// Runs body in a forked child; returns once the child has ended and both
// of its output streams are closed, or after timeout_seconds (the child is
// then killed with SIGKILL and timed_out is set).
ChildResult RunInChild(const std::function<void()>& body,
                       int timeout_seconds = 120);

namespace internal {
// RunInChild without the ThreadSanitizer skip, for a body that replaces
// the child at once with exec: the new process is one it supports.
ChildResult ForkAndWait(const std::function<void()>& body, int timeout_seconds);
}  // namespace internal

// True when the child died (see ChildResult::died) and its stderr contains
// text.
bool DiedWith(const ChildResult& result, const std::string& text);

// True when the child exited with code and its stderr contains text.
bool ExitedWith(const ChildResult& result, int code, const std::string& text);

}  // namespace testing

#define EXPECT_DEATH(statement, text)                                    \
  do {                                                                   \
    const ::testing::ChildResult death_result_ =                         \
        ::testing::RunInChild([&]() { statement; });                     \
    DOCTEST_CHECK_MESSAGE(::testing::DiedWith(death_result_, text),      \
                          "expected death with \"" << (text) << "\"; "  \
                                                   << death_result_.Describe()); \
  } while (0)

#define EXPECT_EXIT(statement, code, text)                                   \
  do {                                                                       \
    const ::testing::ChildResult death_result_ =                             \
        ::testing::RunInChild([&]() { statement; });                         \
    DOCTEST_CHECK_MESSAGE(::testing::ExitedWith(death_result_, code, text),  \
                          "expected exit " << (code) << " with \"" << (text) \
                                           << "\"; "                         \
                                           << death_result_.Describe());     \
  } while (0)

#endif  // TESTING_DEATH_H_
