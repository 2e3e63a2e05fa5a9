#include "util/regexp/rgx/rgx.h"

#include <string>
#include <thread>
#include <vector>

#include "testing/test.h"
#include "util/regexp/rgx/engine_cases_test_util.h"
#include "util/regexp/rgx/test_util.h"

namespace rgx {
namespace {

TEST_CASE("RGX agrees with the engines on the match table") {
  for (const EngineCase& c : kEngineCases) {
    CAPTURE(std::string(c.pattern));
    CAPTURE(c.text);
    CAPTURE(c.anchor);
    CAPTURE(c.longest);
    RGX::Options options;
    options.set_longest_match(c.longest);
    RGX re(c.pattern, options);
    REQUIRE(re.ok());
    const int n = static_cast<int>(c.groups.size());
    std::vector<StringPiece> match(n + 1);
    const RGX::Anchor anchor = static_cast<RGX::Anchor>(c.anchor);
    const bool matched = re.Match(c.text, 0, anchor, match.data(), n);
    EXPECT_EQ(matched, c.matches);
    if (matched && c.matches) CheckGroups(c, c.text, match.data(), n);
    EXPECT_EQ(re.Match(c.text, 0, anchor, nullptr, 0), c.matches);
    // Views beyond the pattern's groups come back null.
    if (matched) {
      std::vector<StringPiece> more(n + 3, StringPiece("x"));
      REQUIRE(re.Match(c.text, 0, anchor, more.data(), n + 3));
      for (int i = 1 + re.NumberOfCapturingGroups(); i < n + 3; i++) {
        EXPECT(more[i].data() == nullptr);
      }
    }
  }
}

TEST_CASE("a parse error keeps its code and text and is logged") {
  struct Case {
    const char* pattern;
    RGX::ErrorCode code;
  } cases[] = {
      {"a(b", RGX::kErrorMissingParen},    {"a**", RGX::kErrorRepeatOp},
      {"[z-a]", RGX::kErrorBadCharRange},  {"a\\", RGX::kErrorTrailingBackslash},
      {"x{2,1}", RGX::kErrorRepeatSize},   {"(?P<n!>a)", RGX::kErrorBadNamedCapture},
      {"\\8", RGX::kErrorBadEscape},       {"[a", RGX::kErrorMissingBracket},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    LogLines log;
    RGX re(c.pattern);
    EXPECT_FALSE(re.ok());
    EXPECT_EQ(re.error_code(), c.code);
    EXPECT_NE(re.error(), "");
    if (c.code != RGX::kErrorTrailingBackslash) EXPECT_NE(re.error_arg(), "");
    EXPECT_NE(log.Find(std::string("Error parsing '") + c.pattern + "': " + re.error()), "");
    EXPECT_EQ(re.ProgramSize(), -1);
    EXPECT_EQ(re.NumberOfCapturingGroups(), -1);
    EXPECT_FALSE(RGX::PartialMatch("ab", re));
    EXPECT_NE(log.Find("Invalid RGX: " + re.error()), "");
  }

  LogLines log;
  RGX quiet("a(b", RGX::Options(RGX::kCannedQuiet));
  EXPECT_FALSE(RGX::PartialMatch("ab", quiet));
  EXPECT(log.lines().empty());
}

TEST_CASE("a long failing pattern is logged cut at 100 bytes") {
  const std::string pattern = "(" + std::string(149, 'a');
  LogLines log;
  RGX re(pattern);
  EXPECT_FALSE(re.ok());
  EXPECT_NE(log.Find("Error parsing '" + pattern.substr(0, 100) + "...': missing )"), "");
}

TEST_CASE("a pattern over its budget fails with code 14") {
  RGX::Options options;
  options.set_max_mem(3000);
  LogLines log;
  RGX re("a{1000}", options);
  EXPECT_FALSE(re.ok());
  EXPECT_EQ(re.error_code(), RGX::kErrorPatternTooLarge);
  EXPECT_EQ(re.error(), "pattern too large - compile failed");
  EXPECT_NE(log.Find("Error compiling 'a{1000}'"), "");
  EXPECT_FALSE(RGX::FullMatch(std::string(1000, 'a'), re));
}

TEST_CASE("the required prefix is compared first and belongs to the match") {
  RGX re("(?i)^abc");
  REQUIRE(re.ok());
  StringPiece m;
  REQUIRE(re.Match("ABCd", 0, RGX::kAnchorNone, &m, 1));
  EXPECT_EQ(std::string(m.data(), m.size()), "ABC");
  EXPECT(RGX::PartialMatch("abcd", re));
  EXPECT_FALSE(RGX::PartialMatch("xabc", re));
  EXPECT_FALSE(RGX::PartialMatch("AB", re));

  RGX groups("^key=(\\w+)");
  std::string value;
  EXPECT(RGX::PartialMatch("key=v1 rest", groups, &value));
  EXPECT_EQ(value, "v1");
}

TEST_CASE("positions: a bad pair is refused, and ^ never matches after the start") {
  RGX re("abc");
  LogLines log;
  EXPECT_FALSE(re.Match("xxabc", 3, 2, RGX::kAnchorNone, nullptr, 0));
  EXPECT_NE(log.Find("RGX: invalid startpos, endpos pair. [startpos: 3, endpos: 2, "
                     "text size: 5]"),
            "");
  EXPECT_FALSE(re.Match("abc", -1, 3, RGX::kAnchorNone, nullptr, 0));
  EXPECT_FALSE(re.Match("abc", 0, 4, RGX::kAnchorNone, nullptr, 0));

  EXPECT(re.Match("xabc", 1, 4, RGX::kAnchorStart, nullptr, 0));
  EXPECT_FALSE(re.Match("xabcd", 1, 3, RGX::kAnchorNone, nullptr, 0));
  for (const char* anchored : {"^abc", "^a.c", "\\Aabc", "^(abc)"}) {
    CAPTURE(anchored);
    RGX caret(anchored);
    EXPECT(caret.Match("abc", 0, RGX::kAnchorNone, nullptr, 0));
    EXPECT_FALSE(caret.Match("xabc", 1, RGX::kAnchorNone, nullptr, 0));
  }
  // The text before startpos stays context.
  RGX word("\\bbc");
  EXPECT_FALSE(word.Match("abc", 1, RGX::kAnchorNone, nullptr, 0));
  EXPECT(word.Match("a bc", 2, RGX::kAnchorNone, nullptr, 0));
}

TEST_CASE("the front ends parse groups into typed arguments") {
  RGX re("(\\w+):(\\d+)");
  std::string key;
  int value = 0;
  EXPECT(RGX::FullMatch("key:42", re, &key, &value));
  EXPECT_EQ(key, "key");
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(RGX::FullMatch("key:42x", re, &key, &value));
  EXPECT_FALSE(RGX::FullMatch("key:x", re, &key, &value));
  // More arguments than groups.
  RGX one("(\\d+)");
  int a, b;
  EXPECT_FALSE(RGX::FullMatch("12", one, &a, &b));
  // An argument that does not parse; the ones before it are written.
  RGX two("(\\d+) (\\d+)");
  a = 0;
  EXPECT_FALSE(RGX::FullMatch("7 99999999999", two, &a, &b));
  EXPECT_EQ(a, 7);
  // A null argument skips its group.
  EXPECT(RGX::FullMatch("7 8", two, nullptr, &b));
  EXPECT_EQ(b, 8);

  StringPiece input("a=1, b=22, c=333");
  RGX pair("(\\w)=(\\d+)");
  std::string name;
  int number;
  std::vector<std::pair<std::string, int>> seen;
  while (RGX::FindAndConsume(&input, pair, &name, &number)) seen.push_back({name, number});
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].first, "c");
  EXPECT_EQ(seen[2].second, 333);
  EXPECT(input.empty());

