#include "util/regexp/rgx/regexp.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/regexp/rgx/char_class.h"

namespace rgx {

// The overflow map of reference counts (regexp.cc).
extern Mutex* ref_mutex;
extern std::map<Regexp*, int>* ref_map;

namespace {

constexpr Regexp::ParseFlags kPerl = Regexp::LikePerl;

Regexp* MustParse(const std::string& pattern,
                  Regexp::ParseFlags flags = kPerl) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, flags, &status);
  REQUIRE_MESSAGE(re != nullptr, status.Text());
  return re;
}

size_t RefMapSize() {
  if (ref_mutex == nullptr) return 0;
  MutexLock l(ref_mutex);
  return ref_map->size();
}

TEST_CASE("Concat and Alternate of zero or one child") {
  Regexp* c = Regexp::Concat(nullptr, 0, Regexp::NoParseFlags);
  EXPECT_EQ(c->op(), kRegexpEmptyMatch);
  c->Decref();
  Regexp* a = Regexp::Alternate(nullptr, 0, Regexp::NoParseFlags);
  EXPECT_EQ(a->op(), kRegexpNoMatch);
  a->Decref();
  Regexp* lit = Regexp::NewLiteral('x', Regexp::NoParseFlags);
  Regexp* one[] = {lit};
  EXPECT_EQ(Regexp::Concat(one, 1, Regexp::NoParseFlags), lit);
  EXPECT_EQ(Regexp::Alternate(one, 1, Regexp::NoParseFlags), lit);
  EXPECT_EQ(lit->Ref(), 1);
  lit->Decref();
}

TEST_CASE("A concatenation of 70,000 literals splits into 65,535 + 4,465") {
  std::vector<Regexp*> subs;
  for (int i = 0; i < 70000; i++) {
    subs.push_back(Regexp::NewLiteral('a' + i % 26, Regexp::NoParseFlags));
  }
  Regexp* re = Regexp::Concat(subs.data(), 70000, Regexp::NoParseFlags);
  REQUIRE(re->op() == kRegexpConcat);
  REQUIRE(re->nsub() == 2);
  EXPECT_EQ(re->sub()[0]->op(), kRegexpConcat);
  EXPECT_EQ(re->sub()[0]->nsub(), 65535);
  EXPECT_EQ(re->sub()[1]->nsub(), 4465);
  EXPECT_EQ(re->sub()[1]->sub()[0]->rune(), 'a' + 65535 % 26);
  re->Decref();
}

TEST_CASE("Star, plus and quest fold into an equal operator below") {
  Regexp* plus = Regexp::Plus(Regexp::NewLiteral('a', Regexp::NoParseFlags),
                              Regexp::NoParseFlags);
  EXPECT_EQ(Regexp::Plus(plus, Regexp::NoParseFlags), plus);
  Regexp* wrapped = Regexp::Plus(plus, Regexp::NonGreedy);
  EXPECT_NE(wrapped, plus);
  EXPECT_EQ(wrapped->op(), kRegexpPlus);
  EXPECT_EQ(wrapped->sub()[0], plus);
  wrapped->Decref();

  Regexp* star = Regexp::Star(Regexp::NewLiteral('a', Regexp::NoParseFlags),
                              Regexp::NoParseFlags);
  EXPECT_EQ(Regexp::Star(star, Regexp::NoParseFlags), star);
  Regexp* quest = Regexp::Quest(star, Regexp::NoParseFlags);
  EXPECT_EQ(quest->op(), kRegexpQuest);
  quest->Decref();
}

TEST_CASE("LiteralString makes empty matches, literals and strings") {
  Rune runes[] = {'a', 'b', 'c'};
  Regexp* re = Regexp::LiteralString(runes, 0, Regexp::NoParseFlags);
  EXPECT_EQ(re->op(), kRegexpEmptyMatch);
  re->Decref();
  re = Regexp::LiteralString(runes, 1, Regexp::FoldCase);
  EXPECT_EQ(re->op(), kRegexpLiteral);
  EXPECT_EQ(re->rune(), 'a');
  EXPECT_EQ(re->parse_flags(), Regexp::FoldCase);
  re->Decref();
  re = Regexp::LiteralString(runes, 3, Regexp::NoParseFlags);
  EXPECT_EQ(re->op(), kRegexpLiteralString);
  EXPECT_EQ(re->nrunes(), 3);
  EXPECT_EQ(re->runes()[2], 'c');
  re->Decref();

  // Long strings grow past every power of two.
  std::vector<Rune> many(1000);
  for (int i = 0; i < 1000; i++) many[i] = 0x100 + i;
  re = Regexp::LiteralString(many.data(), 1000, Regexp::NoParseFlags);
  EXPECT_EQ(re->nrunes(), 1000);
  EXPECT_EQ(re->runes()[999], 0x100 + 999);
  re->Decref();
}

