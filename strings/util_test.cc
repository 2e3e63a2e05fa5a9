#include "strings/util.h"

#include <string.h>
#include <time.h>

#include <string>

#include "strings/case.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Offset of a search result in its text, or -1 for null.
long At(const char* text, const char* hit) {
  return hit == nullptr ? -1 : static_cast<long>(hit - text);
}

TEST_CASE("Bounded and case-insensitive C-string searches") {
  const char* abc = "abcdef";
  EXPECT_EQ(At(abc, strnstr(abc, "cd", 4)), 2);
  EXPECT_EQ(At(abc, strnstr(abc, "cd", 3)), -1);
  EXPECT_EQ(At(abc, strnstr(abc, "", 3)), 0);
  // A NUL ends the haystack before the length does.
  EXPECT_EQ(At(abc, strnstr(abc, "ef", 100)), 4);
  EXPECT_EQ(At(abc, strnstr(abc, "fg", 100)), -1);
  EXPECT_EQ(At(abc, strnchr(abc, 'd', 3)), -1);
  EXPECT_EQ(At(abc, strnchr(abc, 'd', 4)), 3);

  const char* hello = "Hello World";
  EXPECT_EQ(At(hello, gstrcasestr(hello, "WORLD")), 6);
  EXPECT_EQ(At(hello, gstrcasestr(hello, "")), 0);
  EXPECT_EQ(At(hello, gstrcasestr(hello, "worlds")), -1);
  EXPECT_EQ(At(hello, gstrncasestr(hello, "WORLD", 10)), -1);
  EXPECT_EQ(At(hello, gstrncasestr(hello, "WORLD", 11)), 6);
  EXPECT_EQ(At(hello, gstrncasestr(hello, "l", 11)), 2);

  const char* foobar = "foo-bar";
  EXPECT_EQ(At(foobar, gstrncasestr_split(foobar, "FOO", '-', "BAR", 7)), 0);
  EXPECT_EQ(At(foobar, gstrncasestr_split(foobar, "FOO", '-', "BAR", 6)), -1);
  EXPECT_EQ(At(foobar, gstrncasestr_split(foobar, nullptr, '-', "bar", 7)), 3);
  EXPECT_EQ(At(foobar, gstrncasestr_split(foobar, "o", '-', nullptr, 7)), 2);
  const char* twice = "x-y foo-bar";
  EXPECT_EQ(At(twice, gstrncasestr_split(twice, "foo", '-', "bar", 11)), 4);
  // The text ends at its NUL even when n is larger.
  EXPECT_EQ(At(foobar, gstrncasestr_split(foobar, "foo", '-', "bar", 100)), 0);

  const char* fox = "The Quick-Brown fox";
  EXPECT_EQ(At(fox, strcasestr_alnum(fox, "quick brown")), 4);
  EXPECT_EQ(At(fox, strcasestr_alnum(fox, "--")), 0);
  EXPECT_EQ(At(fox, strcasestr_alnum(fox, "k b r o w n f")), 8);
  EXPECT_EQ(At(fox, strcasestr_alnum(fox, "fox!jumps")), -1);
  EXPECT_EQ(At("--", strcasestr_alnum("--", "a")), -1);
}

