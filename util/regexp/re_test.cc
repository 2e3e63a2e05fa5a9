#include "util/regexp/re.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "base/log_severity.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace {

TEST_CASE("Full and partial matches") {
  struct Case {
    const char* pattern;
    std::string text;
    bool full;
    bool partial;
  } cases[] = {
      {"a(b)c", "abc", true, true},
      {"a(b)c", "xabc", false, true},
      {"a(b)c", "xabcx", false, true},
      {"a|ab", "ab", true, true},  // whole-text matching tries every branch
      {"", "", true, true},
      {"", "x", false, true},
      {"h.*o", "hello", true, true},
      {"x*", "yyy", false, true},
      {"^abc$", "abc\n", false, true},  // $ before a final newline
      {"abc", "ABC", false, false},
      {"(?i)abc", "ABC", true, true},
      {"a\\d+", "a123", true, true},
      {"[[:alpha:]]+", "abc1", false, true},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    CAPTURE(c.text);
    RE re(c.pattern);
    EXPECT_EQ(re.error(), "");
    EXPECT_EQ(RE::FullMatch(c.text, re), c.full);
    EXPECT_EQ(RE::PartialMatch(c.text, re), c.partial);
  }
}

TEST_CASE("Captured groups fill typed arguments") {
  RE re("a(b)c");
  std::string s;
  EXPECT(RE::FullMatch("abc", re, &s));
  EXPECT_EQ(s, "b");
  EXPECT_FALSE(RE::FullMatch("xabc", re, &s));
  EXPECT(RE::PartialMatch("xabcx", re, &s));

  int i = 0;
  double d = 0;
  StringPiece sp;
  char c = 0;
  EXPECT(RE::FullMatch("host:80 1.5 Z", RE("(\\w+):(\\d+) ([\\d.]+) (.)"), &sp,
                       &i, &d, &c));
  EXPECT_EQ(sp.as_string(), "host");
  EXPECT_EQ(i, 80);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(c, 'Z');

  // A capture that does not parse makes the match fail.
  EXPECT_FALSE(RE::FullMatch("host:80000000000", RE("(\\w+):(\\d+)"), &sp, &i));
  // More arguments than groups.
  EXPECT_FALSE(RE::FullMatch("abc", re, &s, &s));
  // A null argument skips its group.
  EXPECT(RE::FullMatch("ab12", RE("(a)b(\\d+)"), RE::Arg(nullptr), &i));
  EXPECT_EQ(i, 12);
  // A group that took no part: strings become empty, numbers fail.
  s = "old";
  EXPECT(RE::FullMatch("b", RE("(a)?b"), &s));
  EXPECT_EQ(s, "");
  EXPECT_FALSE(RE::FullMatch("b", RE("(\\d)?b"), &i));
  // A parser of the caller's choice.
  EXPECT(RE::FullMatch("ff", RE("(\\w+)"), RE::Arg(&i, RE::Arg::parse_int_hex)));
  EXPECT_EQ(i, 255);
}

