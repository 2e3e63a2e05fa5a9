#include "strings/strcat.h"

#include <string>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

enum PlainEnum { kPlainSeven = 7 };
enum class ScopedEnum : long long { kNegative = -12 };

TEST_CASE("StrCat converts each kind of piece") {
  EXPECT_EQ(StrCat(-5, "x"), "-5x");
  EXPECT_EQ(StrCat(true, false), "10");
  EXPECT_EQ(StrCat(0.1), "0.1");
  EXPECT_EQ(StrCat(1.0 / 3), "0.33333333333333331");
  EXPECT_EQ(StrCat(0.1f), "0.1");
  EXPECT_EQ(StrCat(16777216.0f), "16777216");
  const char* null_str = nullptr;
  EXPECT_EQ(StrCat(null_str, "a"), "a");
  EXPECT_EQ(StrCat(4294967295u, ",", -9223372036854775807LL - 1, ",",
                   18446744073709551615ULL),
            "4294967295,-9223372036854775808,18446744073709551615");
  EXPECT_EQ(StrCat(-1L, 2UL), "-12");
  EXPECT_EQ(StrCat(kPlainSeven, ScopedEnum::kNegative), "7-12");
  EXPECT_EQ(StrCat(std::string("s"), StringPiece("p"), 'c'), "sp99");
}

TEST_CASE("strings::Hex writes lower-case digits padded to the requested width") {
  struct Case {
    std::string text;
    const char* expected;
  } cases[] = {
      {StrCat(strings::Hex(-1)), "ffffffff"},
      {StrCat(strings::Hex(-1LL)), "ffffffffffffffff"},
      {StrCat(strings::Hex(0)), "0"},
      {StrCat(strings::Hex(0, strings::ZERO_PAD_4)), "0000"},
      {StrCat(strings::Hex(0, strings::ZERO_PAD_16)), "0000000000000000"},
      {StrCat(strings::Hex(255)), "ff"},
      {StrCat(strings::Hex(255, strings::ZERO_PAD_4)), "00ff"},
      {StrCat(strings::Hex(0x12345, strings::ZERO_PAD_2)), "12345"},
      {StrCat(strings::Hex(0xABCDEFu, strings::ZERO_PAD_8)), "00abcdef"},
      {StrCat(strings::Hex(18446744073709551615ULL, strings::ZERO_PAD_16)),
       "ffffffffffffffff"},
      {StrCat(strings::Hex(static_cast<short>(-1))), "ffff"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST_CASE("StrCat with five or more pieces concatenates like the fixed forms") {
  EXPECT_EQ(StrCat("a", "b", "c", "d", "e"), "abcde");
  EXPECT_EQ(StrCat(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                   18),
            "123456789101112131415161718");
  EXPECT_EQ(StrCat("x", 1.5, std::string("y"), strings::Hex(10), -2, true,
                   StringPiece("z")),
            "x1.5ya-21z");
  EXPECT_EQ(strings::internal::CatPieces({}), "");
  EXPECT_EQ(strings::internal::CatPieces({"a", StringPiece(), "b"}), "ab");
}

TEST_CASE("StrAppend appends every piece in order") {
  std::string s = "0";
  StrAppend(&s, 1);
  StrAppend(&s, 2, "3");
  StrAppend(&s, 4, "5", 6.5);
  StrAppend(&s, 7, "8", 9, "|");
  StrAppend(&s, "a", "b", "c", "d", "e", "f");
  EXPECT_EQ(s, "0123456.5789|abcdef");
  StrAppend(&s, StringPiece());
  EXPECT_EQ(s, "0123456.5789|abcdef");
  std::string empty;
  StrAppend(&empty, "", "");
  EXPECT_EQ(empty, "");
}

TEST_CASE("StrCat allocates once and StrAppend grows at most once") {
  const std::string long_a(100, 'a');
  const std::string long_b(200, 'b');
  int64_t before = testing::AllocationCount();
  std::string s = StrCat(long_a, 12345, long_b);
  EXPECT_EQ(testing::AllocationCount() - before, 1);
  EXPECT_EQ(s.size(), 305u);

  before = testing::AllocationCount();
  std::string t = StrCat(long_a, "-", long_b, "-", long_a, "-", 1.5);
  EXPECT_EQ(testing::AllocationCount() - before, 1);
  EXPECT_EQ(t.size(), 100u + 1 + 200 + 1 + 100 + 1 + 3);

  before = testing::AllocationCount();
  StrAppend(&s, long_a, long_b, "x", 7);
  EXPECT_EQ(testing::AllocationCount() - before, 1);
  before = testing::AllocationCount();
  StrAppend(&s, long_a, long_b, "x", 7, long_a, long_b);
  EXPECT_EQ(testing::AllocationCount() - before, 1);
  EXPECT_EQ(s.size(), 305u + 302 + 602);
}

TEST_CASE("StrAppend refuses pieces that point into the target") {
  const char* kText =
      "Check failed: uintptr_t((a).data() - (*result).data()) > "
      "uintptr_t((*result).size())";
  std::string s = "abcdef";
  EXPECT_DEATH(StrAppend(&s, s), kText);
  EXPECT_DEATH(StrAppend(&s, StringPiece(s).substr(2, 2)), kText);
  // An empty piece at the end of the target is refused too.
  EXPECT_DEATH(StrAppend(&s, StringPiece(s.data() + s.size(), 0)), kText);
  EXPECT_DEATH(StrAppend(&s, "x", StringPiece(s).substr(1)),
               "Check failed: uintptr_t((b).data() - (*result).data()) > "
               "uintptr_t((*result).size())");
  EXPECT_DEATH(StrAppend(&s, "x", "y", s),
               "Check failed: uintptr_t((c).data() - (*result).data()) > "
               "uintptr_t((*result).size())");
  EXPECT_DEATH(StrAppend(&s, "x", "y", "z", s),
               "Check failed: uintptr_t((d).data() - (*result).data()) > "
               "uintptr_t((*result).size())");
  EXPECT_DEATH(StrAppend(&s, "1", "2", "3", "4", "5", s),
               "Check failed: uintptr_t((piece).data() - (*result).data()) > "
               "uintptr_t((*result).size())");
  // The check runs before anything is written: in the child the string is
  // still whole when the process dies; here a null empty piece passes.
  StrAppend(&s, StringPiece());
  StrAppend(&s, "x", StringPiece());
  EXPECT_EQ(s, "abcdefx");
}

TEST_CASE("StrAppend checks every piece before it writes") {
  const testing::ChildResult r = testing::RunInChild([] {
    std::string s = "abc";
    // The last piece aliases; the first must not have been appended when
    // the check fails, which the message's size (3) shows.
    StrAppend(&s, "xyz", s);
  });
  EXPECT(r.died());
  EXPECT_MESSAGE(r.err.find("(*result).size()) (0 vs. 3)") != std::string::npos,
                 r.Describe());
}

}  // namespace
