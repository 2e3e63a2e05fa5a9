#include <string>

#include "testing/test.h"
#include "util/regexp/rgx/rgx.h"
#include "util/regexp/rgx/test_util.h"

namespace rgx {
namespace {

TEST_CASE("Replace and GlobalReplace rewrite matches with their groups") {
  struct Case {
    const char* pattern;
    const char* rewrite;
    const char* text;
    const char* once;    // after Replace
    const char* global;  // after GlobalReplace
    int count;
  } cases[] = {
      {"a*", "-", "baaac", "-baaac", "-b-c-", 3},
      {"(\\w+)@(\\w+)", "\\2 at \\1", "me@here, you@there", "here at me, you@there",
       "here at me, there at you", 2},
      {"b", "\\\\", "abcb", "a\\cb", "a\\c\\", 2},
      {"x", "y", "abc", "abc", "abc", 0},
      {"", "-", "\xc3\xa9", "-\xc3\xa9", "-\xc3-\xa9-", 3},
      {"(a)|b", "[\\1]", "ab", "[a]b", "[a][]", 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.pattern);
    CAPTURE(c.text);
    RGX re(c.pattern);
    std::string once = c.text;
    EXPECT_EQ(RGX::Replace(&once, re, c.rewrite), c.count > 0);
    EXPECT_EQ(once, c.once);
    std::string global = c.text;
    EXPECT_EQ(RGX::GlobalReplace(&global, re, c.rewrite), c.count);
    EXPECT_EQ(global, c.global);
  }
}

TEST_CASE("bad rewrite strings fail and are logged") {
  RGX re("(a)(b)");
  StringPiece vec[2] = {"ab", "a"};
  std::string out;
  LogLines log;
  EXPECT_FALSE(re.Rewrite(&out, "x\\2", vec, 2));
  EXPECT_EQ(out, "x");  // what came before stays
  EXPECT_NE(log.Find("requested group 2 in regexp x\\2"), "");
  EXPECT_FALSE(re.Rewrite(&out, "\\q", vec, 2));
  EXPECT_NE(log.Find("invalid rewrite pattern: \\q"), "");
  EXPECT_FALSE(re.Rewrite(&out, "\\", vec, 2));

  // Replace leaves the string alone.
  std::string s = "xaby";
  EXPECT_FALSE(RGX::Replace(&s, re, "\\q"));
  EXPECT_EQ(s, "xaby");

  std::string extracted = "old";
  EXPECT(RGX::Extract("xaby", re, "\\2\\1", &extracted));
  EXPECT_EQ(extracted, "ba");
  EXPECT_FALSE(RGX::Extract("xy", re, "\\2\\1", &extracted));
}

TEST_CASE("CheckRewriteString and MaxSubmatch read the rewrite") {
  RGX re("(a)");
  struct Case {
    const char* rewrite;
    const char* error;  // "" when well formed
  } cases[] = {
      {"\\1 and \\0", ""},
      {"\\\\2", ""},
      {"\\", "Rewrite schema error: '\\' not allowed at end."},
      {"\\x", "Rewrite schema error: '\\' must be followed by a digit or '\\'."},
      {"\\3", "Rewrite schema requests 3 matches, but the regexp only has 1 parenthesized "
              "subexpressions."},
  };
  for (const Case& c : cases) {
    CAPTURE(c.rewrite);
    std::string error = "previous";
    EXPECT_EQ(re.CheckRewriteString(c.rewrite, &error), c.error[0] == '\0');
    if (c.error[0] != '\0') EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(RGX::MaxSubmatch("\\1\\5x"), 5);
  EXPECT_EQ(RGX::MaxSubmatch("\\\\1"), 0);
  EXPECT_EQ(RGX::MaxSubmatch("none"), 0);
}

TEST_CASE("QuoteMeta escapes every byte that could mean something") {
  const std::string text("a.b\0c", 5);
  EXPECT_EQ(RGX::QuoteMeta(text), "a\\.b\\x00c");
  EXPECT_EQ(RGX::QuoteMeta("caf\xc3\xa9_9 (x)"), "caf\xc3\xa9_9\\ \\(x\\)");
  for (const std::string& unquoted : {std::string("1.5+2*[x]"), std::string("a\\b$^|?{}"),
                                     text, std::string("\xc3\xa9\n\t")}) {
    RGX re(RGX::QuoteMeta(unquoted));
    REQUIRE(re.ok());
    EXPECT(RGX::FullMatch(unquoted, re));
  }
}

}  // namespace
}  // namespace rgx