TEST_CASE("Reference counts above 65534 live in the overflow map") {
  Regexp* re = Regexp::NewLiteral('a', Regexp::NoParseFlags);
  for (int i = 0; i < 70000; i++) re->Incref();
  EXPECT_EQ(re->Ref(), 70001);
  EXPECT_EQ(RefMapSize(), 1u);
  for (int i = 0; i < 70000; i++) re->Decref();
  EXPECT_EQ(re->Ref(), 1);
  EXPECT_EQ(RefMapSize(), 0u);
  re->Decref();

  // A tree holding a child 70,000 times is destroyed with it.
  Regexp* child = Regexp::NewLiteral('b', Regexp::NoParseFlags);
  std::vector<Regexp*> subs(70000, child);
  for (int i = 1; i < 70000; i++) child->Incref();
  Regexp* cat = Regexp::Concat(subs.data(), 70000, Regexp::NoParseFlags);
  EXPECT_EQ(child->Ref(), 70000);
  cat->Decref();
  EXPECT_EQ(RefMapSize(), 0u);
}

TEST_CASE("Destroying a million-deep left-leaning tree does not recurse") {
  Regexp* re = Regexp::NewLiteral('a', Regexp::NoParseFlags);
  for (int i = 0; i < 1000000; i++) {
    Regexp* pair[] = {re, Regexp::NewLiteral('b', Regexp::NoParseFlags)};
    re = Regexp::Concat(pair, 2, Regexp::NoParseFlags);
  }
  re->Decref();
}

TEST_CASE("Equal compares structure") {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"a|b", "a|b", true},
      {"a*", "a*?", false},
      {"a{2,3}", "a{2,4}", false},
      {"a{2,3}", "a{2,3}", true},
      {"(a)", "(a)", true},
      {"(?P<x>a)", "(?P<y>a)", false},
      {"(?P<x>a)", "(a)", false},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"(?i)abc", "abc", false},
      {"[a-c]", "[a-c]", true},
      {"[a-c]", "[a-d]", false},
      {"\\z", "$", false},
      {"ab(c|d)*e", "ab(c|d)*e", true},
      {"ab(c|d)*e", "ab(c|e)*e", false},
      {"x+y", "x+z", false},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.a));
    CAPTURE(std::string(c.b));
    Regexp* a = MustParse(c.a);
    Regexp* b = MustParse(c.b);
    EXPECT_EQ(Regexp::Equal(a, b), c.equal);
    EXPECT_EQ(Regexp::Equal(b, a), c.equal);
    a->Decref();
    b->Decref();
  }
  Regexp* a = MustParse("a");
  EXPECT(Regexp::Equal(nullptr, nullptr));
  EXPECT_FALSE(Regexp::Equal(a, nullptr));
  EXPECT_FALSE(Regexp::Equal(nullptr, a));
  a->Decref();

  // Deep trees compare without recursion.
  std::string deep(200000, '(');
  deep += "a";
  deep.append(200000, ')');
  Regexp* d1 = MustParse(deep);
  Regexp* d2 = MustParse(deep);
  EXPECT(Regexp::Equal(d1, d2));
  d1->Decref();
  d2->Decref();
}

TEST_CASE("Capture queries count and name the groups") {
  Regexp* re = MustParse("(?P<x>a)(?P<x>b)(c)");
  EXPECT_EQ(re->NumCaptures(), 3);
  std::unique_ptr<std::map<std::string, int>> named(re->NamedCaptures());
  REQUIRE(named != nullptr);
  EXPECT_EQ(named->size(), 1u);
  EXPECT_EQ((*named)["x"], 1);
  std::unique_ptr<std::map<int, std::string>> names(re->CaptureNames());
  REQUIRE(names != nullptr);
  EXPECT_EQ(names->size(), 2u);
  EXPECT_EQ((*names)[1], "x");
  EXPECT_EQ((*names)[2], "x");
  re->Decref();

  re = MustParse("(a)(b(d))");
  EXPECT_EQ(re->NumCaptures(), 3);
  EXPECT_EQ(re->NamedCaptures(), nullptr);
  EXPECT_EQ(re->CaptureNames(), nullptr);
  re->Decref();

  re = MustParse("a");
  EXPECT_EQ(re->NumCaptures(), 0);
  re->Decref();
}

