#include "strings/cord_util.h"

#include <string>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/cord_test_util.h"
#include "strings/escaping.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using cord_testing::AllShapes;
using cord_testing::Fragments;
using cord_testing::Leaves;
using cord_testing::Pattern;

typedef std::vector<std::string> Strings;

TEST_CASE("AlphaNumCord appends text, numbers and shared Cords") {
  const Cord big(Pattern(600));
  Cord dst("<");
  strings::AlphaNumCord::Append4(&dst, "x=", 42, big, 1.5);
  strings::AlphaNumCord::Append2(&dst, Cord("!"), std::string("end"));
  strings::AlphaNumCord::Append1(&dst, StringPiece(">"));
  EXPECT_EQ(dst.ToString(), "<x=42" + Pattern(600) + "1.5!end>");
  EXPECT_EQ(big.Internal_GetReferenceCount(), 2);
  const strings::AlphaNumCord text("t");
  const strings::AlphaNumCord cord(big);
  EXPECT_FALSE(text.is_cord());
  EXPECT(cord.is_cord());
}

TEST_CASE("UpperCord and LowerCord map ASCII letters only") {
  EXPECT_EQ(UpperCord(Cord("aB\xe9")).ToString(), "AB\xe9");
  EXPECT_EQ(LowerCord(Cord("aB\xe9")).ToString(), "ab\xe9");
  const std::string mixed = "Hello, World! 123 " + Pattern(200);
  std::string upper = mixed;
  std::string lower = mixed;
  for (char& c : upper) c = ascii_toupper(static_cast<unsigned char>(c));
  for (char& c : lower) c = ascii_tolower(static_cast<unsigned char>(c));
  for (const Cord& c : AllShapes(mixed)) {
    EXPECT_EQ(UpperCord(c).ToString(), upper);
    EXPECT_EQ(LowerCord(c).ToString(), lower);
  }
  // A large fragment needing no change is shared, not copied.
  const Cord source = Fragments({"abc", std::string(2000, 'X')});
  const Cord result = UpperCord(source);
  EXPECT_EQ(result.ToString(), "ABC" + std::string(2000, 'X'));
  EXPECT_EQ(CordTestPeer::Root(source)->concat.right->refcount, 2);
}

TEST_CASE("CordCEscape escapes bytes and passes clean fragments on") {
  const std::string bytes = std::string("a\tb\"\\\x01\xff", 8) + Pattern(100);
  for (const Cord& c : AllShapes(bytes)) {
    EXPECT_EQ(CordCEscape(c).ToString(), strings::CEscape(bytes));
    EXPECT_EQ(CordCEscapeString(c), strings::CEscape(bytes));
  }
  const Cord source = Fragments({"\n", std::string(1500, 'q')});
  const Cord escaped = CordCEscape(source);
  EXPECT_EQ(escaped.ToString(), "\\n" + std::string(1500, 'q'));
  EXPECT_EQ(CordTestPeer::Root(source)->concat.right->refcount, 2);
}

TEST_CASE("CordCUnescape joins escapes split between fragments") {
  struct Case {
    std::vector<std::string> fragments;
    bool ok;
    std::string result;
  } cases[] = {
      {{"\\x4", "1"}, true, "A"},
      {{"ab\\", "n"}, true, "ab\n"},
      {{"\\1", "01", "x"}, true, "Ax"},
      {{"cafe", "babe"}, true, "cafebabe"},
      {{"a\\t", "b"}, true, "a\tb"},
      {{"ends with \\"}, false, ""},
      {{"ok", "then \\q"}, false, "ok"},
      {{}, true, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.fragments.size());
    CAPTURE(c.result);
    const Cord source = c.fragments.empty() ? Cord() : Fragments(c.fragments);
    Cord dst("old");
    EXPECT_EQ(CordCUnescape(source, &dst), c.ok);
    if (c.ok) EXPECT_EQ(dst.ToString(), c.result);
    std::string s = "old";
    EXPECT_EQ(CordCUnescapeString(source, &s), c.ok);
    if (c.ok) EXPECT_EQ(s, c.result);
  }
  // Text without escapes is shared.
  const Cord plain = Fragments({std::string(1200, 'p'), std::string(1300, 'q')});
  Cord dst;
  EXPECT(CordCUnescape(plain, &dst));
  EXPECT_EQ(dst, plain);
  EXPECT_EQ(CordTestPeer::Root(plain)->concat.left->refcount, 2);
  EXPECT_EQ(CordTestPeer::Root(plain)->concat.right->refcount, 2);
}

TEST_CASE("CordToHex writes two lowercase digits per byte") {
  EXPECT_EQ(CordToHex(Cord(std::string("\x00\xab\x7f", 3))).ToString(), "00ab7f");
  for (const Cord& c : AllShapes(Pattern(70))) {
    const std::string hex = CordToHexString(c);
    EXPECT_EQ(hex.size(), 140u);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(CordToHex(c).ToString(), hex);
  }
}

TEST_CASE("TruncateIfLong cuts and states the length") {
  const Cord ten("0123456789");
  EXPECT_EQ(TruncateIfLong(ten, 4).ToString(), "0123...(length 10)");
  EXPECT_EQ(TruncateIfLong(ten, 10).ToString(), "0123456789");
  EXPECT_EQ(TruncateIfLong(ten, 100).ToString(), "0123456789");
  const Cord big(Pattern(5000));
  EXPECT_EQ(TruncateIfLong(big, 20).ToString(), Pattern(20) + "...(length 5000)");
}