TEST_CASE("Delimited fields, n-th occurrences, words and identifiers") {
  const char* fields = "a,bc,b";
  EXPECT_EQ(At(fields, strstr_delimited(fields, "b", ',')), 5);
  EXPECT_EQ(At(fields, strstr_delimited(fields, "c", ',')), -1);
  EXPECT_EQ(At(fields, strstr_delimited(fields, "bc", ',')), 2);
  EXPECT_EQ(At(fields, strstr_delimited(fields, "", ',')), 0);
  EXPECT(strstr_delimited(nullptr, "a", ',') == nullptr);
  const char* doubled = ",,x,,y";
  EXPECT_EQ(At(doubled, strstr_delimited(doubled, "y", ',')), 5);

  const char* path = "a/b/c";
  EXPECT_EQ(At(path, strchrnth(path, '/', 2)), 3);
  EXPECT_EQ(At(path, strchrnth(path, '/', 3)), -1);
  EXPECT_EQ(At(path, strchrnth(path, '/', 0)), 0);
  EXPECT(strchrnth(nullptr, '/', 1) == nullptr);
  EXPECT_EQ(At(path, AdjustedLastPos(path, '/', 3)), 3);
  EXPECT_EQ(At(path, AdjustedLastPos(path, '/', 1)), 1);
  EXPECT_EQ(At(path, AdjustedLastPos(path, '/', 0)), 3);
  EXPECT_EQ(At(path, AdjustedLastPos(path, ':', 1)), -1);

  const char* words = "  hi there";
  const char* end = nullptr;
  EXPECT_EQ(At(words, ScanForFirstWord(words, &end)), 2);
  EXPECT_EQ(At(words, end), 4);
  end = words;
  EXPECT(ScanForFirstWord("   ", &end) == nullptr);
  EXPECT(end == words);
  EXPECT(ScanForFirstWord(nullptr, &end) == nullptr);
  EXPECT_DEATH(ScanForFirstWord("x", nullptr),
               "Check failed: end_ptr != NULL : precondition violated");
  EXPECT_EQ(strings::ScanForFirstWord(" \tab cd"), "ab");
  const StringPiece blank = "  ";
  EXPECT(strings::ScanForFirstWord(blank).data() == blank.data() + 2);
  EXPECT(strings::ScanForFirstWord(blank).empty());

  struct {
    const char* text;
    bool identifier;
  } cases[] = {{"_a1", true}, {"1a", false}, {"a-b", false}, {"", false},
               {"Z", true},   {"a b", false}};
  for (const auto& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(IsIdentifier(c.text), c.identifier);
  }
  const char* ident = "abc_9(x)";
  EXPECT_EQ(At(ident, AdvanceIdentifier(ident)), 5);
}

TEST_CASE("gstrsep cuts a writable text at each delimiter byte") {
  char text[] = "a,b;;c";
  char* cursor = text;
  EXPECT_EQ(std::string(gstrsep(&cursor, ",;")), "a");
  EXPECT_EQ(std::string(gstrsep(&cursor, ",;")), "b");
  EXPECT_EQ(std::string(gstrsep(&cursor, ",;")), "");
  EXPECT_EQ(std::string(gstrsep(&cursor, ",;")), "c");
  EXPECT(cursor == nullptr);
  EXPECT(gstrsep(&cursor, ",") == nullptr);
  char whole[] = "x,y";
  cursor = whole;
  EXPECT_EQ(std::string(gstrsep(&cursor, "")), "x,y");
  EXPECT(cursor == nullptr);
}

TEST_CASE("Prefix and suffix tests return positions") {
  const char* abc = "abcdef";
  EXPECT_EQ(At(abc, strnprefix(abc, 6, "abc", 3)), 3);
  EXPECT_EQ(At(abc, strnprefix(abc, 6, "abd", 3)), -1);
  EXPECT_EQ(At(abc, strnprefix(abc, 2, "abc", 3)), -1);
  EXPECT_EQ(At(abc, strncaseprefix(abc, 6, "ABC", 3)), 3);
  EXPECT_EQ(At(abc, strnsuffix(abc, 6, "ef", 2)), 4);
  EXPECT_EQ(At(abc, strnsuffix(abc, 6, "EF", 2)), -1);
  EXPECT_EQ(At(abc, strncasesuffix(abc, 6, "EF", 2)), 4);
  EXPECT_EQ(At(abc, strnsuffix(abc, 1, "ab", 2)), -1);
  // strncmp stops at a NUL both texts hold at the same place.
  const char with_nul[] = "ab\0x";
  EXPECT_EQ(At(with_nul, strnprefix(with_nul, 4, "ab\0y", 4)), 4);
  EXPECT_EQ(At(abc, strsuffix(abc, "def")), 3);
  EXPECT_EQ(At(abc, strsuffix(abc, "xabcdef")), -1);
  char name[] = "File.TXT";
  EXPECT_EQ(At(name, strcasesuffix(name, ".txt")), 4);
  EXPECT(strsuffix(name, ".txt") == nullptr);
}