  StringPiece words("abc def");
  RGX word("(\\w+)\\s*");
  std::string w;
  EXPECT(RGX::Consume(&words, word, &w));
  EXPECT_EQ(w, "abc");
  EXPECT_EQ(std::string(words.data(), words.size()), "def");
  EXPECT_FALSE(RGX::Consume(&words, RGX("x")));
  EXPECT_EQ(std::string(words.data(), words.size()), "def");

  // Many arguments go to the heap.
  std::string pattern;
  std::string text;
  for (int i = 0; i < 20; i++) {
    pattern += "(.)";
    text += static_cast<char>('a' + i);
  }
  RGX many(pattern);
  std::vector<std::string> out(20);
  std::vector<RGX::Arg> args;
  std::vector<const RGX::Arg*> argp;
  for (auto& s : out) args.emplace_back(&s);
  for (auto& arg : args) argp.push_back(&arg);
  EXPECT(RGX::FullMatchN(text, many, argp.data(), 20));
  EXPECT_EQ(out[19], "t");
}

TEST_CASE("capture arguments are strict") {
  struct Case {
    RGX::Arg::Parser parser;
    const char* text;
    bool ok;
    long long value;
  } cases[] = {
      {RGX::Arg::parse_int, "42", true, 42},
      {RGX::Arg::parse_int, " 42", false, 0},
      {RGX::Arg::parse_int, "42 ", false, 0},
      {RGX::Arg::parse_int, "+42", true, 42},
      {RGX::Arg::parse_int, "-42", true, -42},
      {RGX::Arg::parse_int, "2147483648", false, 0},
      {RGX::Arg::parse_int, "", false, 0},
      {RGX::Arg::parse_int_cradix, "0x1F", true, 31},
      {RGX::Arg::parse_int_cradix, "017", true, 15},
      {RGX::Arg::parse_int_cradix, "17", true, 17},
      {RGX::Arg::parse_int_cradix, "0000x12", false, 0},
      {RGX::Arg::parse_int_hex, "1F", true, 31},
      {RGX::Arg::parse_int_octal, "17", true, 15},
      {RGX::Arg::parse_int, "0000000000000000000000000000000000000000123", true, 123},
      {RGX::Arg::parse_int, "123456789012345678901234567890123", false, 0},
      {RGX::Arg::parse_short, "32768", false, 0},
      {RGX::Arg::parse_short, "-32768", true, -32768},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    int value = 0;
    short svalue = 0;
    const bool is_short = c.parser == RGX::Arg::parse_short;
    void* dest = is_short ? static_cast<void*>(&svalue) : static_cast<void*>(&value);
    EXPECT_EQ(c.parser(c.text, static_cast<int>(strlen(c.text)), dest), c.ok);
    if (c.ok) EXPECT_EQ(is_short ? svalue : value, c.value);
    EXPECT_EQ(c.parser(c.text, static_cast<int>(strlen(c.text)), nullptr), c.ok);
  }

  long l = 0;
  EXPECT(RGX::Arg::parse_long("2147483648", 10, &l));
  EXPECT_EQ(l, 2147483648L);
  unsigned int u;
  unsigned long ul;
  EXPECT_FALSE(RGX::Arg::parse_uint("-1", 2, &u));
  EXPECT_FALSE(RGX::Arg::parse_ulong("-0", 2, &ul));

  double d = -1;
  EXPECT(RGX::Arg::parse_double(" 1.5", 4, &d));
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(RGX::Arg::parse_double("1e999", 5, &d));
  EXPECT(RGX::Arg::parse_double("   ", 3, &d));
  EXPECT_EQ(d, 0.0);
  float f;
  EXPECT(RGX::Arg::parse_float("2.25", 4, &f));
  EXPECT_EQ(f, 2.25f);

  char ch;
  EXPECT_FALSE(RGX::Arg::parse_char("ab", 2, &ch));
  EXPECT(RGX::Arg::parse_char("a", 1, &ch));

  // A group that did not take part.
  RGX optional("(a)?(b)");
  int n = 7;
  std::string s = "x";
  StringPiece sp("x");
  EXPECT_FALSE(RGX::FullMatch("b", optional, &n));
  EXPECT(RGX::FullMatch("b", optional, &s));
  EXPECT_EQ(s, "");
  EXPECT(RGX::FullMatch("b", optional, &sp));
  EXPECT(sp.data() == nullptr);
  EXPECT(RGX::FullMatch("b", optional, nullptr));
  int x;
  EXPECT(RGX::FullMatch("0x1f", RGX("(\\w+)"), RGX::CRadix(&x)));
  EXPECT_EQ(x, 31);
}

