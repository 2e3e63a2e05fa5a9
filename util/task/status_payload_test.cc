#include "util/task/status_payload.h"

#include <string>

#include "testing/test.h"

namespace util {
namespace {

TEST_CASE("an item is written in the message-set layout and printed on one line") {
  InternalStatusPayload p;
  p.AddItem(10071, "a\x01");
  EXPECT_EQ(p.SerializeAsString(), std::string("\x0B\x10\xD7\x4E\x1A\x02" "a\x01\x0C", 9));
  std::string text = "stale";
  p.ToShortASCII(&text);
  EXPECT_EQ(text, "1 { 2: 10071 3: \"a\\001\" }");
  InternalStatusPayload empty;
  empty.ToShortASCII(&text);
  EXPECT_EQ(text, "");
}

TEST_CASE("merging appends the other payload's items; equality compares bytes") {
  InternalStatusPayload a, b, ab;
  a.AddItem(1, "x");
  b.AddItem(2, "y");
  ab.AddItem(1, "x");
  ab.AddItem(2, "y");
  InternalStatusPayload merged = a;
  merged.MergeFrom(b);
  EXPECT(merged.EqualsSlow(ab));
  EXPECT_FALSE(merged.EqualsSlow(a));
  std::string text;
  merged.ToShortASCII(&text);
  EXPECT_EQ(text, "1 { 2: 1 3: \"x\" } 1 { 2: 2 3: \"y\" }");
}

TEST_CASE("parsing keeps the whole fields read before a fault") {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    size_t kept;
  };
  InternalStatusPayload one;
  one.AddItem(7, "seven");
  const std::string item = one.SerializeAsString();
  const Case cases[] = {
      {"empty", "", true, 0},
      {"one item", item, true, item.size()},
      {"item then truncated item", item + item.substr(0, 4), false, item.size()},
      {"unknown varint field", std::string("\x18\x05", 2), true, 2},
      {"stray end tag", std::string("\x0C", 1), false, 0},
      {"field number zero", std::string("\x00\x01", 2), false, 0},
      {"length past the end", std::string("\x22\x09" "abc", 5), false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    InternalStatusPayload p;
    p.AddItem(99, "replaced");
    EXPECT_EQ(p.ParseFromString(c.bytes), c.ok);
    EXPECT_EQ(p.SerializeAsString(), c.bytes.substr(0, c.kept));
  }
}

}  // namespace
}  // namespace util