TEST_CASE("Byte classes over views") {
  EXPECT(IsAscii("abc\x7f", 4));
  EXPECT_FALSE(IsAscii("ab\x80", 3));
  EXPECT(IsAscii(StringPiece()));
  EXPECT_FALSE(IsAscii(StringPiece("\x80")));
  EXPECT_EQ(strings::ToLower("MiXeD 9\xc3"), "mixed 9\xc3");
  EXPECT_EQ(strings::ToUpper("MiXeD 9\xe9"), "MIXED 9\xe9");
  EXPECT(strings::IsPrint("a b~"));
  EXPECT_FALSE(strings::IsPrint("a\tb"));
  EXPECT_FALSE(strings::IsPrint("\x7f"));
  EXPECT(strings::ContainsWhitespace("a\vb"));
  EXPECT_FALSE(strings::ContainsWhitespace("ab"));
  EXPECT(OnlyWhitespace(""));
  EXPECT(OnlyWhitespace(" \t\r\n\f\v"));
  EXPECT_FALSE(OnlyWhitespace(" x "));
}

TEST_CASE("FindEol, FindNth, ReverseFindNth and CountSubstring") {
  const StringPiece crlf("ab\r\ncd");
  EXPECT(strings::FindEol(crlf).data() == crlf.data() + 2);
  EXPECT_EQ(strings::FindEol(crlf).size(), 2);
  const StringPiece lfcr("ab\n\rcd");
  EXPECT(strings::FindEol(lfcr).data() == lfcr.data() + 2);
  EXPECT_EQ(strings::FindEol(lfcr).size(), 1);
  const StringPiece lone_cr("ab\r");
  EXPECT_EQ(strings::FindEol(lone_cr).size(), 1);
  const StringPiece none("ab");
  EXPECT(strings::FindEol(none).data() == none.data() + 2);
  EXPECT(strings::FindEol(none).empty());

  const StringPiece abc("a,b,c");
  EXPECT_EQ(FindNth(abc, ',', 1), 1u);
  EXPECT_EQ(FindNth(abc, ',', 2), 3u);
  EXPECT_EQ(FindNth(abc, ',', 3), StringPiece::npos);
  EXPECT_EQ(FindNth(abc, ',', 0), StringPiece::npos);
  EXPECT_EQ(ReverseFindNth(abc, ',', 1), 3u);
  EXPECT_EQ(ReverseFindNth(abc, ',', 2), 1u);
  EXPECT_EQ(ReverseFindNth(abc, ',', 3), StringPiece::npos);
  EXPECT_EQ(ReverseFindNth(",", ',', 1), 0u);
  EXPECT_EQ(ReverseFindNth(",", ',', 2), StringPiece::npos);
  EXPECT_EQ(ReverseFindNth("", ',', 1), StringPiece::npos);

  EXPECT_EQ(CountSubstring("aaaa", "aa"), 3);
  EXPECT_EQ(CountSubstring("abcabc", "bc"), 2);
  EXPECT_EQ(CountSubstring("", "a"), 0);
  EXPECT_DEATH(CountSubstring("a", ""), "Check failed: substring.length() > 0");
}

