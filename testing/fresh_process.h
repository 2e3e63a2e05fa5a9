// Fresh-process tests: runs one test case alone in a new process of the
// same test binary, for code whose once-per-process state (a probe, a mode
// chosen at first use) must start from load time.
//
//   TEST_CASE("fast mode registers the region") {
//     if (!testing::InFreshProcess()) {
//       const testing::ChildResult r =
//           testing::RunTestCaseInFreshProcess("fast mode registers the region");
//       EXPECT_MESSAGE(r.exited && r.exit_code == 0, r.Describe() << r.out);
//       return;
//     }
//     ... the body, run in the new process ...
//   }
//
// The new process is this binary run with the test-case filter set to the
// name (which therefore must not contain ','), with its output captured
// as RunInChild captures it. Call from the main test thread.
#ifndef TESTING_FRESH_PROCESS_H_
#define TESTING_FRESH_PROCESS_H_

#include <string>

#include "testing/death.h"

namespace testing {

// Whether this process was started by RunTestCaseInFreshProcess.
bool InFreshProcess();

// Runs the test case named test_case in a new process of this binary and
// reports how it ended (exit 0 when its assertions passed).
ChildResult RunTestCaseInFreshProcess(const std::string& test_case,
                                      int timeout_seconds = 120);

// The usual form: in the parent, runs the test case in a fresh process,
// checks that it passed and returns false; in the fresh process returns
// true, so that the caller goes on with the body.
bool RunningInFreshProcess(const std::string& test_case);

}  // namespace testing

#endif  // TESTING_FRESH_PROCESS_H_