TEST_CASE("group counts and names") {
  RGX re("(?P<year>\\d+)-(\\d+)-(?P<day>\\d+)");
  EXPECT_EQ(re.NumberOfCapturingGroups(), 3);
  EXPECT_EQ(re.NamedCapturingGroups().at("year"), 1);
  EXPECT_EQ(re.NamedCapturingGroups().at("day"), 3);
  EXPECT_EQ(re.CapturingGroupNames().at(3), "day");
  RGX plain("abc");
  EXPECT_EQ(plain.NumberOfCapturingGroups(), 0);
  EXPECT(plain.NamedCapturingGroups().empty());
  EXPECT(plain.CapturingGroupNames().empty());
  EXPECT_GT(plain.ProgramSize(), 0);
  std::map<int, int> histogram;
  EXPECT_GE(RGX("a|b|c").ProgramFanout(&histogram), 0);
  EXPECT_FALSE(histogram.empty());
}

// A text of a and b from a fixed linear congruential sequence.
std::string AbText(size_t n) {
  std::string s(n, 'a');
  uint32 x = 99;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245 + 12345;
    if ((x >> 16) & 1) s[i] = 'b';
  }
  return s;
}

TEST_CASE("matches stay right when the DFAs run out of memory") {
  const std::string text = AbText(20000) + "c" + AbText(100);
  const size_t c = text.find('c');
  const bool expected = text[c - 10] == 'a';
  for (int64 max_mem : {int64{3000}, int64{30000}, int64{300000}, int64{8} << 20}) {
    CAPTURE(max_mem);
    RGX::Options options;
    options.set_max_mem(max_mem);
    RGX re("(a)([ab]{9})c", options);
    REQUIRE(re.ok());
    StringPiece m[3];
    EXPECT_EQ(re.Match(text, 0, RGX::kAnchorNone, m, 3), expected);
    if (expected) {
      EXPECT_EQ(m[0].data(), text.data() + c - 10);
      EXPECT_EQ(m[2].size(), 9u);
    }
    EXPECT_EQ(re.Match(text, 0, RGX::kAnchorNone, nullptr, 0), expected);
  }
}

