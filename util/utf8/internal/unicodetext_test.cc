#include "util/utf8/internal/unicodetext.h"

#include <string.h>

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace {

using testing::LogLines;

std::string Bytes(const UnicodeText& t) {
  return std::string(t.utf8_data() == nullptr ? "" : t.utf8_data(),
                     static_cast<size_t>(t.utf8_length()));
}

// The capacity a DebugString shows.
int Capacity(const UnicodeText& t) {
  const std::string s = t.DebugString();
  return std::stoi(s.substr(s.find("capacity=") + 9));
}

bool Owned(const UnicodeText& t) { return t.DebugString().find(" Owned}") != std::string::npos; }

TEST_CASE("a new text is empty, owned and has no buffer") {
  UnicodeText t;
  EXPECT_EQ(t.size(), 0);
  EXPECT_EQ(t.utf8_length(), 0);
  EXPECT_EQ(t.utf8_data(), nullptr);
  EXPECT(t.begin() == t.end());
  const std::string d = t.DebugString();
  EXPECT_EQ(d.rfind("{UnicodeText ", 0), 0u);
  EXPECT_NE(d.find(" chars=0 repr={Repr "), std::string::npos);
  EXPECT_NE(d.find(" data=(nil) size=0 capacity=0 Owned}}"), std::string::npos);
  EXPECT_EQ(CodepointString(t), "");
  EXPECT_EQ(t.find(t), t.end());
  EXPECT(!t.HasReplacementChar());
}

TEST_CASE("an owned buffer grows to 20, then by half plus 20") {
  UnicodeText t;
  std::vector<int> capacities;
  for (int i = 0; i < 95; ++i) {
    t.push_back('x');
    if (capacities.empty() || capacities.back() != Capacity(t)) capacities.push_back(Capacity(t));
  }
  EXPECT_EQ(capacities, (std::vector<int>{20, 50, 95}));
  EXPECT_EQ(t.utf8_length(), 95);
  t.clear();
  EXPECT_EQ(t.utf8_data(), nullptr);
  EXPECT_EQ(Capacity(t), 0);
  EXPECT(Owned(t));
  // Copies reserve what they need, at least 20 bytes.
  t.UnsafeCopyUTF8("abc", 3);
  EXPECT_EQ(Capacity(t), 20);
  const std::string long_text(70, 'y');
  t.UnsafeCopyUTF8(long_text.data(), 70);
  EXPECT_EQ(Capacity(t), 70);
}

TEST_CASE("validating setters repair bad and non-interchange bytes into spaces") {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a\xFF" "b", "a b"},
      {"a\xC0\x80" "b", "a  b"},              // C0 80 is no character: two bytes, two spaces
      {"a\xED\xA0\x80" "b", "a b"},           // an encoded surrogate is one character
      {"a\xEF\xBF\xBE" "b", "a b"},           // U+FFFE
      {"a\x01\x7F" "b", "a  b"},
      {"x\xE2\x82", "x  "},
      {"ok \xC3\xA9\t\n", "ok \xC3\xA9\t\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    const bool bad = c.in != c.out;
    {
      LogLines log;
      UnicodeText t;
      t.CopyUTF8(c.in.data(), static_cast<int>(c.in.size()));
      EXPECT_EQ(Bytes(t), c.out);
      EXPECT_EQ(log.lines().size(), bad ? 1u : 0u);
      if (bad) EXPECT_NE(log.lines()[0].find("UTF-8 buffer is not interchange-valid."),
                         std::string::npos);
    }
    {
      char* buf = new char[c.in.size() + 4];
      memcpy(buf, c.in.data(), c.in.size());
      UnicodeText t;
      t.TakeOwnershipOfUTF8(buf, static_cast<int>(c.in.size()), static_cast<int>(c.in.size()) + 4);
      EXPECT_EQ(t.utf8_data(), buf);
      EXPECT_EQ(Bytes(t), c.out);
      EXPECT_EQ(Capacity(t), static_cast<int>(c.in.size()) + 4);
    }
    {
      UnicodeText t;
      t.PointToUTF8(c.in.data(), static_cast<int>(c.in.size()));
      EXPECT_EQ(Bytes(t), c.out);
      EXPECT_EQ(t.utf8_data() == c.in.data(), !bad);  // valid bytes are aliased
      EXPECT_EQ(Owned(t), bad);
    }
    UnicodeText unsafe;
    unsafe.UnsafeCopyUTF8(c.in.data(), static_cast<int>(c.in.size()));
    EXPECT_EQ(Bytes(unsafe), c.in);
  }
}

TEST_CASE("ConvertToInterchangeValid repairs in place and returns the new length") {
  char buf[] = "a\xF0\x9F\x98\x80\xEF\xBF\xBF" "b\x80";
  const int n = ConvertToInterchangeValid(buf, static_cast<int>(strlen(buf)));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "a\xF0\x9F\x98\x80 b ");
}

