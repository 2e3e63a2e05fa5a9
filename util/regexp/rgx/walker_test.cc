#include "util/regexp/rgx/walker-inl.h"

#include <string>
#include <vector>

#include "testing/test.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {
namespace {

constexpr Regexp::ParseFlags kPerl = Regexp::LikePerl;

// Records the callbacks it gets, naming nodes by their op.
class RecordingWalker : public Regexp::Walker<int> {
 public:
  int PreVisit(Regexp* re, int parent_arg, bool*) override {
    events.push_back("pre " + std::to_string(re->op()));
    return parent_arg + 1;
  }
  int PostVisit(Regexp* re, int parent_arg, int pre_arg, int* child_args,
                int nchild_args) override {
    (void)parent_arg;
    std::string e = "post " + std::to_string(re->op()) + " n=" +
                    std::to_string(nchild_args);
    int sum = pre_arg;
    for (int i = 0; i < nchild_args; i++) sum += child_args[i];
    events.push_back(e);
    return sum;
  }
  int Copy(int arg) override {
    events.push_back("copy");
    return arg;
  }
  int ShortVisit(Regexp* re, int parent_arg) override {
    events.push_back("short " + std::to_string(re->op()));
    return parent_arg;
  }

  std::vector<std::string> events;
};

Regexp* MustParse(const std::string& pattern) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, kPerl, &status);
  REQUIRE_MESSAGE(re != nullptr, status.Text());
  return re;
}

TEST_CASE("A childless root is pre- and post-visited once") {
  Regexp* re = MustParse("a");
  RecordingWalker w;
  EXPECT_EQ(w.Walk(re, 10), 11);
  EXPECT_EQ(w.events, (std::vector<std::string>{"pre 3", "post 3 n=0"}));
  EXPECT_FALSE(w.stopped_early());
  re->Decref();
}

TEST_CASE("Children are walked in order and their results combined") {
  Regexp* re = MustParse("(a)b*");  // cat{cap{lit}, star{lit}}
  RecordingWalker w;
  // Each node returns its depth plus its children's results.
  EXPECT_EQ(w.Walk(re, 0), 1 + (2 + 3) + (2 + 3));
  EXPECT_EQ(w.events, (std::vector<std::string>{
                          "pre 5", "pre 11", "pre 3", "post 3 n=0",
                          "post 11 n=1", "pre 7", "pre 3", "post 3 n=0",
                          "post 7 n=1", "post 5 n=2"}));
  re->Decref();
}

TEST_CASE("The visit budget cuts the walk short") {
  Regexp* re = MustParse("ab|cd");
  REQUIRE(re->op() == kRegexpAlternate);
  REQUIRE(re->sub()[0]->op() == kRegexpLiteralString);

  RecordingWalker w2;
  w2.WalkExponential(re, 0, 2);
  EXPECT_EQ(w2.events, (std::vector<std::string>{
                           "pre 6", "pre 4", "post 4 n=0", "short 4",
                           "post 6 n=2"}));
  EXPECT(w2.stopped_early());

  RecordingWalker w1;
  w1.WalkExponential(re, 0, 1);
  EXPECT_EQ(w1.events, (std::vector<std::string>{"pre 6", "short 4", "short 4",
                                                 "post 6 n=2"}));
  EXPECT(w1.stopped_early());

  // The flag stays set for later walks of the same walker.
  w1.Walk(re, 0);
  EXPECT(w1.stopped_early());
  re->Decref();
}

TEST_CASE("A repeated child is copied by Walk and revisited by WalkExponential") {
  Regexp* lit = Regexp::NewLiteral('x', Regexp::NoParseFlags);
  Regexp* subs[] = {lit, lit->Incref()};
  Regexp* re = Regexp::Concat(subs, 2, Regexp::NoParseFlags);

  RecordingWalker copying;
  copying.Walk(re, 0);
  EXPECT_EQ(copying.events, (std::vector<std::string>{
                                "pre 5", "pre 3", "post 3 n=0", "copy",
                                "post 5 n=2"}));

  RecordingWalker every_path;
  every_path.WalkExponential(re, 0, 100);
  EXPECT_EQ(every_path.events, (std::vector<std::string>{
                                   "pre 5", "pre 3", "post 3 n=0", "pre 3",
                                   "post 3 n=0", "post 5 n=2"}));
  re->Decref();
}

TEST_CASE("A walker that stops at PreVisit skips the children") {
  class StopAtCapture : public Regexp::Walker<int> {
   public:
    int PreVisit(Regexp* re, int parent_arg, bool* stop) override {
      if (re->op() == kRegexpCapture) {
        *stop = true;
        return 100;
      }
      return parent_arg;
    }
    int PostVisit(Regexp* re, int parent_arg, int pre_arg, int* child_args,
                  int nchild_args) override {
      (void)re;
      (void)parent_arg;
      int sum = pre_arg;
      for (int i = 0; i < nchild_args; i++) sum += child_args[i];
      return sum;
    }
    int ShortVisit(Regexp* re, int parent_arg) override {
      (void)re;
      return parent_arg;
    }
  };
  Regexp* re = MustParse("(a(b))c");
  StopAtCapture w;
  EXPECT_EQ(w.Walk(re, 1), 1 + 100 + 1);  // cat + cap + lit c
  re->Decref();
}

TEST_CASE("Deep trees walk without recursion") {
  std::string deep(300000, '(');
  deep += "a";
  deep.append(300000, ')');
  Regexp* re = MustParse(deep);
  EXPECT_EQ(re->NumCaptures(), 300000);
  re->Decref();
}

TEST_CASE("MimicsPCRE finds the constructs PCRE reads differently") {
  struct Case {
    const char* pattern;
    Regexp::ParseFlags flags;
    bool mimics;
  } cases[] = {
      {"(?m)^a", kPerl, false},
      {"$", kPerl, false},
      {"\\v", kPerl, false},
      {"(a*)+", kPerl, false},
      {"(a*)*", kPerl, false},
      {"(a|)?", kPerl, false},
      {"(a*){2,}", kPerl, false},
      {"a+b", kPerl, true},
      {"\\A", kPerl, true},
      {"(a|b)*c", kPerl, true},
      {"(a*){2,5}", kPerl, true},
      {"\\z", kPerl, true},
      {"$", kPerl & ~Regexp::OneLine, true},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    RegexpStatus status;
    Regexp* re = Regexp::Parse(c.pattern, c.flags, &status);
    REQUIRE_MESSAGE(re != nullptr, status.Text());
    EXPECT_EQ(re->MimicsPCRE(), c.mimics);
    re->Decref();
  }
}

TEST_CASE("Repeating a piece that can match the empty string differs") {
  // (?:P)+ mimics PCRE exactly when P cannot match the empty string.
  struct Case {
    const char* piece;
    bool can_be_empty;
  } cases[] = {
      {"a*", true},    {"(a|)", true},   {"a{0,3}", true}, {"\\b", true},
      {"a?b?", true},  {"a+", false},    {"[ab]", false},  {"a{1,3}", false},
      {"ab", false},   {"a|b*", true},   {"(?:)", true},   {"\\C", false},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.piece));
    Regexp* re = MustParse(std::string("(?:") + c.piece + ")+");
    EXPECT_EQ(re->MimicsPCRE(), !c.can_be_empty);
    re->Decref();
  }
}

}  // namespace
}  // namespace rgx