TEST_CASE("many threads match one RGX at once") {
  RGX re("(\\w+)@(\\w+)\\.com");
  std::vector<std::string> texts;
  for (int i = 0; i < 8; i++) {
    texts.push_back(std::string(1000 * i, ' ') + "user" + std::to_string(i) + "@host.com " +
                    std::string(500, '-'));
  }
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; round++) {
        const int i = (t + round) % 8;
        std::string user, host;
        if (!RGX::PartialMatch(texts[i], re, &user, &host) ||
            user != "user" + std::to_string(i) || host != "host") {
          wrong[t]++;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(wrong[t], 0);
}

LazyRGX lazy_number = {"(\\d+)", RGX::kCannedDefault, TAVREL_ONCE_INIT, nullptr};

TEST_CASE("LazyRGX builds one RGX however many threads ask") {
  RGX* seen[2] = {nullptr, nullptr};
  std::thread a([&] { seen[0] = lazy_number.get(); });
  std::thread b([&] { seen[1] = &*lazy_number; });
  a.join();
  b.join();
  EXPECT(seen[0] != nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(lazy_number.get(), seen[0]);
  int n;
  EXPECT(RGX::FullMatch("123", *lazy_number, &n));
  EXPECT_EQ(n, 123);
  EXPECT_EQ(lazy_number->pattern(), "(\\d+)");
}

}  // namespace
}  // namespace rgx
