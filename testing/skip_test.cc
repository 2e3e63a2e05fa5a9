#include "testing/skip.h"

#include <stdio.h>

#include <string>

#include "testing/fresh_process.h"
#include "testing/test.h"

namespace {

bool Has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// Each case runs its body in a fresh process of this binary, whose exit
// status and output say how the run took the skip.

TEST_CASE("a skipped case says why and counts as passed whatever follows") {
  const char kName[] = "a skipped case says why and counts as passed whatever follows";
  if (!testing::InFreshProcess()) {
    const testing::ChildResult r = testing::RunTestCaseInFreshProcess(kName);
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
    EXPECT_MESSAGE(Has(r.out, std::string("[doctest] skipped: ") + kName + ": no way here"), r.out);
    EXPECT_MESSAGE(Has(r.out, "ran on"), r.out);
    EXPECT_MESSAGE(!Has(r.out, "not counted"), r.out);  // nor shown
    EXPECT_MESSAGE(!Has(r.out, "said only once"), r.out);
    return;
  }
  EXPECT(true);
  testing::SkipRestOfTestCase("no way here");
  testing::SkipRestOfTestCase("said only once");
  puts("ran on");
  EXPECT_MESSAGE(false, "not counted");
}

TEST_CASE("a case with a failed check stays failed when it skips") {
  const char kName[] = "a case with a failed check stays failed when it skips";
  if (!testing::InFreshProcess()) {
    const testing::ChildResult r = testing::RunTestCaseInFreshProcess(kName);
    EXPECT_MESSAGE((r.exited && r.exit_code != 0), r.Describe() << r.out);
    EXPECT_MESSAGE(Has(r.out, "fails on purpose"), r.out);
    EXPECT_MESSAGE(!Has(r.out, "[doctest] skipped: "), r.out);
    return;
  }
  EXPECT_MESSAGE(false, "this check fails on purpose");
  testing::SkipRestOfTestCase("no way here");
}

}  // namespace
