#include <string>

#include "base/stringprintf.h"
#include "testing/test.h"
#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {
namespace {

constexpr Regexp::ParseFlags kPerl = Regexp::LikePerl;
constexpr Regexp::ParseFlags kPosix = Regexp::NoParseFlags;

// The tree's structure: op names, runes in hex above 0x7e.
void DumpRune(std::string* s, Rune r) {
  if (r > 0x20 && r < 0x7f) {
    s->push_back(static_cast<char>(r));
  } else {
    StringAppendF(s, "#%x", r);
  }
}

void Dump(Regexp* re, std::string* s) {
  const bool fold = (re->parse_flags() & Regexp::FoldCase) != 0;
  const bool nongreedy = (re->parse_flags() & Regexp::NonGreedy) != 0;
  switch (re->op()) {
    case kRegexpNoMatch:
      s->append("no");
      return;
    case kRegexpEmptyMatch:
      s->append("emp");
      return;
    case kRegexpLiteral:
      s->append(fold ? "litfold{" : "lit{");
      DumpRune(s, re->rune());
      s->append("}");
      return;
    case kRegexpLiteralString:
      s->append(fold ? "strfold{" : "str{");
      for (int i = 0; i < re->nrunes(); i++) DumpRune(s, re->runes()[i]);
      s->append("}");
      return;
    case kRegexpAnyChar:
      s->append("dot");
      return;
    case kRegexpAnyByte:
      s->append("byte");
      return;
    case kRegexpBeginLine:
      s->append("bol");
      return;
    case kRegexpEndLine:
      s->append("eol");
      return;
    case kRegexpBeginText:
      s->append("bot");
      return;
    case kRegexpEndText:
      s->append((re->parse_flags() & Regexp::WasDollar) ? "eot$" : "eot");
      return;
    case kRegexpWordBoundary:
      s->append("wb");
      return;
    case kRegexpNoWordBoundary:
      s->append("nwb");
      return;
    case kRegexpCharClass: {
      s->append("cc{");
      bool first = true;
      for (const RuneRange& rr : *re->cc()) {
        if (!first) s->append(" ");
        first = false;
        if (rr.lo == rr.hi) {
          StringAppendF(s, "%#x", rr.lo);
        } else {
          StringAppendF(s, "%#x-%#x", rr.lo, rr.hi);
        }
      }
      s->append("}");
      return;
    }
    case kRegexpRepeat:
      StringAppendF(s, "%srep{%d,%d ", nongreedy ? "n" : "", re->min(), re->max());
      Dump(re->sub()[0], s);
      s->append("}");
      return;
    case kRegexpCapture:
      s->append("cap{");
      if (re->name() != nullptr) s->append(*re->name() + ":");
      Dump(re->sub()[0], s);
      s->append("}");
      return;
    default:
      break;
  }
  const char* name = "?";
  switch (re->op()) {
    case kRegexpConcat:
      name = "cat";
      break;
    case kRegexpAlternate:
      name = "alt";
      break;
    case kRegexpStar:
      name = nongreedy ? "nstar" : "star";
      break;
    case kRegexpPlus:
      name = nongreedy ? "nplus" : "plus";
      break;
    case kRegexpQuest:
      name = nongreedy ? "nque" : "que";
      break;
    default:
      break;
  }
  s->append(name);
  s->append("{");
  for (int i = 0; i < re->nsub(); i++) Dump(re->sub()[i], s);
  s->append("}");
}

std::string ParseAndDump(const std::string& pattern, Regexp::ParseFlags flags) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, flags, &status);
  if (re == nullptr) return "error: " + status.Text();
  std::string s;
  Dump(re, &s);
  re->Decref();
  return s;
}