TEST_CASE("CordFromStringDestructive takes the string's buffer") {
  std::string fifteen(15, 'f');
  const Cord a = CordFromStringDestructive(&fifteen);
  EXPECT(fifteen.empty());
  EXPECT_EQ(a.ToString(), std::string(15, 'f'));
  EXPECT_EQ(CordTestPeer::Root(a), nullptr);

  std::string sixteen(16, 's');
  const char* buffer = sixteen.data();
  const Cord b = CordFromStringDestructive(&sixteen);
  EXPECT(sixteen.empty());
  EXPECT_EQ(Leaves(b), (Strings{"EXTERNAL:16"}));
  StringPiece flat;
  REQUIRE(b.GetFlat(&flat));
  EXPECT_EQ(flat.data(), buffer);
}

TEST_CASE("CordFind, CordEquals and CordCompare") {
  const Cord c = Fragments({"abc", "defg"});
  EXPECT_EQ(CordFind(c, 'a'), 0);
  EXPECT_EQ(CordFind(c, 'e'), 4);
  EXPECT_EQ(CordFind(c, 'z'), -1);
  EXPECT_EQ(CordFind(Cord(), 'a'), -1);

  struct Case {
    std::string view;
    int compare;
  } cases[] = {{"abcdefg", 0}, {"abcdefh", -1}, {"abcdeff", 1}, {"abc", 1},
               {"abcdefgh", -1}, {"", 1},         {"b", -1}};
  for (const Case& k : cases) {
    CAPTURE(k.view);
    EXPECT_EQ(CordCompare(c, k.view), k.compare);
    EXPECT_EQ(CordEquals(c, k.view), k.compare == 0);
  }
  EXPECT_EQ(CordCompare(Cord(), ""), 0);
  EXPECT_EQ(CordCompare(Cord(), "a"), -1);
}

TEST_CASE("StartsWith and EndsWith") {
  for (const Cord& c : AllShapes("the quick brown fox jumps")) {
    EXPECT(c.StartsWith(StringPiece("the quick")));
    EXPECT(c.StartsWith(Cord("the quick")));
    EXPECT(c.StartsWith(StringPiece("")));
    EXPECT_FALSE(c.StartsWith(StringPiece("quick")));
    EXPECT(c.EndsWith(StringPiece("fox jumps")));
    EXPECT(c.EndsWith(Cord("fox jumps")));
    EXPECT(c.EndsWith(Cord()));
    EXPECT_FALSE(c.EndsWith(StringPiece("fox")));
    EXPECT_FALSE(c.EndsWith(StringPiece("a the quick brown fox jumps")));
    EXPECT_FALSE(c.StartsWith(Cord("the quick brown fox jumps!")));
  }
}

TEST_CASE("AppendF appends formatted text") {
  Cord c("n=");
  c.AppendF("%d, s=%s", 42, "x");
  EXPECT_EQ(c.ToString(), "n=42, s=x");
}

TEST_CASE("CordResize cuts or fills to the size") {
  Cord c;
  CordResize(&c, 5000, 'x');
  EXPECT_EQ(c.ToString(), std::string(5000, 'x'));
  CordResize(&c, 3, 'y');
  EXPECT_EQ(c.ToString(), "xxx");
  CordResize(&c, 6, 'z');
  EXPECT_EQ(c.ToString(), "xxxzzz");
  CordResize(&c, 6, 'w');
  EXPECT_EQ(c.ToString(), "xxxzzz");
}

TEST_CASE("CordSetByte replaces one byte and shares the rest") {
  const std::string bytes = Pattern(3000);
  Cord c(bytes);
  CordSetByte(&c, 2999, 'L');
  EXPECT_EQ(c.ToString(), bytes.substr(0, 2999) + "L");
  CordSetByte(&c, 0, 'F');
  CordSetByte(&c, 1500, 'M');
  std::string want = bytes;
  want[0] = 'F';
  want[1500] = 'M';
  want[2999] = 'L';
  EXPECT_EQ(c.ToString(), want);
  EXPECT_DEATH(CordSetByte(&c, 3000, 'x'), "pos < cord->size()");
  EXPECT_DEATH(CordSetByte(nullptr, 0, 'x'), "Check failed: cord ");
}

TEST_CASE("CordPrefixSuccessor and CordImmediateSuccessor") {
  struct Case {
    std::string x;
    std::string successor;
  } cases[] = {
      {"a\xff\xff", "b"}, {"\xff\xff", ""}, {"", ""}, {"abc", "abd"},
      {"a\xfe", "a\xff"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.x);
    for (const Cord& x : AllShapes(c.x)) {
      EXPECT_EQ(CordPrefixSuccessor(x).ToString(), c.successor);
    }
  }
  const Cord long_x = Fragments({Pattern(40) + "\xff", "\xff\xff"});
  std::string want = Pattern(40);
  want.back() = static_cast<char>(want.back() + 1);
  EXPECT_EQ(CordPrefixSuccessor(long_x).ToString(), want);
  EXPECT_EQ(CordImmediateSuccessor(Cord("abc")).ToString(), std::string("abc\0", 4));
  EXPECT_EQ(CordImmediateSuccessor(Cord()).ToString(), std::string(1, '\0'));
}

}  // namespace
