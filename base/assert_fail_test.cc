#include <assert.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("a failed assertion is a FATAL line naming file, line, function and condition") {
  EXPECT_DEATH(__assert_fail("x > 0", "a", 10, "f"),
               "assert.h assertion failed at a:10 in f: x > 0");
  EXPECT_DEATH(__assert_fail("x > 0", "a", 10, nullptr),
               "assert.h assertion failed at a:10: x > 0");
}

TEST_CASE("a failed assert_perror names the error text and number") {
  EXPECT_DEATH(__assert_perror_fail(2, "a", 10, "f"),
               "assert.h assert_perror failed at a:10 f: No such file or directory [2]");
  EXPECT_DEATH(__assert_perror_fail(13, "b.cc", 7, nullptr),
               "assert.h assert_perror failed at b.cc:7 : Permission denied [13]");
}

int Positive(int x) {
  assert(x > 0 && "needs a positive value");
  return x;
}

TEST_CASE("assert() goes through the system's bridge") {
  EXPECT_EQ(Positive(3), 3);
  const std::string where = "assert.h assertion failed at " __FILE__ ":";
  const testing::ChildResult r = testing::RunInChild([] { Positive(0); });
  EXPECT(r.died());
  EXPECT_MESSAGE(r.err.find(where) != std::string::npos, r.Describe());
  EXPECT_MESSAGE(r.err.find(" in int {anonymous}::Positive(int): x > 0 && \"needs a positive value\"") !=
                     std::string::npos,
                 r.Describe());
  EXPECT_MESSAGE(r.err.find("*** Check failure stack trace: ***") != std::string::npos,
                 r.Describe());
}

}  // namespace