TEST_CASE("RequiredPrefix takes the literal after leading text anchors") {
  struct Case {
    const char* pattern;
    Regexp::ParseFlags flags;
    bool found;
    std::string prefix;
    bool foldcase;
    const char* suffix;
  } cases[] = {
      {"\\Aabc.*", kPerl, true, "abc", false, "[^\\n]*"},
      {"\\Aabc.*", kPerl | Regexp::DotNL, true, "abc", false, ".*"},
      {"abc", kPerl, false, "", false, ""},
      {"\\A(?i)abc", kPerl, true, "abc", true, ""},
      {"\\Aabc", kPerl, true, "abc", false, ""},
      {"\\A\\Abc", kPerl, true, "bc", false, ""},
      {"\\Aa+", kPerl, false, "", false, ""},
      {"^\xc3\xa9x", kPerl, true, "\xc3\xa9x", false, ""},
      {"^\xe9x", kPerl | Regexp::Latin1, true, "\xe9x", false, ""},
      {"\\A", kPerl, false, "", false, ""},
      {"\\A(abc)", kPerl, false, "", false, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    Regexp* re = MustParse(c.pattern, c.flags);
    std::string prefix = "junk";
    bool foldcase = true;
    Regexp* suffix = re;
    const bool found = re->RequiredPrefix(&prefix, &foldcase, &suffix);
    EXPECT_EQ(found, c.found);
    if (found) {
      EXPECT_EQ(prefix, c.prefix);
      EXPECT_EQ(foldcase, c.foldcase);
      REQUIRE(suffix != nullptr);
      if (std::string(c.suffix).empty()) {
        EXPECT_EQ(suffix->op(), kRegexpEmptyMatch);
      } else {
        EXPECT_EQ(suffix->ToString(), c.suffix);
      }
      suffix->Decref();
    } else {
      EXPECT_EQ(prefix, "");
      EXPECT_FALSE(foldcase);
      EXPECT_EQ(suffix, nullptr);
    }
    re->Decref();
  }
}

TEST_CASE("Payload accessors require their operation") {
  EXPECT_DEATH(
      {
        Regexp* re = Regexp::NewLiteral('a', Regexp::NoParseFlags);
        re->min();
      },
      "Check failed: op_ == kRegexpRepeat");
  EXPECT_DEATH(
      {
        Regexp* re = Regexp::NewLiteral('a', Regexp::NoParseFlags);
        re->cap();
      },
      "Check failed: op_ == kRegexpCapture");
  EXPECT_DEATH(
      {
        Regexp* re = Regexp::HaveMatch(3, Regexp::NoParseFlags);
        re->rune();
      },
      "Check failed: op_ == kRegexpLiteral");
  EXPECT_DEATH(
      {
        Regexp* re = Regexp::HaveMatch(3, Regexp::NoParseFlags);
        re->cc();
      },
      "Check failed: op_ == kRegexpCharClass");
}

TEST_CASE("HaveMatch carries its id and prints it") {
  Regexp* re = Regexp::HaveMatch(7, Regexp::NoParseFlags);
  EXPECT_EQ(re->match_id(), 7);
  EXPECT_EQ(re->ToString(), "(?HaveMatch:7)");
  Regexp* other = Regexp::HaveMatch(8, Regexp::NoParseFlags);
  EXPECT_FALSE(Regexp::Equal(re, other));
  other->Decref();
  re->Decref();
}

TEST_CASE("The simple flag follows the parsed structure") {
  struct Case {
    const char* pattern;
    bool simple;
  } cases[] = {
      {"abc", true},       {"a*", true},     {"a|b*", true},   {"(a+)", true},
      {"a{2}", false},     {"(?:a*)*", false}, {"(a*)*", true}, {"(?:)*", false}, {"[^\\x00-\\x{10ffff}]", false},
      {"(?s:.)", true},    {"\\b\\z", true}, {"[ab]", true},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    Regexp* re = MustParse(c.pattern);
    EXPECT_EQ(re->simple(), c.simple);
    re->Decref();
  }
}

}  // namespace
}  // namespace rgx