TEST_CASE("Consume and FindAndConsume advance the input") {
  StringPiece input("abc123");
  EXPECT(RE::Consume(&input, RE("[a-z]+")));
  EXPECT_EQ(input.as_string(), "123");
  EXPECT_FALSE(RE::Consume(&input, RE("[a-z]+")));
  EXPECT_EQ(input.as_string(), "123");

  StringPiece text("ab1cd2");
  std::string digit;
  EXPECT(RE::FindAndConsume(&text, RE("([0-9])"), &digit));
  EXPECT_EQ(text.as_string(), "cd2");
  EXPECT_EQ(digit, "1");
  EXPECT(RE::FindAndConsume(&text, RE("([0-9])"), &digit));
  EXPECT_EQ(text.as_string(), "");
  EXPECT_EQ(digit, "2");
  EXPECT_FALSE(RE::FindAndConsume(&text, RE("([0-9])"), &digit));

  StringPiece words("one two three");
  std::vector<std::string> found;
  std::string word;
  const RE word_re("(\\w+)");
  while (RE::FindAndConsume(&words, word_re, &word)) found.push_back(word);
  EXPECT_EQ(found, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_CASE("DoMatch takes any number of arguments") {
  std::string pattern;
  for (int i = 0; i < 20; i++) pattern += "(.)";
  const RE re(pattern);
  EXPECT_EQ(re.NumberOfCapturingGroups(), 20);
  std::vector<char> chars(20);
  std::vector<RE::Arg> args;
  for (char& c : chars) args.emplace_back(&c);
  std::vector<const RE::Arg*> argp;
  for (const RE::Arg& a : args) argp.push_back(&a);
  int consumed = -1;
  EXPECT(re.DoMatch("abcdefghijklmnopqrstuvwxyz", RE::ANCHOR_START, &consumed,
                    argp.data(), 20));
  EXPECT_EQ(consumed, 20);
  EXPECT_EQ(chars[0], 'a');
  EXPECT_EQ(chars[19], 't');
  EXPECT_FALSE(re.DoMatch("abcdefghijklmnopqrstuvwxyz", RE::ANCHOR_BOTH,
                          &consumed, argp.data(), 20));
  EXPECT_DEATH(re.DoMatch("abc", RE::UNANCHORED, &consumed, nullptr, -1),
               "Check failed");
}

TEST_CASE("A bad option or pattern gives an object whose matches fail") {
  testing::LogLines log;
  RE bad_option("a", RE_Options(0x1));
  EXPECT_EQ(bad_option.error(), "illegal regexp option");
  EXPECT_FALSE(RE::FullMatch("a", bad_option));
  EXPECT_FALSE(RE::PartialMatch("a", bad_option));
  EXPECT_EQ(bad_option.NumberOfCapturingGroups(), -1);
  EXPECT_NE(log.Find("Error compiling 'a': illegal regexp option"), "");
  EXPECT_NE(log.Find("Matching against invalid re: illegal regexp option"), "");

  RE bad_pattern("a(b");
  EXPECT_NE(bad_pattern.error(), "");
  EXPECT_FALSE(RE::PartialMatch("ab", bad_pattern));
  EXPECT_EQ(bad_pattern.NumberOfCapturingGroups(), -1);
  EXPECT_NE(log.Find("Error compiling 'a(b': "), "");

  // A NUL byte would silently shorten the pattern.
  RE nul(std::string("a\0b", 3));
  EXPECT_EQ(nul.error(), "NUL byte in regexp");
  EXPECT_FALSE(RE::PartialMatch("a", nul));

  // Quietly, when asked.
  testing::LogLines quiet_log;
  RE quiet("(", RE_Options().set_report_errors(false));
  EXPECT_NE(quiet.error(), "");
  EXPECT_FALSE(RE::FullMatch("(", quiet));
  EXPECT(quiet_log.lines().empty());

  RE utf8("\xc3\xa9+", RE::UTF8);
  EXPECT_EQ(utf8.error(), "");
  EXPECT(RE::FullMatch("\xc3\xa9\xc3\xa9", utf8));
}

TEST_CASE("A match over the match limit fails and the limit flag stays set") {
  testing::LogLines log;
  // Exponential backtracking: every split of the a's is tried.
  RE re("(a+)+(b|c)", RE_Options().set_match_limit(10));
  const std::string text(30, 'a');
  EXPECT_FALSE(re.HitLimit());
  EXPECT_FALSE(RE::PartialMatch(text, re));
  EXPECT(re.HitLimit());
  EXPECT(RE::PartialMatch("ab", re));  // a match does not clear it
  EXPECT(re.HitLimit());
  re.ClearHitLimit();
  EXPECT_FALSE(re.HitLimit());
  int severity = -1;
  EXPECT_EQ(log.Find("Exceeded match limit of 10", &severity),
            "Exceeded match limit of 10 when matching '(a+)+(b|c)' against text "
            "that is 30 bytes.");
  EXPECT_EQ(severity, base_logging::WARNING);

  // The stack limit: 7000 bytes allow 10 nested frames.
  RE deep("(a|b)*c", RE_Options().set_stack_limit(7000));
  EXPECT_FALSE(RE::FullMatch(std::string(100, 'a') + "c", deep));
  EXPECT(deep.HitLimit());
  EXPECT_NE(log.Find("Exceeded stack limit of 7000 when matching '(a|b)*c'"), "");

  // The default limits come from the flags.
  RE plain("(a+)+(b|c)");
  EXPECT_FALSE(RE::PartialMatch(std::string(40, 'a'), plain));
  EXPECT(plain.HitLimit());
}

TEST_CASE("Replace, GlobalReplace and Extract rewrite matches") {
  struct Case {
    const char* pattern;
    const char* rewrite;
    std::string text;
    std::string replaced;      // after Replace
    std::string all_replaced;  // after GlobalReplace
    int count;
  } cases[] = {
      {"a*", "-", "baaac", "-baaac", "-b--c-", 4},
      {"(\\w+)@(\\w+)", "\\2 at \\1", "joe@x and ann@y", "x at joe and ann@y",
       "x at joe and y at ann", 2},
      {"b", "\\\\", "abcb", "a\\cb", "a\\c\\", 2},
      {"x", "y", "abc", "abc", "abc", 0},
      {"", "-", "ab", "-ab", "-a-b-", 3},
      {"\\d", "<\\0>", "a1b22", "a<1>b22", "a<1>b<2><2>", 3},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    const RE re(c.pattern);
    std::string one = c.text;
    EXPECT_EQ(RE::Replace(&one, re, c.rewrite), c.count > 0);
    EXPECT_EQ(one, c.replaced);
    std::string all = c.text;
    EXPECT_EQ(RE::GlobalReplace(&all, re, c.rewrite), c.count);
    EXPECT_EQ(all, c.all_replaced);
  }

  std::string out;
  EXPECT(RE::Extract("joe@x", RE("(\\w+)@(\\w+)"), "\\2!\\1", &out));
  EXPECT_EQ(out, "x!joe");
  EXPECT_FALSE(RE::Extract("nothing", RE("(\\w+)@(\\w+)"), "\\2", &out));
}

TEST_CASE("Bad rewrites fail and say why") {
  testing::LogLines log;
  std::string s = "abc";
  EXPECT_FALSE(RE::Replace(&s, RE("(b)"), "\\2"));
  EXPECT_EQ(s, "abc");
  EXPECT_NE(log.Find("requested group 2 in regexp \\2"), "");

  // A group that exists but took no part inserts nothing.
  s = "abc";
  EXPECT(RE::Replace(&s, RE("(b)(x)?"), "[\\1\\2]"));
  EXPECT_EQ(s, "a[b]c");

  s = "abc";
  EXPECT_FALSE(RE::Replace(&s, RE("b"), "x\\"));
  EXPECT_EQ(s, "abc");
  std::string out = "kept";
  EXPECT_FALSE(RE::Extract("abc", RE("b"), "x\\", &out));
  EXPECT_FALSE(RE::Replace(&s, RE("b"), "\\q"));
  EXPECT_NE(log.Find("invalid rewrite pattern: \\q"), "");
}

TEST_CASE("CheckRewriteString finds malformed rewrites and missing groups") {
  const RE re("(a)(b)");
  std::string error;
  EXPECT(re.CheckRewriteString("\\1-\\2 \\\\", &error));
  EXPECT_FALSE(re.CheckRewriteString("x\\", &error));
  EXPECT_EQ(error, "Rewrite schema error: '\\' not allowed at end.");
  EXPECT_FALSE(re.CheckRewriteString("\\x", &error));
  EXPECT_EQ(error,
            "Rewrite schema error: '\\' must be followed by a digit or '\\'.");
  EXPECT_FALSE(re.CheckRewriteString("\\3", &error));
  EXPECT_EQ(error,
            "Rewrite schema requests 3 matches, but the regexp only has 2 "
            "parenthesized subexpressions.");
}

TEST_CASE("QuoteMeta escapes everything but word characters and UTF-8") {
  EXPECT_EQ(RE::QuoteMeta("a.b"), "a\\.b");
  EXPECT_EQ(RE::QuoteMeta(StringPiece("\0", 1)), "\\x00");
  EXPECT_EQ(RE::QuoteMeta("\xc3\xa9_x9"), "\xc3\xa9_x9");
  EXPECT_EQ(RE::QuoteMeta("(a+b)*[c]{2}\\^$|? \n"),
            "\\(a\\+b\\)\\*\\[c\\]\\{2\\}\\\\\\^\\$\\|\\?\\ \\\n");
  for (const std::string& s :
       {std::string("1.5+2=3.5?"), std::string("a\0b", 3),
        std::string("\\E\\Q(x)"), std::string("tab\there")}) {
    CAPTURE(s);
    EXPECT(RE::FullMatch(s, RE(RE::QuoteMeta(s))));
  }
}

TEST_CASE("A Unicode property class outside UTF-8 mode logs a warning") {
  testing::LogLines log;
  RE re("\\p{L}+");
  EXPECT_EQ(re.error(), "");
  EXPECT(RE::FullMatch("abc", re));
  const std::string line = log.Find("should be compiled in UTF-8 mode");
  EXPECT_NE(line, "");
  EXPECT_NE(line.find("'\\p{L}+'"), std::string::npos);
  EXPECT_NE(line.find('\n'), std::string::npos);  // followed by the stack

  testing::LogLines quiet;
  RE utf8("\\p{L}+", RE::UTF8);
  RE escaped("\\\\p");
  EXPECT_EQ(quiet.Find("UTF-8 mode"), "");
}

TEST_CASE("Integer arguments are strict") {
  struct Case {
    RE::Arg::Parser parser;
    std::string text;
    bool ok;
    long long value;
  } cases[] = {
      {RE::Arg::parse_int, "42", true, 42},
      {RE::Arg::parse_int, " 42", false, 0},
      {RE::Arg::parse_int, "42 ", false, 0},
      {RE::Arg::parse_int, "+42", true, 42},
      {RE::Arg::parse_int, "-42", true, -42},
      {RE::Arg::parse_int, "2147483648", false, 0},
      {RE::Arg::parse_int, "-2147483648", true, -2147483648LL},
      {RE::Arg::parse_int, "", false, 0},
      {RE::Arg::parse_int, "4x", false, 0},
      {RE::Arg::parse_long, "2147483648", true, 2147483648LL},
      {RE::Arg::parse_uint, "-1", false, 0},
      {RE::Arg::parse_uint, "4294967295", true, 4294967295LL},
      {RE::Arg::parse_uint, "4294967296", false, 0},
      {RE::Arg::parse_short, "32767", true, 32767},
      {RE::Arg::parse_short, "32768", false, 0},
      {RE::Arg::parse_ushort, "65535", true, 65535},
      {RE::Arg::parse_ushort, "65536", false, 0},
      {RE::Arg::parse_int_cradix, "0x1F", true, 31},
      {RE::Arg::parse_int_cradix, "017", true, 15},
      {RE::Arg::parse_int_cradix, "17", true, 17},
      {RE::Arg::parse_int_hex, "1F", true, 31},
      {RE::Arg::parse_int_octal, "17", true, 15},
      {RE::Arg::parse_int_octal, "8", false, 0},
      {RE::Arg::parse_int_cradix, "0000x12", false, 0},
      {RE::Arg::parse_int, std::string(40, '0') + "7", true, 7},
      {RE::Arg::parse_int, "-" + std::string(40, '0') + "7", true, -7},
      {RE::Arg::parse_longlong, std::string(33, '1'), false, 0},
      {RE::Arg::parse_longlong, "9223372036854775807", true, 9223372036854775807LL},
      {RE::Arg::parse_longlong, "9223372036854775808", false, 0},
      {RE::Arg::parse_ulonglong, "-5", false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    long long value = 0;
    bool ok;
    // Each parser writes its own type; read it back through the widest.
    if (c.parser == RE::Arg::parse_int || c.parser == RE::Arg::parse_int_cradix ||
        c.parser == RE::Arg::parse_int_hex || c.parser == RE::Arg::parse_int_octal) {
      int v = 0;
      ok = c.parser(c.text.data(), static_cast<int>(c.text.size()), &v);
      value = v;
    } else if (c.parser == RE::Arg::parse_uint) {
      unsigned int v = 0;
      ok = c.parser(c.text.data(), static_cast<int>(c.text.size()), &v);
      value = v;
    } else if (c.parser == RE::Arg::parse_short) {
      short v = 0;
      ok = c.parser(c.text.data(), static_cast<int>(c.text.size()), &v);
      value = v;
    } else if (c.parser == RE::Arg::parse_ushort) {
      unsigned short v = 0;
      ok = c.parser(c.text.data(), static_cast<int>(c.text.size()), &v);
      value = v;
    } else if (c.parser == RE::Arg::parse_ulonglong) {
      unsigned long long v = 0;
      ok = c.parser(c.text.data(), static_cast<int>(c.text.size()), &v);
      value = static_cast<long long>(v);
    } else {
      ok = c.parser(c.text.data(), static_cast<int>(c.text.size()), &value);
    }
    EXPECT_EQ(ok, c.ok);
    if (c.ok) EXPECT_EQ(value, c.value);
    // A null destination only checks.
    EXPECT_EQ(c.parser(c.text.data(), static_cast<int>(c.text.size()), nullptr), c.ok);
  }
}

TEST_CASE("Floating-point arguments take up to 199 characters") {
  double d = 0;
  EXPECT(RE::Arg::parse_double(" 1.5", 4, &d));
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(RE::Arg::parse_double("1e999", 5, &d));
  EXPECT_FALSE(RE::Arg::parse_double("1e-999", 6, &d));
  EXPECT_FALSE(RE::Arg::parse_double("   ", 3, &d));
  EXPECT_FALSE(RE::Arg::parse_double("1.5x", 4, &d));
  EXPECT_FALSE(RE::Arg::parse_double("", 0, &d));

  const std::string n199 = "1." + std::string(197, '5');
  EXPECT(RE::Arg::parse_double(n199.data(), 199, &d));
  EXPECT((d > 1.5 && d < 1.6));
  const std::string n200 = "1." + std::string(198, '5');
  EXPECT_FALSE(RE::Arg::parse_double(n200.data(), 200, &d));

  float f = 0;
  EXPECT(RE::Arg::parse_float("2.25", 4, &f));
  EXPECT_EQ(f, 2.25f);
  EXPECT_FALSE(RE::Arg::parse_float("1e39", 4, &f));

  // The decimal point is the "C" locale's whatever the process's locale.
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    double v = 0;
    if (!RE::Arg::parse_double("1.5", 3, &v) || v != 1.5) _exit(3);
    if (RE::Arg::parse_double("1,5", 3, &v)) _exit(4);
    _exit(0);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("Character and string arguments") {
  char c = 0;
  EXPECT_FALSE(RE::Arg::parse_char("ab", 2, &c));
  EXPECT(RE::Arg::parse_char("a", 1, &c));
  EXPECT_EQ(c, 'a');
  unsigned char u = 0;
  EXPECT(RE::Arg::parse_uchar("\xff", 1, &u));
  EXPECT_EQ(u, 0xFF);
  EXPECT_FALSE(RE::Arg::parse_uchar("", 0, &u));
  std::string s = "x";
  EXPECT(RE::Arg::parse_string("abc", 2, &s));
  EXPECT_EQ(s, "ab");
  EXPECT(RE::Arg::parse_string(nullptr, 0, &s));
  EXPECT_EQ(s, "");
  const char* text = "hello";
  StringPiece sp;
  EXPECT(RE::Arg::parse_stringpiece(text + 1, 3, &sp));
  EXPECT_EQ(sp.data(), text + 1);
  EXPECT_EQ(sp.size(), 3);
  EXPECT(RE::Arg::parse_null("x", 1, nullptr));
  EXPECT_FALSE(RE::Arg::parse_null("x", 1, &c));
}

}  // namespace