TEST_CASE("push_back appends code points and a space for what it cannot") {
  struct Case {
    char32 c;
    std::string bytes;
    std::string log;
  };
  const Case cases[] = {
      {0x41, "A", ""},
      {0xE9, "\xC3\xA9", ""},
      {0x1F600, "\xF0\x9F\x98\x80", ""},
      {0xD800, " ", "Illegal Unicode value: 0xd800"},
      {0x110000, " ", "Illegal Unicode value: 0x110000"},
      {-1, " ", "Illegal Unicode value: 0xffffffff"},
      {0xFFFE, " ", "Unicode value 0xfffe is not valid for interchange"},
      {0x7F, " ", "Unicode value 0x7f is not valid for interchange"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.c);
    LogLines log;
    UnicodeText t;
    t.push_back(c.c);
    EXPECT_EQ(Bytes(t), c.bytes);
    if (c.log.empty()) {
      EXPECT(log.lines().empty());
    } else {
      REQUIRE(log.lines().size() == 1u);
      EXPECT_NE(log.lines()[0].find(c.log), std::string::npos);
    }
  }
}

TEST_CASE("iterators step and decode by code point") {
  UnicodeText t;
  t.CopyUTF8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10);
  EXPECT_EQ(t.size(), 4);
  EXPECT_EQ(t.utf8_length(), 10);
  std::vector<char32> forward;
  std::vector<int> lengths;
  for (auto it = t.begin(); it != t.end(); ++it) {
    forward.push_back(*it);
    lengths.push_back(it.utf8_length());
  }
  EXPECT_EQ(forward, (std::vector<char32>{0x61, 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(lengths, (std::vector<int>{1, 2, 3, 4}));
  auto it = t.end();
  std::vector<char32> backward;
  for (int i = 0; i < 4; ++i) backward.push_back(*--it);
  EXPECT(it == t.begin());
  EXPECT_EQ(backward, (std::vector<char32>{0x1F600, 0x20AC, 0xE9, 0x61}));

  auto euro = t.begin();
  euro++;
  ++euro;
  char buf[4];
  EXPECT_EQ(euro.get_utf8(buf), 3);
  EXPECT_EQ(std::string(buf, 3), "\xE2\x82\xAC");
  EXPECT_EQ(euro.get_utf8_string(), "\xE2\x82\xAC");
  EXPECT_EQ(euro.utf8_data(), t.utf8_data() + 3);
  EXPECT(t.begin() < euro);
  EXPECT(euro <= euro);
  EXPECT_EQ(distance(t.begin(), euro), 2);
  EXPECT_EQ(CodepointDistance(euro.utf8_data(), t.end().utf8_data()), 2);
  EXPECT_EQ(CodepointCount(t.utf8_data(), 6), 3);
  EXPECT_EQ(UnicodeText::UTF8Substring(euro, t.end()), "\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(t.MakeIterator(t.utf8_data() + 6), ++euro);
  EXPECT_EQ(t.MakeIterator(t.utf8_data() + 10), t.end());
  EXPECT_EQ(euro.DebugString(), "{iter " + t.MakeIterator(t.utf8_data() + 6).DebugString().substr(6));
  EXPECT_EQ(CodepointString(t), "61 E9 20AC 1F600 ");
  EXPECT(UnicodeText::const_iterator() == UnicodeText::const_iterator());
}

TEST_CASE("find searches bytes from a position") {
  UnicodeText text, b, x, empty;
  text.CopyUTF8("abcb", 4);
  b.CopyUTF8("b", 1);
  x.CopyUTF8("x", 1);
  EXPECT_EQ(text.find(b).utf8_data(), text.utf8_data() + 1);
  EXPECT_EQ(text.find(b, text.MakeIterator(text.utf8_data() + 2)).utf8_data(),
            text.utf8_data() + 3);
  EXPECT_EQ(text.find(x), text.end());
  EXPECT_EQ(text.find(b, text.end()), text.end());
  EXPECT_EQ(text.find(empty), text.begin());
  EXPECT_EQ(text.UnsafeFind(b, text.begin()), text.find(b));

  UnicodeText fffd;
  fffd.CopyUTF8("a\xEF\xBF\xBD", 4);
  EXPECT(fffd.HasReplacementChar());
  EXPECT(!text.HasReplacementChar());
}

TEST_CASE("aliases are never written and copies always own") {
  char memory[] = "caf\xC3\xA9";
  UnicodeText alias;
  alias.UnsafePointToUTF8(memory, 5);
  EXPECT_EQ(alias.utf8_data(), memory);
  EXPECT(!Owned(alias));
  EXPECT_EQ(Capacity(alias), 5);

  UnicodeText copy(alias);
  EXPECT(Owned(copy));
  EXPECT_NE(copy.utf8_data(), memory);
  EXPECT(copy == alias);

  UnicodeText more;
  more.CopyUTF8("!", 1);
  alias.append(more);
  EXPECT(Owned(alias));
  EXPECT_EQ(Bytes(alias), "caf\xC3\xA9!");
  EXPECT_EQ(std::string(memory), "caf\xC3\xA9");
  EXPECT(copy != alias);

  UnicodeText view;
  view.PointTo(copy);
  EXPECT_EQ(view.utf8_data(), copy.utf8_data());
  view.PointTo(copy.begin(), copy.MakeIterator(copy.utf8_data() + 3));
  EXPECT_EQ(Bytes(view), "caf");
  EXPECT(!Owned(view));
  UnicodeText range(copy.MakeIterator(copy.utf8_data() + 3), copy.end());
  EXPECT_EQ(Bytes(range), "\xC3\xA9");
  EXPECT(Owned(range));

  UnicodeText assigned;
  assigned = view;
  EXPECT(Owned(assigned));
  assigned = assigned;
  EXPECT_EQ(Bytes(assigned), "caf");
  assigned.append(copy.begin(), copy.MakeIterator(copy.utf8_data() + 1))
      .UnsafeAppendUTF8("\xE2\x82\xAC", 3);
  EXPECT_EQ(Bytes(assigned), "cafc\xE2\x82\xAC");
}

TEST_CASE("a text can take from and point into its own bytes") {
  UnicodeText t;
  t.CopyUTF8("abcdefghijklmnopqrs", 19);  // a full first buffer of 20 bytes...
  t.append(t);                            // ...reallocated while appending itself
  EXPECT_EQ(Bytes(t), "abcdefghijklmnopqrsabcdefghijklmnopqrs");
  t.append(t.MakeIterator(t.utf8_data() + 1), t.MakeIterator(t.utf8_data() + 3));
  EXPECT_EQ(Bytes(t).substr(38), "bc");
  t.CopyUTF8(t.utf8_data() + 2, 3);
  EXPECT_EQ(Bytes(t), "cde");
  t.PointTo(t.MakeIterator(t.utf8_data() + 1), t.end());
  EXPECT_EQ(Bytes(t), "de");
  EXPECT(Owned(t));
  t.PointTo(t);
  EXPECT_EQ(Bytes(t), "de");
}

TEST_CASE("broken preconditions end the process") {
  UnicodeText t;
  t.CopyUTF8("a\xC3\xA9", 3);
  UnicodeText other;
  other.CopyUTF8("zz", 2);
  EXPECT_DEATH(UnicodeText::UTF8Substring(t.end(), t.begin()),
               "Check failed: first <= last  Incompatible iterators");
  EXPECT_DEATH(UnicodeText(t.end(), t.begin()), "Check failed: first <= last ");
  EXPECT_DEATH(t.find(other, other.begin()).utf8_data(), "start_pos.utf8_data()");
  EXPECT_DEATH(t.MakeIterator(nullptr), "Check failed: p != nullptr ");
  EXPECT_DEATH(t.MakeIterator(t.utf8_data() + 2), "Check failed: p == end || !UniLib::IsTrailByte(*p) ");
  EXPECT_DEATH(t.MakeIterator(t.utf8_data() + 4), "Check failed: p <= end ");
}

}  // namespace