TEST_CASE("Replacement builds the new text once") {
  struct {
    const char* s;
    const char* oldsub;
    const char* newsub;
    bool all;
    const char* want;
  } cases[] = {
      {"aaa", "a", "b", false, "baa"},
      {"aaa", "a", "b", true, "bbb"},
      {"aaa", "", "b", true, "aaa"},
      {"abab", "ab", "", true, ""},
      {"xaay", "a", "aa", true, "xaaaay"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.s);
    CAPTURE(c.oldsub);
    std::string res = "<";
    StringReplace(c.s, c.oldsub, c.newsub, c.all, &res);
    EXPECT_EQ(res, std::string("<") + c.want);
    EXPECT_EQ(StringReplace(c.s, c.oldsub, c.newsub, c.all), c.want);
  }

  std::string s = "aaaaa";
  EXPECT_EQ(GlobalReplaceSubstring("aa", "a", &s), 2);
  EXPECT_EQ(s, "aaa");
  s = "";
  EXPECT_EQ(GlobalReplaceSubstring("aa", "a", &s), 0);
  s = "abc";
  EXPECT_EQ(GlobalReplaceSubstring("", "x", &s), 0);
  EXPECT_EQ(GlobalReplaceSubstring("z", "x", &s), 0);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(GlobalReplaceSubstring("b", "BBB", &s), 1);
  EXPECT_EQ(s, "aBBBc");
  EXPECT_DEATH(GlobalReplaceSubstring("a", "b", nullptr), "Check failed: s != NULL ");

  struct {
    const char* s;
    int64 interval;
    const char* separator;
    const char* want;
  } inserts[] = {
      {"abcdefg", 3, "-", "abc-def-g"}, {"abcdef", 3, "-", "abc-def"},
      {"abc", 3, "-", "abc"},           {"abcd", 1, "::", "a::b::c::d"},
      {"abcd", 0, "-", "abcd"},         {"abcd", 2, "", "abcd"},
      {"", 2, "-", ""},
  };
  for (const auto& c : inserts) {
    CAPTURE(c.s);
    CAPTURE(c.interval);
    std::string t = c.s;
    UniformInsertString(&t, c.interval, c.separator);
    EXPECT_EQ(t, c.want);
  }
}

TEST_CASE("Small in-place edits") {
  std::string s = "a-b_c";
  StripString(&s, "-_", ' ');
  EXPECT_EQ(s, "a b c");
  s = " \t \nx ";
  SkipWhiteSpace(&s);
  EXPECT_EQ(s, "\nx ");
  s = " \t ";
  SkipWhiteSpace(&s);
  EXPECT_EQ(s, "");
  StringPiece view(" \r ab c\n");
  StripWhitespace(&view);
  EXPECT_EQ(view, "ab c");
  view = "   ";
  StripWhitespace(&view);
  EXPECT(view.empty());
  view = "xy";
  EXPECT(strings::ConsumeLeadingChar(&view, 'x'));
  EXPECT_EQ(view, "y");
  EXPECT_FALSE(strings::ConsumeLeadingChar(&view, 'x'));
  EXPECT_EQ(view, "y");
  view = "";
  EXPECT_FALSE(strings::ConsumeLeadingChar(&view, 'x'));
  s = "ab";
  FastStringAppend(&s, "cdef", 2);
  EXPECT_EQ(s, "abcd");
}

TEST_CASE("Key successors and shortest separators") {
  EXPECT_EQ(PrefixSuccessor("ab"), "ac");
  EXPECT_EQ(PrefixSuccessor("a\xff"), "b");
  EXPECT_EQ(PrefixSuccessor("\xff\xff"), "");
  EXPECT_EQ(PrefixSuccessor(""), "");
  EXPECT_EQ(ImmediateSuccessor("ab"), std::string("ab\0", 3));

  struct {
    const char* start;
    const char* limit;
    const char* want;
  } cases[] = {
      {"abcdef", "abzzz", "abd"},
      {"abc", "abe", "abc"},
      {"abcdef", "abd", "abcdef"},
      {"ab", "abc", "ab"},
      {"a\xff" "bc", "b", "a\xff" "bc"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.start);
    CAPTURE(c.limit);
    std::string separator = "old";
    FindShortestSeparator(c.start, c.limit, &separator);
    EXPECT_EQ(separator, c.want);
    EXPECT(StringPiece(c.start) <= separator);
    EXPECT(StringPiece(separator) < c.limit);
  }
  EXPECT(StringPiece("b") >= StringPiece("a"));
  EXPECT(StringPiece("a") >= StringPiece("a"));
  EXPECT_FALSE(StringPiece("a") >= StringPiece("ab"));
}