TEST_CASE("Patterns parse into the expected trees") {
  struct Case {
    const char* pattern;
    Regexp::ParseFlags flags;
    const char* dump;
  } cases[] = {
      {"", kPerl, "emp"},
      {"()", kPerl, "cap{emp}"},
      {"a|", kPerl, "alt{lit{a}emp}"},
      {"|", kPerl, "emp"},
      {"abc", kPerl, "str{abc}"},
      {"a(b)c", kPerl, "cat{lit{a}cap{lit{b}}lit{c}}"},
      {"a*b+?c?", kPerl, "cat{star{lit{a}}nplus{lit{b}}que{lit{c}}}"},
      {"a**", kPosix, "star{star{lit{a}}}"},
      {"a+?*", kPosix, "star{que{plus{lit{a}}}}"},
      {"a{2,3}b{2}c{2,}", kPerl,
       "cat{rep{2,3 lit{a}}rep{2,2 lit{b}}rep{2,-1 lit{c}}}"},
      {"a{1000}", kPerl, "rep{1000,1000 lit{a}}"},
      {"(a{2}){500}", kPerl, "rep{500,500 cap{rep{2,2 lit{a}}}}"},
      // Not repetitions: literal text.
      {"a{,2}", kPerl, "str{a{,2}}"},
      {"a{01}", kPerl, "str{a{01}}"},
      {"a{1000000000}", kPerl, "str{a{1000000000}}"},
      {"a{", kPerl, "str{a{}"},
      // (?U) swaps greediness.
      {"(?U)a*?", kPerl, "star{lit{a}}"},
      {"(?U)a*", kPerl, "nstar{lit{a}}"},
      // Escapes.
      {"\\0", kPerl, "lit{#0}"},
      {"\\101", kPerl, "lit{A}"},
      {"\\x41\\x{10FFFF}", kPerl, "str{A#10ffff}"},
      {"\\a\\f\\n\\r\\t\\v", kPerl, "str{#7#c#a#d#9#b}"},
      {"\\.\\-\\_", kPerl, "str{.-_}"},
      {"\\Qa.b\\E+", kPerl, "cat{str{a.}plus{lit{b}}}"},
      {"\\Q(a", kPerl, "str{(a}"},
      {"\\A\\z\\C", kPerl, "cat{boteotbyte}"},
      {"\\b\\B", kPerl, "cat{wbnwb}"},
      // Folding.
      {"(?i)abc", kPerl, "strfold{abc}"},
      {"(?i)k", kPerl, "cc{0x4b 0x6b 0x212a}"},
      {"(?i)k", kPerl | Regexp::Latin1, "litfold{k}"},
      {"(?i)1", kPerl, "litfold{1}"},
      {"(?i:a)b", kPerl, "cat{litfold{a}lit{b}}"},
      {"(?i)a(?-i)b", kPerl, "cat{litfold{a}lit{b}}"},
      // Dot and anchors.
      {".", kPerl, "cc{0-0x9 0xb-0x10ffff}"},
      {"(?s).", kPerl, "dot"},
      {".", kPerl | Regexp::Latin1, "cc{0-0x9 0xb-0xff}"},
      {"^$", kPerl, "cat{boteot$}"},
      {"(?m)^$", kPerl, "cat{boleol}"},
      {"^$", kPosix, "cat{boleol}"},
      // Groups.
      {"(?P<n>a)(?P<n>b)", kPerl, "cat{cap{n:lit{a}}cap{n:lit{b}}}"},
      {"(a)", kPerl | Regexp::NeverCapture, "lit{a}"},
      {"(?P<n>a)", kPerl | Regexp::NeverCapture, "cap{n:lit{a}}"},
      {"(?:a)", kPerl, "lit{a}"},
      // Newlines.
      {"a\nb", kPerl | Regexp::NeverNL, "cat{lit{a}nolit{b}}"},
      {"\xef\xbf\xbd", kPerl, "lit{#fffd}"},
      // Classes that reduce to literals.
      {"[A]", kPerl, "lit{A}"},
      {"[Aa]", kPerl, "litfold{a}"},
      {"[aA]", kPerl, "litfold{a}"},
      {"[AB]", kPerl, "cc{0x41-0x42}"},
      // Any character subsumes literals and classes in an alternation.
      {"a|.", kPerl | Regexp::DotNL, "dot"},
      {".|a", kPerl | Regexp::DotNL, "dot"},
      {"a|b|.", kPerl | Regexp::DotNL, "alt{lit{a}dot}"},
      // Bracket expressions.
      {"[]a]", kPerl, "cc{0x5d 0x61}"},
      {"[^]a]", kPerl, "cc{0-0x5c 0x5e-0x60 0x62-0x10ffff}"},
      {"[a-b-c]", kPerl, "cc{0x2d 0x61-0x63}"},
      {"[a-]", kPosix, "cc{0x2d 0x61}"},
      {"[-a]", kPosix, "cc{0x2d 0x61}"},
      {"[[:alpha:]]", kPerl, "cc{0x41-0x5a 0x61-0x7a}"},
      {"[[:^alpha:]]", kPerl, "cc{0-0x40 0x5b-0x60 0x7b-0x10ffff}"},
      {"[[:a]", kPerl, "cc{0x3a 0x5b 0x61}"},
      {"[\\d\\s]", kPerl, "cc{0x9-0xa 0xc-0xd 0x20 0x30-0x39}"},
      {"[[:space:]]", kPerl, "cc{0x9-0xd 0x20}"},
      {"[\\D]", kPerl, "cc{0-0x2f 0x3a-0x10ffff}"},
      {"\\w", kPerl, "cc{0x30-0x39 0x41-0x5a 0x5f 0x61-0x7a}"},
      {"[^a]", kPosix, "cc{0-0x9 0xb-0x60 0x62-0x10ffff}"},
      {"[^a]", kPerl, "cc{0-0x60 0x62-0x10ffff}"},
      {"[\\n]", kPosix, "lit{#a}"},
      {"[\\n]", kPerl | Regexp::NeverNL, "cc{}"},
      {"[^a]", kPerl | Regexp::Latin1, "cc{0-0x60 0x62-0xff}"},
      {"(?i)[k]", kPerl, "cc{0x4b 0x6b 0x212a}"},
      {"(?i)[^k]", kPerl, "cc{0-0x4a 0x4c-0x6a 0x6c-0x2129 0x212b-0x10ffff}"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    CAPTURE(c.flags);
    EXPECT_EQ(ParseAndDump(c.pattern, c.flags), c.dump);
  }
}

TEST_CASE("Parse errors report their code, text and argument") {
  struct Case {
    std::string pattern;
    Regexp::ParseFlags flags;
    RegexpStatusCode code;
    const char* arg;
  } cases[] = {
      {"(", kPerl, kRegexpMissingParen, "("},
      {")", kPerl, kRegexpMissingParen, ")"},
      {"a)b", kPerl, kRegexpMissingParen, "a)b"},
      {"(a|b", kPerl, kRegexpMissingParen, "(a|b"},
      {"*", kPerl, kRegexpRepeatArgument, "*"},
      {"(*", kPerl, kRegexpRepeatArgument, "*"},
      {"a|*", kPerl, kRegexpRepeatArgument, "*"},
      {"{2}", kPerl, kRegexpRepeatArgument, "{2}"},
      {"a**", kPerl, kRegexpRepeatOp, "**"},
      {"a*{2}", kPerl, kRegexpRepeatOp, "*{2}"},
      {"a*??", kPerl, kRegexpRepeatOp, "*??"},
      {"a{1001}", kPerl, kRegexpRepeatSize, "{1001}"},
      {"a{2,1}", kPerl, kRegexpRepeatSize, "{2,1}"},
      {"a{1,1001}", kPerl, kRegexpRepeatSize, "{1,1001}"},
      {"(a{2}){501}", kPerl, kRegexpRepeatSize, "{501}"},
      {"(a{2,}){600}", kPerl, kRegexpRepeatSize, "{600}"},
      {"((a{10}){10}){11}", kPerl, kRegexpRepeatSize, "{11}"},
      {"\\8", kPerl, kRegexpBadEscape, "\\8"},
      {"\\1a", kPerl, kRegexpBadEscape, "\\1"},
      {"\\1", kPerl, kRegexpBadEscape, "\\1"},
      {"\\Z", kPerl, kRegexpBadEscape, "\\Z"},
      {"\\x{110000}", kPerl, kRegexpBadEscape, "\\x{110000"},
      {"\\x{zz}", kPerl, kRegexpBadEscape, "\\x{z"},
      {"\\x{}", kPerl, kRegexpBadEscape, "\\x{}"},
      {"\\x{", kPerl, kRegexpBadEscape, "\\x{"},
      {"\\x{41", kPerl, kRegexpBadEscape, "\\x{41"},
      {"\\xg1", kPerl, kRegexpBadEscape, "\\xg1"},
      {"\\x4", kPerl, kRegexpBadEscape, "\\x4"},
      {"\\x{100}", kPerl | Regexp::Latin1, kRegexpBadEscape, "\\x{100"},
      {"\\777", kPerl | Regexp::Latin1, kRegexpBadEscape, "\\777"},
      {"\\\xc3\xa9", kPerl, kRegexpBadEscape, "\\\xc3\xa9"},
      {"a\\", kPerl, kRegexpTrailingBackslash, ""},
      {"(?-)", kPerl, kRegexpBadPerlOp, "(?-)"},
      {"(?i-)", kPerl, kRegexpBadPerlOp, "(?i-)"},
      {"(?-:a)", kPerl, kRegexpBadPerlOp, "(?-:"},
      {"(?i-i-)", kPerl, kRegexpBadPerlOp, "(?i-i-"},
      {"(?x)", kPerl, kRegexpBadPerlOp, "(?x"},
      {"(?i", kPerl, kRegexpBadPerlOp, "(?i"},
      {"(?P<>a)", kPerl, kRegexpBadNamedCapture, "(?P<>"},
      {"(?P<a-b>c)", kPerl, kRegexpBadNamedCapture, "(?P<a-b>"},
      {"(?P<ab", kPerl, kRegexpBadNamedCapture, "(?P<ab"},
      {"(?P<n\xc0>a)", kPerl, kRegexpBadUTF8, ""},
      {"\xc0\x80", kPerl, kRegexpBadUTF8, ""},
      {"a\xe2\x82", kPerl, kRegexpBadUTF8, ""},
      {"\xf4\x90\x80\x80", kPerl, kRegexpBadUTF8, ""},
      {"[a-b-c]", kPosix, kRegexpBadCharRange, "-c"},
      {"[a-", kPosix, kRegexpBadUTF8, ""},
      {"[a-", kPerl, kRegexpMissingBracket, "[a-"},
      {"[z-a]", kPerl, kRegexpBadCharRange, "z-a"},
      {"[a-\\d]", kPerl, kRegexpBadEscape, "\\d"},
      {"[[:foo:]]", kPerl, kRegexpBadCharRange, "[:foo:]"},
      {"[[:alpha:]", kPerl, kRegexpMissingBracket, "[[:alpha:]"},
      {"[]", kPerl, kRegexpMissingBracket, "[]"},
      {"[^", kPerl, kRegexpMissingBracket, "[^"},
      {"x[a", kPerl, kRegexpMissingBracket, "[a"},
      {"\\p{Foo}", kPerl, kRegexpBadCharRange, "\\p{Foo}"},
      {"[\\p{Foo}]", kPerl, kRegexpBadCharRange, "\\p{Foo}"},
      {"\\p{L", kPerl, kRegexpBadCharRange, "\\p{L"},
      {"\\pL", kPerl & ~Regexp::UnicodeGroups, kRegexpBadEscape, "\\p"},
      {"\\d", kPosix, kRegexpBadEscape, "\\d"},
      {"\\b", kPosix, kRegexpBadEscape, "\\b"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    CAPTURE(c.flags);
    RegexpStatus status;
    Regexp* re = Regexp::Parse(c.pattern, c.flags, &status);
    EXPECT_EQ(re, nullptr);
    if (re != nullptr) re->Decref();
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.error_arg().as_string(), c.arg);
  }
}

TEST_CASE("Status texts join the code text and the argument") {
  RegexpStatus status;
  EXPECT_EQ(Regexp::Parse("a{1001}", kPerl, &status), nullptr);
  EXPECT_EQ(status.Text(), "invalid repetition size: {1001}");
  EXPECT_EQ(Regexp::Parse("a\\", kPerl, &status), nullptr);
  EXPECT_EQ(status.Text(), "trailing \\");
  EXPECT_EQ(Regexp::Parse("\xc0\x80", kPerl, &status), nullptr);
  EXPECT_EQ(status.Text(), "invalid UTF-8");

  struct Code {
    RegexpStatusCode code;
    const char* text;
  } codes[] = {
      {kRegexpSuccess, "no error"},
      {kRegexpInternalError, "unexpected error"},
      {kRegexpBadEscape, "invalid escape sequence"},
      {kRegexpBadCharClass, "invalid character class"},
      {kRegexpBadCharRange, "invalid character class range"},
      {kRegexpMissingBracket, "missing ]"},
      {kRegexpMissingParen, "missing )"},
      {kRegexpTrailingBackslash, "trailing \\"},
      {kRegexpRepeatArgument, "no argument for repetition operator"},
      {kRegexpRepeatSize, "invalid repetition size"},
      {kRegexpRepeatOp, "bad repetition operator"},
      {kRegexpBadPerlOp, "invalid perl operator"},
      {kRegexpBadUTF8, "invalid UTF-8"},
      {kRegexpBadNamedCapture, "invalid named capture group"},
      {static_cast<RegexpStatusCode>(14), "unexpected error"},
  };
  for (const Code& c : codes) {
    CAPTURE(c.code);
    EXPECT_EQ(RegexpStatus::CodeText(c.code), c.text);
  }
}

TEST_CASE("A null status is allowed") {
  EXPECT_EQ(Regexp::Parse("(", kPerl, nullptr), nullptr);
  Regexp* re = Regexp::Parse("a", kPerl, nullptr);
  REQUIRE(re != nullptr);
  re->Decref();
}

TEST_CASE("Latin-1 patterns parse as their UTF-8 form, errors point into it") {
  RegexpStatus status;
  Regexp* re = Regexp::Parse("\xe9+", kPerl | Regexp::Latin1, &status);
  REQUIRE(re != nullptr);
  std::string s;
  Dump(re, &s);
  EXPECT_EQ(s, "plus{lit{#e9}}");
  re->Decref();

  EXPECT_EQ(Regexp::Parse("\xe9\\8", kPerl | Regexp::Latin1, &status), nullptr);
  EXPECT_EQ(status.error_arg().as_string(), "\\8");
  // The missing-paren argument is the pattern as given.
  EXPECT_EQ(Regexp::Parse("(\xe9", kPerl | Regexp::Latin1, &status), nullptr);
  EXPECT_EQ(status.error_arg().as_string(), "(\xe9");
}

TEST_CASE("Literal patterns push every rune as a literal") {
  EXPECT_EQ(ParseAndDump("a.b*(", Regexp::Literal), "str{a.b*(}");
  EXPECT_EQ(ParseAndDump("ab", Regexp::Literal | Regexp::FoldCase),
            "strfold{ab}");
  EXPECT_EQ(ParseAndDump("\xc0", Regexp::Literal), "error: invalid UTF-8");
}

TEST_CASE("Unicode classes come from the Unicode data") {
  struct Case {
    const char* pattern;
    Rune in;
    Rune out;
  } cases[] = {
      {"\\pL", 'a', '1'},
      {"\\p{L}", 0x3b1, ' '},
      {"\\p{Greek}", 0x3b1, 'a'},
      {"\\p{^Greek}", 'a', 0x3b1},
      {"\\P{Greek}", 'a', 0x3b1},
      {"\\PL", '1', 'a'},
      {"\\p{Lu}", 'A', 'a'},
      {"[\\p{Nd}x]", 'x', 'y'},
      {"(?i)\\p{Lu}", 'a', '1'},
      {"\\p{Any}", 0x10ffff, -1},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    RegexpStatus status;
    Regexp* re = Regexp::Parse(c.pattern, kPerl, &status);
    REQUIRE_MESSAGE(re != nullptr, status.Text());
    REQUIRE(re->op() == kRegexpCharClass);
    EXPECT(re->cc()->Contains(c.in));
    if (c.out >= 0) EXPECT_FALSE(re->cc()->Contains(c.out));
    re->Decref();
  }
  // The complement of a folded class leaves out every case variant.
  Regexp* re = Regexp::Parse("(?i)\\P{Lu}", kPerl, nullptr);
  REQUIRE(re != nullptr);
  EXPECT_FALSE(re->cc()->Contains('A'));
  EXPECT_FALSE(re->cc()->Contains('a'));
  EXPECT(re->cc()->Contains('1'));
  re->Decref();
  re = Regexp::Parse("(?i)[^[:upper:]]", kPerl, nullptr);
  REQUIRE(re != nullptr);
  EXPECT_FALSE(re->cc()->Contains('A'));
  EXPECT_FALSE(re->cc()->Contains('a'));
  re->Decref();
}

TEST_CASE("Deep nesting parses without recursion and is destroyed") {
  const int kDepth = 1000000;
  std::string pattern(kDepth, '(');
  pattern += "a";
  pattern.append(kDepth, ')');
  Regexp* re = Regexp::Parse(pattern, kPerl, nullptr);
  REQUIRE(re != nullptr);
  EXPECT_EQ(re->op(), kRegexpCapture);
  Regexp* inner = re;
  int depth = 0;
  bool numbered_in_order = true;
  while (inner->op() == kRegexpCapture) {
    if (inner->cap() != ++depth) numbered_in_order = false;
    inner = inner->sub()[0];
  }
  EXPECT(numbered_in_order);
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(inner->op(), kRegexpLiteral);
  re->Decref();

  std::string nocap;
  for (int i = 0; i < kDepth; i++) nocap += "(?:";
  nocap += "a";
  nocap.append(kDepth, ')');
  re = Regexp::Parse(nocap, kPerl, nullptr);
  REQUIRE(re != nullptr);
  EXPECT_EQ(re->op(), kRegexpLiteral);
  re->Decref();
}

}  // namespace
}  // namespace rgx
