#include <errno.h>
#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "base/int128.h"
#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "strings/stringpiece.h"
#include "testing/death.h"
#include "testing/hooked_allocator.h"

namespace {

// The text of one operand as check failures print it.
template <typename T>
std::string OperandText(const T& v) {
  std::ostringstream os;
  MakeCheckOpValueString(static_cast<std::ostream*>(&os), v);
  return os.str();
}

int Twice(int x) { return 2 * x; }

// Whether a check function passed; frees the failure text.
bool Passes(std::string* failure) {
  const bool passed = failure == nullptr;
  delete failure;
  return passed;
}

enum class Color { kRed = 4 };

// The line a failed check wrote, from "] " on.
std::string FailureBody(const testing::ChildResult& r) {
  if (!r.died()) return "<did not die: " + r.Describe() + ">";
  const size_t start = r.err.find("] ");
  if (start == std::string::npos) return "<no line: " + r.err + ">";
  const size_t end = r.err.find('\n', start);
  return r.err.substr(start + 2, end - start - 2);
}

TEST_CASE("a failed comparison check prints the expression and both values") {
  struct Row {
    const char* name;
    void (*check)();
    const char* body;
  };
  const Row rows[] = {
      {"eq", [] { int idx = 3, From = 4; CHECK_EQ(idx, From + 1); },
       "Check failed: idx == From + 1 (3 vs. 5) "},
      {"ne", [] { int a = 2; CHECK_NE(a, 2); }, "Check failed: a != 2 (2 vs. 2) "},
      {"le", [] { long n = 9; CHECK_LE(n, 8L); }, "Check failed: n <= 8L (9 vs. 8) "},
      {"lt", [] { unsigned s = 5; CHECK_LT(s, 5u); }, "Check failed: s < 5u (5 vs. 5) "},
      {"ge", [] { int n = -1; CHECK_GE(n, 0); }, "Check failed: n >= 0 (-1 vs. 0) "},
      {"gt", [] { int refcount_ = 0; CHECK_GT(refcount_, 0); },
       "Check failed: refcount_ > 0 (0 vs. 0) "},
      {"further text follows the space", [] { CHECK_EQ(1, 2) << "while " << 7; },
       "Check failed: 1 == 2 (1 vs. 2) while 7"},
      {"mixed signedness compares as unsigned", [] { int a = -1; unsigned b = 1; CHECK_LT(a, b); },
       "Check failed: a < b (-1 vs. 1) "},
      {"characters", [] { char c = 'A'; CHECK_EQ(c, '\n'); },
       "Check failed: c == '\\n' ('A' vs. char value 10) "},
      {"nullptr", [] { int x; int* p = &x; CHECK_EQ(p, nullptr); }, nullptr},
      {"bools", [] { CHECK_EQ(true, false); }, "Check failed: true == false (1 vs. 0) "},
      {"strings", [] { std::string s = "a\"b"; CHECK_EQ(s, "c\nd"); },
       "Check failed: s == \"c\\nd\" (a\"b vs. c"},
      {"char pointers compare addresses, print contents", [] {
         char a[] = "same", b[] = "same";
         const char* pa = a;
         const char* pb = b;
         CHECK_EQ(pa, pb);
       }, "Check failed: pa == pb (same vs. same) "},
      {"nan equals nothing", [] { double d = NAN; CHECK_EQ(d, d); },
       "Check failed: d == d (nan vs. nan) "},
      {"doubles print six digits", [] { CHECK_EQ(1.0000001, 1.0000002); },
       "Check failed: 1.0000001 == 1.0000002 (1 vs. 1) "},
      {"enumerations print their integer", [] { CHECK_EQ(Color::kRed, Color{5}); },
       "Check failed: Color::kRed == Color{5} (4 vs. 5) "},
      {"plain check", [] { int x = 0; CHECK(x == 1) << "x is " << x; },
       "Check failed: x == 1 x is 0"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    testing::ChildResult r = testing::RunInChild(row.check);
    EXPECT_EQ(r.signal, SIGABRT);
    const std::string body = FailureBody(r);
    if (row.body != nullptr) {
      EXPECT_EQ(body, row.body);
    } else {
      EXPECT(body.find("Check failed: p == nullptr (0x") == 0);
      EXPECT(body.find(" vs. nullptr) ") != std::string::npos);
    }
    EXPECT_EQ(r.err.find("] Check failed"), r.err.find("] "));
    EXPECT(r.err.find("*** Check failure stack trace: ***\n") != std::string::npos);
  }
}

TEST_CASE("operands of other subsystems print with their own operators") {
  struct Row {
    const char* name;
    void (*check)();
    const char* body;
  };
  const Row rows[] = {
      {"uint128", [] { CHECK_EQ(uint128(7), uint128(1, 0)); },
       "Check failed: uint128(7) == uint128(1, 0) (7 vs. 18446744073709551616) "},
      {"StringPiece", [] { StringPiece a("left"), b("right"); CHECK_EQ(a, b); },
       "Check failed: a == b (left vs. right) "},
      {"IPAddress", [] {
         in_addr loopback;
         loopback.s_addr = htonl(INADDR_LOOPBACK);
         CHECK_EQ(IPAddress(loopback), IPAddress());
       }, "Check failed: IPAddress(loopback) == IPAddress() (127.0.0.1 vs. <uninitialized IPAddress>) "},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    EXPECT_EQ(FailureBody(testing::RunInChild(row.check)), row.body);
  }
  EXPECT(Passes(Check_EQImpl(StringPiece("same"), StringPiece("same"), "")));
  EXPECT(Passes(Check_NEImpl(uint128(1), uint128(2), "")));
}

TEST_CASE("a failed check's line is FATAL at the check's position") {
  const int line = __LINE__ + 1;
  testing::ChildResult r = testing::RunInChild([] { CHECK(false); });
  EXPECT_EQ(r.err.find("WARNING: Logging before InitTavrel()"), 0u);
  const size_t f = r.err.find("\nF");
  REQUIRE(f != std::string::npos);
  EXPECT(r.err.find(" check_test.cc:" + std::to_string(line) + "] Check failed: false \n", f) !=
         std::string::npos);
}

TEST_CASE("passing checks allocate nothing and evaluate operands once") {
  int evaluations = 0;
  auto count = [&](int v) {
    ++evaluations;
    return v;
  };
  std::string s = "abc";
  const char* cs = "abc";
  int x = 5;
  int* p = &x;
  auto owned = std::make_unique<int>(3);
  const int64_t before = testing::GlobalNewCount();
  CHECK(count(1) == 1);
  CHECK_EQ(count(2), 2);
  CHECK_NE(count(3), 4);
  CHECK_LE(count(4), 4);
  CHECK_LT(count(5), 6);
  CHECK_GE(count(6), 6);
  CHECK_GT(count(7), 6);
  CHECK_EQ(s, "abc");
  CHECK_STREQ(cs, "abc");
  CHECK_STRCASEEQ(cs, "ABC");
  CHECK_STRNE(cs, "abd");
  CHECK_STRCASENE(cs, "abd");
  CHECK_NOTNULL(p);
  CHECK_NOTNULL(owned);
  CHECK(true) << "text after a passing check is not evaluated" << count(0);
  CHECK_EQ(1, 1) << count(0);
  EXPECT_EQ(testing::GlobalNewCount(), before);
  EXPECT_EQ(evaluations, 7);
}

TEST_CASE("CHECK_NOTNULL yields its operand") {
  int x = 1, y = 2;
  int* p = &x;
  EXPECT_EQ(CHECK_NOTNULL(p), &x);
  CHECK_NOTNULL(p) = &y;  // an lvalue operand yields an assignable lvalue
  EXPECT_EQ(p, &y);
  auto owned = std::make_unique<int>(7);
  EXPECT_EQ(*CHECK_NOTNULL(owned), 7);
  std::unique_ptr<int> moved = CHECK_NOTNULL(std::make_unique<int>(8));
  EXPECT_EQ(*moved, 8);

  testing::ChildResult r = testing::RunInChild([] {
    int* handshaker_ = nullptr;
    CHECK_NOTNULL(handshaker_);
  });
  EXPECT_EQ(FailureBody(r), "Check failed: 'handshaker_' Must be non NULL ");
  r = testing::RunInChild([] {
    std::unique_ptr<int> empty;
    CHECK_NOTNULL(empty);
  });
  EXPECT_EQ(FailureBody(r), "Check failed: 'empty' Must be non NULL ");
}

TEST_CASE("C-string checks compare contents, nulls only with nulls") {
  char a[] = "Text", b[] = "Text";
  struct Row {
    const char* s1;
    const char* s2;
    bool equal;
    bool equal_ignoring_case;
  };
  const Row rows[] = {
      {nullptr, nullptr, true, true}, {a, nullptr, false, false}, {nullptr, a, false, false},
      {a, b, true, true},             {a, "TEXT", false, true},   {a, "Tex", false, false},
  };
  for (const Row& row : rows) {
    CAPTURE(row.s1 ? row.s1 : "(null)");
    CAPTURE(row.s2 ? row.s2 : "(null)");
    EXPECT_EQ(Passes(CheckstrcmptrueImpl(row.s1, row.s2, "n")), row.equal);
    EXPECT_EQ(Passes(CheckstrcmpfalseImpl(row.s1, row.s2, "n")), !row.equal);
    EXPECT_EQ(Passes(CheckstrcasecmptrueImpl(row.s1, row.s2, "n")), row.equal_ignoring_case);
    EXPECT_EQ(Passes(CheckstrcasecmpfalseImpl(row.s1, row.s2, "n")),
              !row.equal_ignoring_case);
  }
  std::unique_ptr<std::string> text(CheckstrcasecmpfalseImpl("x", "X", "s1 != s2"));
  EXPECT_EQ(*text, "CHECK_STRCASENE failed: s1 != s2 (x vs. X)");
  text.reset(CheckstrcmptrueImpl("x", nullptr, "s1 == s2"));
  EXPECT_EQ(*text, "CHECK_STREQ failed: s1 == s2 (x vs. (null))");
}

TEST_CASE("a failed C-string check writes its own text, further text right after") {
  testing::ChildResult r = testing::RunInChild([] {
    const char* name = "alpha";
    CHECK_STREQ(name, "beta") << "!";
  });
  EXPECT_EQ(FailureBody(r), "CHECK_STREQ failed: name == \"beta\" (alpha vs. beta)!");
  r = testing::RunInChild([] { CHECK_STRNE("same", "same"); });
  EXPECT_EQ(FailureBody(r), "CHECK_STRNE failed: \"same\" != \"same\" (same vs. same)");
}

TEST_CASE("PCHECK appends the errno text") {
  testing::ChildResult r = testing::RunInChild([] {
    errno = EBADF;
    PCHECK(close(-1) == 0) << "closing";
  });
  EXPECT_EQ(FailureBody(r),
            "Check failed: close(-1) == 0 closing: Bad file descriptor [9]");
}

TEST_CASE("operands print by their own type") {
  struct Row {
    std::string text;
    const char* want;
  };
  char no_nul[3] = {'a', 'b', 'c'};
  int x;
  int* null_object = nullptr;
  int (*null_function)(int) = nullptr;
  const unsigned char bytes[] = {'h', 'i', 0};
  const Row rows[] = {
      {OperandText('A'), "'A'"},
      {OperandText('\n'), "char value 10"},
      {OperandText(static_cast<char>(233)), "char value 233"},
      {OperandText(' '), "' '"},
      {OperandText('~'), "'~'"},
      {OperandText(static_cast<char>(31)), "char value 31"},
      {OperandText(static_cast<char>(127)), "char value 127"},
      {OperandText(static_cast<signed char>(-1)), "signed char value -1"},
      {OperandText(static_cast<signed char>('q')), "'q'"},
      {OperandText(static_cast<unsigned char>(255)), "unsigned char value 255"},
      {OperandText(static_cast<unsigned char>(32)), "' '"},
      {OperandText(nullptr), "nullptr"},
      {OperandText(null_object), "0"},
      {OperandText(null_function), "0"},
      {OperandText(&Twice), "1"},
      {OperandText(true), "1"},
      {OperandText(false), "0"},
      {OperandText(-42L), "-42"},
      {OperandText(1e20), "1e+20"},
      {OperandText(0.1), "0.1"},
      {OperandText(no_nul), "abc"},
      {OperandText(bytes), "hi"},
      {OperandText(static_cast<const char*>(nullptr)), "(null)"},
      {OperandText(std::string("a\nb")), "a\nb"},
      {OperandText(Color::kRed), "4"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.want);
    EXPECT_EQ(row.text, row.want);
  }
  EXPECT_EQ(OperandText(&x).substr(0, 2), "0x");
}

TEST_CASE("comparisons follow the language's own rules") {
  struct Row {
    const char* name;
    bool passes;
    bool want;
  };
  const int minus_one = -1;
  const double nan = NAN;
  const Row rows[] = {
      {"-1 >= 5ul as unsigned", Passes(Check_GEImpl(minus_one, 5ul, "")), true},
      {"-1 < 5ul as unsigned", Passes(Check_LTImpl(minus_one, 5ul, "")), false},
      {"-1 < 1u", Passes(Check_LTImpl(minus_one, 1u, "")), false},
      {"-1 >= 1u", Passes(Check_GEImpl(minus_one, 1u, "")), true},
      {"-1 < unsigned char 1 is signed",
       Passes(Check_LTImpl(minus_one, static_cast<unsigned char>(1), "")), true},
      {"-1L < 1u is signed", Passes(Check_LTImpl(-1L, 1u, "")), true},
      {"nan == nan", Passes(Check_EQImpl(nan, nan, "")), false},
      {"nan != nan", Passes(Check_NEImpl(nan, nan, "")), true},
      {"plain char is unsigned", Passes(Check_GTImpl(static_cast<char>(200), 100, "")), true},
      {"string with C string", Passes(Check_EQImpl(std::string("ab"), "ab", "")), true},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    EXPECT_EQ(row.passes, row.want);
  }
  // A failing comparison returns the whole text.
  std::unique_ptr<std::string> text(Check_EQImpl(3, 5, "idx == From + 1"));
  REQUIRE(text != nullptr);
  EXPECT_EQ(*text, "idx == From + 1 (3 vs. 5)");
}

}  // namespace
