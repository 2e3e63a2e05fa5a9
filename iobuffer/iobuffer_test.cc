#include "iobuffer/iobuffer.h"

#include "testing/test.h"

namespace {

TEST_CASE("reads consume from the read end and Unread gives the latest read back") {
  IOBuffer buffer;
  EXPECT_EQ(buffer.Length(), 0);
  buffer.WriteString("abcd");
  EXPECT_EQ(buffer.ReadAtMost(5), "abcd");  // all 4 of them
  EXPECT_EQ(buffer.Length(), 0);
  buffer.Unread();
  EXPECT_EQ(buffer.Length(), 4);
  EXPECT_EQ(buffer.ReadAtMost(2), "ab");
  EXPECT_EQ(buffer.ReadAtMost(1), "c");
  buffer.Unread();  // only the latest read comes back
  EXPECT_EQ(buffer.Length(), 2);
  buffer.WriteString("ef");
  EXPECT_EQ(buffer.ReadAtMost(-1), "cdef");
  buffer.Unread();
  buffer.Unread();  // nothing more to give back
  EXPECT_EQ(buffer.ReadAtMost(-1), "cdef");
}

}  // namespace
