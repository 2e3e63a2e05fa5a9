#include "testing/fresh_process.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace testing {
namespace {

const char kFreshProcessVariable[] = "QUARROW_TEST_FRESH_PROCESS";

}  // namespace

bool InFreshProcess() { return getenv(kFreshProcessVariable) != nullptr; }

ChildResult RunTestCaseInFreshProcess(const std::string& test_case,
                                      int timeout_seconds) {
  return internal::ForkAndWait(
      [&] {
        setenv(kFreshProcessVariable, "1", 1);
        const std::string filter = "--test-case=" + test_case;
        const char* argv[] = {"fresh-process-test", filter.c_str(),
                              "--no-version=true", "--no-intro=true", nullptr};
        execv("/proc/self/exe", const_cast<char**>(argv));
        perror("execv /proc/self/exe");
        _exit(127);
      },
      timeout_seconds);
}

bool RunningInFreshProcess(const std::string& test_case) {
  // The marker shows the parent that the filter found the test case.
  const std::string marker = "fresh process runs: " + test_case + "\n";
  if (InFreshProcess()) {
    fputs(marker.c_str(), stdout);
    fflush(stdout);
    return true;
  }
  const ChildResult r = RunTestCaseInFreshProcess(test_case);
  const bool passed =
      r.exited && r.exit_code == 0 && r.out.find(marker) != std::string::npos;
  DOCTEST_CHECK_MESSAGE(
      passed,
      "fresh process: " << r.Describe() << "\nstdout: " << r.out);
  return false;
}

}  // namespace testing