TEST_CASE("Copies into fixed buffers") {
  char buf[8];
  memset(buf, '#', sizeof buf);
  EXPECT(safestrncpy(buf, "hello", 3) == buf);
  EXPECT_EQ(std::string(buf), "he");
  EXPECT_EQ(buf[3], '#');
  safestrncpy(buf, "hi", 8);
  EXPECT_EQ(std::string(buf), "hi");
  buf[0] = '#';
  safestrncpy(buf, "hi", 0);
  EXPECT_EQ(buf[0], '#');

  char* dup = strdup_with_new("text");
  EXPECT_EQ(std::string(dup), "text");
  delete[] dup;
  dup = strndup_with_new("te\0xt", 4);
  EXPECT_EQ(memcmp(dup, "te\0\0\0", 5), 0);
  delete[] dup;
  dup = strndup_with_new("text", 2);
  EXPECT_EQ(std::string(dup), "te");
  delete[] dup;
  EXPECT(strdup_with_new(nullptr) == nullptr);
  EXPECT(strndup_with_new(nullptr, 3) == nullptr);

  char small[4];
  EXPECT_EQ(SafeSnprintf(small, sizeof small, "%s", "12345"), 0);
  EXPECT_EQ(SafeSnprintf(small, sizeof small, "%d", 123), 3);
  EXPECT_EQ(std::string(small), "123");
  EXPECT_EQ(SafeSnprintf(small, sizeof small, "%d", 1234), 0);
}

TEST_CASE("GetlineFromStdioFile reads up to the delimiter or the end") {
  FILE* file = tmpfile();
  REQUIRE(file != nullptr);
  fputs("x\ny", file);
  rewind(file);
  std::string line = "stale";
  EXPECT(GetlineFromStdioFile(file, &line, '\n'));
  EXPECT_EQ(line, "x");
  EXPECT_FALSE(GetlineFromStdioFile(file, &line, '\n'));
  EXPECT_EQ(line, "y");
  EXPECT_FALSE(GetlineFromStdioFile(file, &line, '\n'));
  EXPECT_EQ(line, "");
  fclose(file);
}

TEST_CASE("FastTimeToBuffer writes the HTTP date at fixed positions") {
  char buf[40];
  memset(buf, '#', sizeof buf);
  EXPECT(FastTimeToBuffer(784111777, buf) == buf);
  EXPECT_EQ(std::string(buf), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(buf[30], '#');
  EXPECT_EQ(std::string(FastTimeToBuffer(-1, buf)), "Wed, 31 Dec 1969 23:59:59 GMT");
  EXPECT_EQ(std::string(FastTimeToBuffer(253402300799, buf)),
            "Fri, 31 Dec 9999 23:59:59 GMT");
  EXPECT_EQ(std::string(FastTimeToBuffer(253402300800, buf)), "Invalid:253402300800");
  EXPECT_EQ(std::string(FastTimeToBuffer(-62167219201, buf)), "Invalid:-62167219201");
  EXPECT_EQ(std::string(FastTimeToBuffer(-62167219200, buf)),
            "Sat, 01 Jan 0000 00:00:00 GMT");

  // 0 means now: the text is one of the seconds around the call.
  const time_t before = time(nullptr);
  FastTimeToBuffer(0, buf);
  const time_t after = time(nullptr);
  bool matched = false;
  for (time_t t = before; t <= after; ++t) {
    char expected[30];
    FastTimeToBuffer(t, expected);
    matched = matched || strcmp(expected, buf) == 0;
  }
  EXPECT_MESSAGE(matched, buf);

  struct tm tm;
  const time_t t = 784111777;
  EXPECT(PortableSafeGmtime(&t, &tm) == &tm);
  EXPECT_EQ(tm.tm_hour, 8);
}

TEST_CASE("Case-insensitive string sets") {
  StringPieceCaseLT lt;
  EXPECT(lt("abc", "ABD"));
  EXPECT_FALSE(lt("ABD", "abc"));
  EXPECT(lt("AB", "abc"));
  EXPECT_FALSE(lt("abc", "AB"));
  EXPECT_FALSE(lt("Ab", "aB"));

  const char* names[] = {"Alpha", "beta"};
  CaseStringsSet set(names, 2);
  EXPECT(set.Has("ALPHA"));
  EXPECT(set.Has("Beta"));
  EXPECT_FALSE(set.Has("alph"));

  TextExtensionsSet text;
  for (const char* ext : {"txt", "TXT", "Readme", "cfg", "cc", "js"}) {
    CAPTURE(ext);
    EXPECT(text.Has(ext));
  }
  for (const char* ext : {"png", "tx", "", "html"}) {
    CAPTURE(ext);
    EXPECT_FALSE(text.Has(ext));
  }
}

}  // namespace
