#include "base/commandlineflags_ops.h"

#include <unistd.h>

#include <cmath>
#include <string>

#include "base/time/duration.h"
#include "base/time/duration_text.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace {

using base::internal::ParseFlag;

TEST_CASE("bool flags read the five true and five false words in any case") {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {
      {"1", true, true},      {"t", true, true},      {"true", true, true},
      {"y", true, true},      {"yes", true, true},    {"YES", true, true},
      {"T", true, true},      {"TrUe", true, true},   {"0", true, false},
      {"f", true, false},     {"false", true, false}, {"n", true, false},
      {"No", true, false},    {"", false, false},     {"2", false, false},
      {"yes ", false, false}, {"on", false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    bool value = !c.value;
    std::string error;
    EXPECT_EQ(ParseFlag(c.text, &value, &error), c.ok);
    if (c.ok) EXPECT_EQ(value, c.value);
    EXPECT(error.empty());
  }
}

TEST_CASE("integer flags read hex after 0x and decimal otherwise") {
  struct Case {
    const char* text;
    bool ok32;
    int32 v32;
    bool ok64;
    int64 v64;
    bool oku64;
    uint64 vu64;
  } cases[] = {
      {"0x1F", true, 31, true, 31, true, 31},
      {"0X1f", true, 31, true, 31, true, 31},
      {"010", true, 10, true, 10, true, 10},
      {"12", true, 12, true, 12, true, 12},
      {" 12", true, 12, true, 12, true, 12},
      {"12 ", false, 0, false, 0, false, 0},
      {"", false, 0, false, 0, false, 0},
      {"-1", true, -1, true, -1, false, 0},
      {" -1", true, -1, true, -1, false, 0},
      {"2147483647", true, 2147483647, true, 2147483647, true, 2147483647},
      {"2147483648", false, 0, true, 2147483648LL, true, 2147483648ULL},
      {"-2147483649", false, 0, true, -2147483649LL, false, 0},
      {"9223372036854775808", false, 0, false, 0, true, 9223372036854775808ULL},
      {"18446744073709551616", false, 0, false, 0, false, 0},
      {"0x", false, 0, false, 0, false, 0},
      {" 0x10", false, 0, false, 0, false, 0},  // base 10 decided on " 0x10"
      {"1e3", false, 0, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    std::string error;
    int32 v32 = 0;
    int64 v64 = 0;
    uint64 vu64 = 0;
    EXPECT_EQ(ParseFlag(c.text, &v32, &error), c.ok32);
    if (c.ok32) EXPECT_EQ(v32, c.v32);
    EXPECT_EQ(ParseFlag(c.text, &v64, &error), c.ok64);
    if (c.ok64) EXPECT_EQ(v64, c.v64);
    EXPECT_EQ(ParseFlag(c.text, &vu64, &error), c.oku64);
    if (c.oku64) EXPECT_EQ(vu64, c.vu64);
    EXPECT(error.empty());
  }
}

TEST_CASE("double flags read and write the C-locale forms") {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5}, {" 2.25", true, 2.25}, {"-3e2", true, -300},
      {"0x10", true, 16}, {"1.5 ", false, 0},    {"", false, 0},
      {"1,5", false, 0},  {"abc", false, 0},     {"1e999", false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    double value = 0;
    std::string error;
    EXPECT_EQ(ParseFlag(c.text, &value, &error), c.ok);
    if (c.ok) EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(base::internal::UnparseDouble(0.1), "0.10000000000000001");
  EXPECT_EQ(base::internal::UnparseDouble(1.5), "1.5");
  EXPECT_EQ(base::internal::UnparseDouble(1e20), "1e+20");
  EXPECT_EQ(base::internal::UnparseDouble(-0.0), "-0");
}

TEST_CASE("double flags ignore a process locale with a decimal comma") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    double value = 0;
    std::string error;
    if (!ParseFlag("2.5", &value, &error) || value != 2.5) _exit(3);
    if (ParseFlag("2,5", &value, &error)) _exit(4);
    if (base::internal::UnparseDouble(2.5) != "2.5") _exit(5);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("the plain writers use the fixed text forms") {
  EXPECT_EQ(base::internal::UnparseBool(true), "true");
  EXPECT_EQ(base::internal::UnparseBool(false), "false");
  EXPECT_EQ(base::internal::UnparseInt32(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(base::internal::UnparseInt64(kint64min), "-9223372036854775808");
  EXPECT_EQ(base::internal::UnparseUint64(kuint64max), "18446744073709551615");
  EXPECT_EQ(base::internal::UnparseString("a b"), "a b");
}

TEST_CASE("an operation table creates, copies, measures and converts values") {
  using namespace base::internal;
  const FlagOpFn ops = &FlagOps<std::string>;
  void* a = New(ops);
  EXPECT(static_cast<std::string*>(a)->empty());
  std::string error;
  EXPECT(Parse(ops, "hello", a, &error));
  void* b = Clone(ops, a);
  EXPECT_EQ(*static_cast<std::string*>(b), "hello");
  EXPECT(Parse(ops, "other", a, &error));
  Copy(ops, a, b);
  EXPECT_EQ(Unparse(ops, b), "other");
  EXPECT_EQ(Sizeof(ops), sizeof(std::string));
  Delete(ops, a);
  Delete(ops, b);
  Delete(ops, nullptr);

  struct SizeCase {
    FlagOpFn ops;
    size_t size;
  } sizes[] = {{&FlagOps<bool>, 1},   {&FlagOps<int32>, 4},
               {&FlagOps<int64>, 8},  {&FlagOps<uint64>, 8},
               {&FlagOps<double>, 8}, {&UnknownFlagOps, 1}};
  for (const SizeCase& c : sizes) EXPECT_EQ(Sizeof(c.ops), c.size);

  int32* i = static_cast<int32*>(New(&FlagOps<int32>));
  EXPECT_EQ(*i, 0);
  EXPECT_FALSE(Parse(&FlagOps<int32>, "x", i, &error));
  EXPECT_EQ(*i, 0);
  Delete(&FlagOps<int32>, i);
}

TEST_CASE("duration flags use the time library's text form") {
  using namespace base::internal;
  const FlagOpFn ops = &FlagOps<base::Duration>;
  void* d = New(ops);
  EXPECT_EQ(Unparse(ops, d), base::UnparseFlag(base::ZeroDuration()));
  std::string error;
  EXPECT(Parse(ops, "1h2m3.5s", d, &error));
  const base::Duration expected =
      base::Hours(1) + base::Minutes(2) + base::Milliseconds(3500);
  EXPECT((*static_cast<base::Duration*>(d) == expected));
  EXPECT_EQ(Unparse(ops, d), "1h2m3.5s");
  EXPECT_FALSE(Parse(ops, "3 parsecs", d, &error));
  EXPECT_EQ(Sizeof(ops), sizeof(base::Duration));
  Delete(ops, d);
}

TEST_CASE("the unknown type never parses and has an empty text") {
  using namespace base::internal;
  void* v = New(&UnknownFlagOps);
  std::string error;
  EXPECT_FALSE(Parse(&UnknownFlagOps, "1", v, &error));
  EXPECT_EQ(Unparse(&UnknownFlagOps, v), "");
  void* w = Clone(&UnknownFlagOps, v);
  Copy(&UnknownFlagOps, v, w);
  Delete(&UnknownFlagOps, v);
  Delete(&UnknownFlagOps, w);
}

}  // namespace
