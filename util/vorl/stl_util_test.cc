#include "util/vorl/stl_util.h"

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("STLStringResizeUninitialized keeps the old bytes") {
  std::string s = "abc";
  STLStringResizeUninitialized(&s, 6);
  EXPECT_EQ(s.size(), 6u);
  EXPECT_EQ(s.substr(0, 3), "abc");
  STLStringResizeUninitialized(&s, 2);
  EXPECT_EQ(s, "ab");
}

TEST_CASE("STLAssignToString and STLAppendToString copy the bytes once") {
  std::string s = "old";
  STLAssignToString(&s, "new\0x", 5);
  EXPECT_EQ(s, std::string("new\0x", 5));
  STLAssignToString(&s, nullptr, 0);
  EXPECT_EQ(s, "");
  STLAppendToString(&s, "ab", 2);
  STLAppendToString(&s, nullptr, 0);
  STLAppendToString(&s, "cd", 2);
  EXPECT_EQ(s, "abcd");
}

TEST_CASE("STLAppendToString and STLAssignToString accept the string's own bytes") {
  std::string s = "abcd";
  STLAppendToString(&s, s.data() + 1, 2);
  EXPECT_EQ(s, "abcdbc");
  STLAssignToString(&s, s.data() + 2, 3);
  EXPECT_EQ(s, "cdb");
}

}  // namespace
