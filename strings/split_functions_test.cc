#include "strings/split_functions.h"

#include <stdint.h>
#include <string.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using Strings = std::vector<std::string>;

template <typename Pointers>
Strings ToStrings(const Pointers& pointers) {
  Strings out;
  for (const auto& p : pointers) out.push_back(StringPiece(p).ToString());
  return out;
}

TEST_CASE("Splitting on any byte of a delimiter set") {
  Strings v;
  SplitStringUsing("a,,b,", ",", &v);
  EXPECT_EQ(v, (Strings{"a", "b"}));
  v.clear();
  SplitStringAllowEmpty("a,,b,", ",", &v);
  EXPECT_EQ(v, (Strings{"a", "", "b", ""}));
  v.clear();
  SplitStringAllowEmpty("", ",", &v);
  EXPECT_EQ(v, Strings{""});
  v.clear();
  SplitStringUsing("", ",", &v);
  EXPECT(v.empty());
  SplitStringUsing("a b;c", " ;", &v);
  EXPECT_EQ(v, (Strings{"a", "b", "c"}));
  v.clear();
  SplitStringUsing("ab", "", &v);
  EXPECT_EQ(v, (Strings{"a", "b"}));
  // What the vector held stays in front.
  v = {"x"};
  SplitStringAllowEmpty("y,z", ",", &v);
  EXPECT_EQ(v, (Strings{"x", "y", "z"}));

  struct {
    int pieces;
    Strings want;
  } cases[] = {{2, {"a", "b,c"}}, {1, {"a,b,c"}}, {-1, {"a,b,c"}}, {0, {"a", "b", "c"}}};
  for (const auto& c : cases) {
    CAPTURE(c.pieces);
    Strings n = {"x"};
    SplitStringIntoNPiecesAllowEmpty("a,b,c", ",", c.pieces, &n);
    Strings want = {"x"};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(n, want);
  }

  const StringPiece text = "a,,b";
  std::vector<StringPiece> views;
  SplitStringPieceToVector(text, ",", &views, false);
  EXPECT_EQ(ToStrings(views), (Strings{"a", "", "b"}));
  EXPECT(views[2].data() == text.data() + 3);
  views.clear();
  SplitStringPieceToVector(text, ",", &views, true);
  EXPECT_EQ(ToStrings(views), (Strings{"a", "b"}));

  std::set<std::string> set = {"q"};
  SplitStringToSetUsing("b,a,,b", ",", &set);
  EXPECT_EQ(set, (std::set<std::string>{"a", "b", "q"}));
}

TEST_CASE("SplitToVector writes NUL bytes into the buffer") {
  char buf[] = "a,,b";
  std::vector<char*> v;
  SplitToVector(buf, ",", &v, false);
  EXPECT_EQ(ToStrings(v), (Strings{"a", "", "b"}));
  EXPECT_EQ(memcmp(buf, "a\0\0b", 5), 0);
  char buf2[] = "a,,b";
  std::vector<const char*> cv;
  SplitToVector(buf2, ",", &cv, true);
  EXPECT_EQ(ToStrings(cv), (Strings{"a", "b"}));
  SplitToVector(nullptr, ",", &cv, true);
  EXPECT_EQ(cv.size(), 2u);
}

TEST_CASE("Token cursors") {
  const char* cursor = "a,b";
  EXPECT_EQ(SplitOneStringToken(&cursor, ","), "a");
  EXPECT_EQ(SplitOneStringToken(&cursor, ","), "b");
  EXPECT(cursor == nullptr);
  EXPECT_EQ(SplitOneStringToken(&cursor, ","), "");
  cursor = "a;b,c";
  EXPECT_EQ(SplitOneStringToken(&cursor, ",;"), "a");
  EXPECT_EQ(SplitOneStringToken(&cursor, ""), "b,c");

  int n = 0;
  cursor = "12,0x1f";
  EXPECT(SplitOneIntToken(&cursor, ",", &n));
  EXPECT_EQ(n, 12);
  EXPECT(SplitOneIntToken(&cursor, ",", &n));
  EXPECT_EQ(n, 31);
  EXPECT(cursor == nullptr);
  EXPECT_FALSE(SplitOneIntToken(&cursor, ",", &n));

  const char* const bad = "12x";
  cursor = bad;
  n = 0;
  EXPECT_FALSE(SplitOneIntToken(&cursor, ",", &n));
  EXPECT_EQ(n, 12);
  EXPECT(cursor == bad);
  cursor = "x";
  EXPECT_FALSE(SplitOneIntToken(&cursor, ",", &n));

  uint32 u = 0;
  cursor = "ff;";
  EXPECT(SplitOneHexUint32Token(&cursor, ";", &u));
  EXPECT_EQ(u, 255u);
  REQUIRE(cursor != nullptr);
  EXPECT_EQ(std::string(cursor), "");

  cursor = "010 010";
  EXPECT(SplitOneIntToken(&cursor, " ", &n));
  EXPECT_EQ(n, 8);
  EXPECT(SplitOneDecimalIntToken(&cursor, " ", &n));
  EXPECT_EQ(n, 10);

  int64 i64 = 0;
  cursor = "99999999999,-5";
  EXPECT(SplitOneDecimalInt64Token(&cursor, ",", &i64));
  EXPECT_EQ(i64, 99999999999);
  EXPECT(SplitOneInt64Token(&cursor, ",", &i64));
  EXPECT_EQ(i64, -5);
  cursor = "99999999999";
  EXPECT(SplitOneDecimalInt32Token(&cursor, ",", &n));
  EXPECT_EQ(n, INT32_MAX);
  uint64 u64 = 0;
  cursor = "ffffffffff";
  EXPECT(SplitOneHexUint64Token(&cursor, ",", &u64));
  EXPECT_EQ(u64, 0xffffffffffULL);

  double d = 0;
  cursor = "2.5:x";
  EXPECT(SplitOneDoubleToken(&cursor, ":", &d));
  EXPECT_EQ(d, 2.5);
  float f = 0;
  EXPECT_FALSE(SplitOneFloatToken(&cursor, ":", &f));

  EXPECT_DEATH(SplitOneIntToken(nullptr, ",", &n), "source");
  EXPECT_DEATH(SplitOneIntToken(&cursor, ",", static_cast<int*>(nullptr)), "value");
}

