#include "strings/numbers.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "base/int128.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace {

TEST_CASE("safe_strto32 accepts whole decimal texts and leaves the documented values") {
  struct Case {
    StringPiece text;
    bool ok;
    int32 value;
  } cases[] = {
      {" 42 ", true, 42},
      {"+7", true, 7},
      {"-0", true, 0},
      {"\t\n-17\v\f\r", true, -17},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"12x", false, 12},
      {"1 2", false, 1},
      {"x12", false, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 2147483647},
      {"99999999999", false, 2147483647},
      {"-2147483648", true, kint32min},
      {"-2147483649", false, kint32min},
      {"0x10", false, 0},
      {"- 5", false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    int32 value = 99;
    EXPECT_EQ(safe_strto32(c.text, &value), c.ok);
    EXPECT_EQ(value, c.value);
  }
  int32 value = 99;
  EXPECT_FALSE(safe_strto32(StringPiece(), &value));
  EXPECT_EQ(value, 0);
  EXPECT(safe_strto32(StringPiece("12\0", 2), &value));
  EXPECT_EQ(value, 12);
  EXPECT_FALSE(safe_strto32(StringPiece("12\0", 3), &value));
}

TEST_CASE("Whole-text integer parsers settle the base") {
  struct Case {
    StringPiece text;
    int base;
    bool ok;
    int32 value;
  } cases[] = {
      {"0x1f", 0, true, 31},
      {"0X1F", 0, true, 31},
      {"010", 0, true, 8},
      {"0", 0, true, 0},
      {"-010", 0, true, -8},
      {"08", 0, false, 0},
      {"0x", 0, false, 0},
      {"19", 0, true, 19},
      {"ff", 16, true, 255},
      {"0xFF", 16, true, 255},
      {"-0xff", 16, true, -255},
      {"0x", 16, false, 0},
      {"101", 2, true, 5},
      {"102", 2, false, 2},
      {"zz", 36, true, 35 * 36 + 35},
      {"Zz", 36, true, 35 * 36 + 35},
      {"1", 1, false, 0},
      {"1", 37, false, 0},
      {"1", -1, false, 0},
      {"7fffffff", 16, true, 2147483647},
      {"80000000", 16, false, 2147483647},
      {"-80000000", 16, true, kint32min},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CAPTURE(c.base);
    int32 value = 99;
    EXPECT_EQ(safe_strto32_base(c.text, &value, c.base), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST_CASE("Unsigned and 64-bit whole-text parsers") {
  uint64 u64 = 1;
  EXPECT_FALSE(safe_strtou64("-0", &u64));
  EXPECT_EQ(u64, 0u);
  EXPECT(safe_strtou64("18446744073709551615", &u64));
  EXPECT_EQ(u64, kuint64max);
  EXPECT_FALSE(safe_strtou64("18446744073709551616", &u64));
  EXPECT_EQ(u64, kuint64max);
  EXPECT(safe_strtou64_base("ffffffffffffffff", &u64, 16));
  EXPECT_EQ(u64, kuint64max);

  uint32 u32 = 1;
  EXPECT(safe_strtou32("4294967295", &u32));
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_FALSE(safe_strtou32("4294967296", &u32));
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_FALSE(safe_strtou32("-1", &u32));
  EXPECT_EQ(u32, 0u);
  EXPECT(safe_strtou32_base("0777", &u32, 0));
  EXPECT_EQ(u32, 0777u);

  int64 i64 = 1;
  EXPECT(safe_strto64("-9223372036854775808", &i64));
  EXPECT_EQ(i64, kint64min);
  EXPECT_FALSE(safe_strto64("9223372036854775808", &i64));
  EXPECT_EQ(i64, kint64max);
  EXPECT_FALSE(safe_strto64("-9223372036854775809", &i64));
  EXPECT_EQ(i64, kint64min);
  EXPECT(safe_strto64_base("-7fffffffffffffff", &i64, 16));
  EXPECT_EQ(i64, -kint64max);

  size_t size = 1;
  EXPECT(safe_strtosize_t_base("0x10", &size, 0));
  EXPECT_EQ(size, 16u);
}

TEST_CASE("SimpleAtoi stores the parser's value whatever the result") {
  int32 i32 = 5;
  EXPECT_FALSE(SimpleAtoi("12x", &i32));
  EXPECT_EQ(i32, 12);
  EXPECT(SimpleAtoi(" -3 ", &i32));
  EXPECT_EQ(i32, -3);
  uint32 u32 = 5;
  EXPECT_FALSE(SimpleAtoi("-3", &u32));
  EXPECT_EQ(u32, 0u);
  int64 i64 = 5;
  EXPECT(SimpleAtoi("123456789012", &i64));
  EXPECT_EQ(i64, 123456789012);
}

TEST_CASE("safe_strtod and safe_strtof parse whole floating-point texts") {
  struct Case {
    StringPiece text;
    bool ok;
    double value;
  } cases[] = {
      {" 1.5 ", true, 1.5},
      {"1.5x", false, 1.5},
      {"", false, 0},
      {"   ", false, 0},
      {"x", false, 0},
      {"-2e3", true, -2000},
      {"0x1p4", true, 16},
      {"1e999", true, HUGE_VAL},
      {"inf", true, HUGE_VAL},
      {"-Infinity", true, -HUGE_VAL},
      // Longer than the stack buffer: copied to the heap.
      {"                                        2.25", true, 2.25},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    double d = 99;
    EXPECT_EQ(safe_strtod(c.text, &d), c.ok);
    EXPECT_EQ(d, c.value);
    float f = 99;
    EXPECT_EQ(safe_strtof(c.text, &f), c.ok);
    EXPECT_EQ(f, static_cast<float>(c.value));
  }
  double d = 0;
  EXPECT(safe_strtod("nan", &d));
  EXPECT(isnan(d));
}

TEST_CASE("safe_strtob accepts the truth words in any case, untrimmed") {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {
      {"true", true, true},   {"T", true, true},       {"YES", true, true},
      {"y", true, true},      {"1", true, true},       {"false", true, false},
      {"F", true, false},     {"No", true, false},     {"n", true, false},
      {"0", true, false},     {" yes", false, false},  {"yes ", false, false},
      {"tru", false, false},  {"", false, false},      {"2", false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    // The output keeps its old value on failure; start from the opposite of
    // what a success would store to see that.
    bool value = !c.value;
    EXPECT_EQ(safe_strtob(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : !c.value);
  }
  EXPECT_DEATH(safe_strtob("yes", nullptr),
               "Check failed: value != NULL NULL output boolean given.");
}

TEST_CASE("strto32 and strtou32 clamp to 32 bits through errno") {
  errno = 1234;
  char* end;
  EXPECT_EQ(strto32("42z", &end, 10), 42);
  EXPECT_EQ(*end, 'z');
  EXPECT_EQ(errno, 1234);
  EXPECT_EQ(strto32("2147483648", nullptr, 10), kint32max);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(strto32("-2147483649", nullptr, 10), kint32min);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(strtou32("4294967296", nullptr, 10), 4294967295u);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(strtou32("-1", nullptr, 10), 4294967295u);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(strto64("-9223372036854775808", nullptr, 10), kint64min);
  EXPECT_EQ(strtou64("0x10", nullptr, 0), 16u);
  EXPECT_EQ(atoi32("  -12abc"), -12);
  EXPECT_EQ(atoi32(std::string("77")), 77);
  EXPECT_EQ(atoi64("123456789012"), 123456789012);
}

TEST_CASE("atoi_kmgt scales by binary magnitudes") {
  EXPECT_EQ(atoi_kmgt("4k"), 4096u);
  EXPECT_EQ(atoi_kmgt("4K"), 4096u);
  EXPECT_EQ(atoi_kmgt("2GB"), 2147483648u);
  EXPECT_EQ(atoi_kmgt("3m"), 3u << 20);
  EXPECT_EQ(atoi_kmgt("1T"), uint64{1} << 40);
  EXPECT_EQ(atoi_kmgt("7"), 7u);
  EXPECT_DEATH(atoi_kmgt("5x"),
               "Invalid mnemonic: `X'; should be one of `K', `M', `G', and "
               "`T'.");
}

TEST_CASE("Leading-value parsers read a number at the start or give the default") {
  EXPECT_EQ(ParseLeadingInt32Value("0x1fz", 5), 31);
  EXPECT_EQ(ParseLeadingInt32Value("abc", 5), 5);
  EXPECT_EQ(ParseLeadingInt32Value("99999999999", 5), kint32max);
  EXPECT_EQ(ParseLeadingInt32Value("-99999999999", 5), kint32min);
  EXPECT_EQ(ParseLeadingInt32Value("  010", 5), 8);
  EXPECT_EQ(ParseLeadingDec32Value("010", 5), 10);
  EXPECT_EQ(ParseLeadingDec32Value("", 5), 5);
  EXPECT_EQ(ParseLeadingUInt32Value("-1", 5), 4294967295u);
  EXPECT_EQ(ParseLeadingUInt32Value("4294967296", 5), 4294967295u);
  EXPECT_EQ(ParseLeadingUInt32Value("-4294967296", 5), 4294967295u);
  EXPECT_EQ(ParseLeadingUInt32Value("-4294967295", 5), 1u);
  EXPECT_EQ(ParseLeadingUInt32Value("0x10", 5), 16u);
  EXPECT_EQ(ParseLeadingUDec32Value("0x10", 5), 0u);
  EXPECT_EQ(ParseLeadingInt64Value("-0x10", 5), -16);
  EXPECT_EQ(ParseLeadingDec64Value("12345678901x", 5), 12345678901);
  EXPECT_EQ(ParseLeadingUInt64Value("017", 5), 15u);
  EXPECT_EQ(ParseLeadingUDec64Value("017", 5), 17u);
  EXPECT_EQ(ParseLeadingHex64Value("ffz", 5), 255u);
  EXPECT_EQ(ParseLeadingHex64Value("z", 5), 5u);
  EXPECT_EQ(ParseLeadingDoubleValue(" 2.5kg", 1.0), 2.5);
  EXPECT_EQ(ParseLeadingDoubleValue("kg", 1.0), 1.0);
  EXPECT_EQ(ParseLeadingDoubleValue("1e999", 1.0), 1.0);
}

TEST_CASE("ParseLeadingBoolValue reads the leading word") {
  struct Case {
    const char* text;
    bool deflt;
    bool expected;
  } cases[] = {
      {"  True!", false, true}, {"tru", false, false}, {"tru", true, true},
      {"yes,", false, true},    {"NO", true, false},   {"false", true, false},
      {"0", true, false},       {"n", true, false},    {"N", true, false},
      {"1", false, true},       {"y", false, true},    {"Y", false, true},
      {"t", false, false},      {"f", true, true},     {"", true, true},
      {"falsey", true, true},   {"yes1", false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CAPTURE(c.deflt);
    EXPECT_EQ(ParseLeadingBoolValue(c.text, c.deflt), c.expected);
  }
}

TEST_CASE("ConsumeStrayLeadingZeroes") {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"0012", "12"}, {"000", "0"}, {"0x1", "x1"}, {"0", "0"},
      {"", ""},       {"10", "10"}, {"00", "0"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string s = c.in;
    ConsumeStrayLeadingZeroes(&s);
    EXPECT_EQ(s, c.out);
  }
}

TEST_CASE("StringToFp takes exactly 16 hexadecimal digits") {
  uint64 fp = 7;
  EXPECT(StringToFp("00000000000000ff", &fp));
  EXPECT_EQ(fp, 255u);
  EXPECT(StringToFp("FFFFFFFFFFFFFFFF", &fp));
  EXPECT_EQ(fp, kuint64max);
  fp = 7;
  EXPECT_FALSE(StringToFp("0000000000000ff", &fp));
  EXPECT_FALSE(StringToFp("0x000000000000ff", &fp));
  EXPECT_FALSE(StringToFp("000000000000000g", &fp));
  EXPECT_EQ(fp, 7u);
}

TEST_CASE("HexStringToUint128 reads up to 32 hexadecimal digits") {
  uint128 v(5, 5);
  EXPECT(HexStringToUint128("1", &v));
  EXPECT(v == uint128(0, 1));
  EXPECT(HexStringToUint128("10000000000000000", &v));
  EXPECT(v == uint128(1, 0));
  EXPECT(HexStringToUint128("ffffffffffffffffFFFFFFFFFFFFFFFF", &v));
  EXPECT(v == uint128(kuint64max, kuint64max));
  v = uint128(5, 5);
  EXPECT_FALSE(HexStringToUint128(std::string(33, '1'), &v));
  EXPECT(v == uint128(0, 0));
  EXPECT_FALSE(HexStringToUint128("", &v));
  EXPECT_FALSE(HexStringToUint128("12x", &v));
}

TEST_CASE("HexDigitsPrefix") {
  EXPECT(HexDigitsPrefix("abz", 2));
  EXPECT_FALSE(HexDigitsPrefix("abz", 3));
  EXPECT(HexDigitsPrefix("z", 0));
  EXPECT(HexDigitsPrefix("z", -1));
}

TEST_CASE("Number parsing ignores a locale with a decimal comma") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    double d = 0;
    if (!safe_strtod("1.5", &d) || d != 1.5) _exit(3);
    if (safe_strtod("1,5", &d)) _exit(4);
    float f = 0;
    if (!safe_strtof("2.5", &f) || f != 2.5f) _exit(5);
    if (ParseLeadingDoubleValue("0.25x", 0) != 0.25) _exit(6);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

}  // namespace
