#include "util/vorl/stl_util.h"

#include <string.h>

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

TEST_CASE("STLStringResizeUninitialized adopts bytes written into reserved storage") {
  std::string s = "abc";
  s.reserve(64);
  const char* storage = s.data();
  memcpy(&s[0] + 3, "defgh", 5);
  STLStringResizeUninitialized(&s, 8);
  EXPECT_EQ(s, "abcdefgh");
  EXPECT_EQ(s.data(), storage);
  EXPECT_EQ(s.c_str()[8], '\0');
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