TEST_CASE("Splitting with backslash escapes") {
  const strings::CharSet comma(",");
  struct {
    const char* text;
    Strings want;
  } cases[] = {
      {"a\\,b,c", {"a,b", "c"}},
      {"a\\\\b", {"a\\b"}},
      {"a\\nb", {"a\\nb"}},
      {"ab\\", {"ab\\"}},
      {"a,,b", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    Strings v;
    SplitStringWithEscaping(c.text, comma, &v);
    EXPECT_EQ(v, c.want);
  }
  Strings v;
  SplitStringWithEscapingAllowEmpty("a,,", comma, &v);
  EXPECT_EQ(v, (Strings{"a", "", ""}));
  v.clear();
  SplitStringWithEscapingAllowEmpty("", comma, &v);
  EXPECT_EQ(v, Strings{""});
  std::set<std::string> set;
  SplitStringWithEscapingToSet("b,a\\,x,b", comma, &set);
  EXPECT_EQ(set, (std::set<std::string>{"a,x", "b"}));
  EXPECT_DEATH(SplitStringWithEscaping("a", strings::CharSet("\\"), &v),
               "Check failed: !delimiters.Test('\\\\') \\ is not allowed as a delimiter.");
}

TEST_CASE("CSV lines") {
  char line[] = "\"a\"\"b\", c ,\"d,e\" x,";
  std::vector<char*> cols;
  SplitCSVLine(line, &cols);
  EXPECT_EQ(ToStrings(cols), (Strings{"a\"b", "c", "d,e", ""}));

  struct {
    const char* line;
    char delimiter;
    Strings want;
  } cases[] = {
      {"a,,b", ',', {"a", "", "b"}},
      {"", ',', {}},
      {"  ", ',', {""}},
      {"\"open, to the end", ',', {"open, to the end"}},
      {" \"q\"\t b", '\t', {"\"q\"", "b"}},
      {"a\t\tb", '\t', {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.line);
    Strings v;
    SplitCSVLineWithDelimiterForStrings(c.line, c.delimiter, &v);
    EXPECT_EQ(v, c.want);
  }
  // The copy ends at the first NUL byte.
  Strings v;
  SplitCSVLineWithDelimiterForStrings(std::string("a,b\0c", 5), ',', &v);
  EXPECT_EQ(v, (Strings{"a", "b"}));
}

TEST_CASE("Structured lines keep bracketed delimiters") {
  struct {
    const char* line;
    const char* pairs;
    bool escapes;
    Strings want;
    long failure;  // offset of the reported position, -1 for success
  } cases[] = {
      {"a,(b,c),d", "()", false, {"a", "(b,c)", "d"}, -1},
      {"a,(b", "()", false, {"a", "(b"}, 4},
      {"a)b", "()", false, {"a)b"}, 1},
      {"a,|x,y|,b", "()|", false, {"a", "|x,y|", "b"}, -1},
      {"a\\,b,c", "()", true, {"a\\,b", "c"}, -1},
      {"a\\,b,c", "()", false, {"a\\", "b", "c"}, -1},
      {"x,([a,]),y", "()[]", false, {"x", "([a,])", "y"}, -1},
      {"(,]", "()[]", false, {"(,]"}, 2},
  };
  for (const auto& c : cases) {
    CAPTURE(c.line);
    std::string text = c.line;
    std::vector<char*> cols;
    char* failure = c.escapes
                        ? SplitStructuredLineWithEscapes(text.data(), ',', c.pairs, &cols)
                        : SplitStructuredLine(text.data(), ',', c.pairs, &cols);
    EXPECT_EQ(failure == nullptr ? -1 : failure - text.data(), c.failure);
    EXPECT_EQ(ToStrings(cols), c.want);

    std::vector<StringPiece> views;
    const bool ok = c.escapes ? SplitStructuredLineWithEscapes(StringPiece(c.line), ',', c.pairs, &views)
                              : SplitStructuredLine(StringPiece(c.line), ',', c.pairs, &views);
    EXPECT_EQ(ok, c.failure == -1);
    if (ok) EXPECT_EQ(ToStrings(views), c.want);
  }
  char text[] = "a";
  EXPECT_DEATH(SplitStructuredLine(text, ',', "()", nullptr), "Check failed: cols ");
  EXPECT_DEATH(SplitStructuredLine(StringPiece("a"), ',', "()", nullptr),
               "'cols' Must be non NULL");
}

TEST_CASE("Key/value lines") {
  std::string key = "stale";
  Strings values = {"stale"};
  EXPECT(SplitStringIntoKeyValues("k==p q", "=", " ", &key, &values));
  EXPECT_EQ(key, "k");
  EXPECT_EQ(values, (Strings{"p", "q"}));
  EXPECT(SplitStringIntoKeyValues("=p", "=", " ", &key, &values));
  EXPECT_EQ(key, "");
  EXPECT_EQ(values, Strings{"p"});
  EXPECT_FALSE(SplitStringIntoKeyValues("k", "=", " ", &key, &values));
  EXPECT_FALSE(SplitStringIntoKeyValues("k=", "=", " ", &key, &values));
  EXPECT_FALSE(SplitStringIntoKeyValues("k= ", "=", " ", &key, &values));
  EXPECT(SplitStringIntoKeyValues("k=a b", "=", "", &key, &values));
  EXPECT_EQ(values, Strings{"a b"});

  std::vector<std::pair<std::string, std::string>> pairs = {{"old", "old"}};
  EXPECT_FALSE(SplitStringIntoKeyValuePairs("a=1,b,c=3", "=", ",", &pairs));
  const std::vector<std::pair<std::string, std::string>> want = {
      {"a", "1"}, {"", ""}, {"c", "3"}};
  EXPECT(pairs == want);
  EXPECT(SplitStringIntoKeyValuePairs("a=1", "=", "", &pairs));
  EXPECT_EQ(pairs.size(), 1u);
}

TEST_CASE("SplitRange writes only the bounds present") {
  struct {
    const char* text;
    bool ok;
    int from, to;  // -100 when not written
  } cases[] = {
      {"3-7", true, 3, 7},   {"3", true, 3, -100},     {"3-", true, 3, -100},
      {"-7", true, -100, 7}, {"3-7x", false, -100, -100}, {"x", false, -100, -100},
      {" 3", true, -100, -100}, {"", true, -100, -100}, {"-", true, -100, -100},
      {"3 junk", true, 3, -100}, {"3-7 junk", true, 3, 7}, {"-7x", false, -100, -100},
      {"3- ", true, 3, -100},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    int from = -100, to = -100;
    EXPECT_EQ(SplitRange(c.text, &from, &to), c.ok);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }
  int from = -100, to = -100;
  EXPECT(SplitRange(nullptr, &from, &to));
}

TEST_CASE("Leading decimal values") {
  const char* text = "1 2 3,4";
  std::vector<int32> v;
  EXPECT(SplitLeadingDec32Values(text, &v) == text + 5);
  EXPECT_EQ(v, (std::vector<int32>{1, 2, 3}));
  v.clear();
  SplitLeadingDec32Values("99999999999 -99999999999", &v);
  EXPECT_EQ(v, (std::vector<int32>{INT32_MAX, INT32_MIN}));
  const char* tail = "7 x";
  std::vector<int64> w;
  EXPECT(SplitLeadingDec64Values(tail, &w) == tail + 1);
  EXPECT_EQ(w, std::vector<int64>{7});
  w.clear();
  EXPECT(SplitLeadingDec64Values("99999999999", &w)[0] == '\0');
  EXPECT_EQ(w, std::vector<int64>{99999999999});
}

TEST_CASE("Clipping and display lines") {
  struct {
    const char* text;
    int64 max_len;
    const char* want;
  } cases[] = {
      {"hello world", 8, "hello..."},
      {"hello world", 20, "hello world"},
      {"abcdefghij", 5, "ab..."},
      {"abcdefghij", 3, "abc"},
      {"abcdefghij", -1, "abcdefghij"},
      {"aaaaaaaaaaaaaaaaaaaa bbbbbbbbbb", 25, "aaaaaaaaaaaaaaaaaaaa..."},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    CAPTURE(c.max_len);
    std::string s = c.text;
    ClipString(&s, c.max_len);
    EXPECT_EQ(s, c.want);
  }
  Strings lines;
  SplitStringToLines("hello world foo", 8, 0, &lines);
  EXPECT_EQ(lines, (Strings{"hello", " world", " foo"}));
  lines.clear();
  SplitStringToLines("hello world foo", 8, 1, &lines);
  EXPECT_EQ(lines, Strings{"hello..."});
  lines.clear();
  SplitStringToLines("short", 8, 1, &lines);
  EXPECT_EQ(lines, Strings{"short"});
  SplitStringToLines("ignored", 0, 0, &lines);
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
