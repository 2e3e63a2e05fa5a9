#include "stats/ravlin/common/assertions.h"

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "base/log_message.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace common {
namespace {

// The checks below report from this file at the lines they stand on.
const char kFile[] = "stats/ravlin/common/assertions_test.cc";

bool CheckPositive(int x) { return RAVLIN_DCHECK(x > 0); }
const int kPositiveLine = __LINE__ - 1;
bool CheckTwo(int n) { return RAVLIN_DCHECK_EQ(n, 2); }
const int kTwoLine = __LINE__ - 1;

TEST_CASE("failed checks return false with their texts while exit on DFATAL is off") {
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    testing::LogLines log;
    const bool results = CheckPositive(1) && !CheckPositive(0) && CheckTwo(2) && !CheckTwo(3) &&
                         RAVLIN_DCHECK_NE(1, 2) && !RAVLIN_DCHECK_LT(2, 1) &&
                         RAVLIN_DCHECK_LE(1, 1) && !RAVLIN_DCHECK_GE(1, 2);
    { RAVLIN_LOG_DFATAL() << "unexpected " << 42; }
    printf("%d %lld\n%s", results ? 1 : 0, static_cast<long long>(NumAssertionFailures()),
           log.Joined().c_str());
    fflush(stdout);
    _exit(0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string prefix = std::string("[") + kFile + ":";
  EXPECT_EQ(r.out.substr(0, 4), "1 5\n");
  EXPECT(r.out.find(prefix + std::to_string(kPositiveLine) +
                    "] Failed RAVLIN_DCHECK(x > 0)\n") != std::string::npos);
  EXPECT(r.out.find(prefix + std::to_string(kTwoLine) +
                    "] Failed RAVLIN_DCHECK n == 2 (3 vs 2)\n") != std::string::npos);
  EXPECT(r.out.find("Failed RAVLIN_DCHECK 2 < 1 (2 vs 1)\n") != std::string::npos);
  EXPECT(r.out.find("Failed RAVLIN_DCHECK 1 >= 2 (1 vs 2)\n") != std::string::npos);
  EXPECT(r.out.find("] RAVLIN_LOG_DFATAL() unexpected 42\n") != std::string::npos);
  // Written with the FATAL severity letter.
  EXPECT(r.err.find("F") != std::string::npos);
}

TEST_CASE("failures 1 to 99 and then powers of two are reported, the rest only counted") {
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    testing::LogLines log;
    std::string reported;
    for (int n = 1; n <= 300; ++n) {
      const size_t before = log.lines().size();
      CheckPositive(0);
      if (log.lines().size() != before) reported += std::to_string(n) + " ";
    }
    printf("%s", reported.c_str());
    fflush(stdout);
    _exit(0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  std::string expected;
  for (int n = 1; n <= 99; ++n) expected += std::to_string(n) + " ";
  expected += "128 256 ";
  EXPECT_EQ(r.out, expected);
}

TEST_CASE("a failed check stops the process while exit on DFATAL is on") {
  EXPECT_DEATH(CheckPositive(0), "] Failed RAVLIN_DCHECK(x > 0)");
}

TEST_CASE("after MakeAssertionsFatal a reported failure is fatal even with exit on DFATAL off") {
  EXPECT_DEATH(
      (base::internal::SetExitOnDFatal(false), MakeAssertionsFatal(), CheckPositive(0)),
      "Check failed: !AssertionsAreFatal() [stats/ravlin/common/assertions_test.cc");
}

}  // namespace
}  // namespace common
}  // namespace stats_ravlin
