#include "strings/number_format.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <limits>
#include <random>
#include <string>

#include "base/int128.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace {

TEST_CASE("Integer buffer writers write decimal digits and a NUL") {
  struct Case {
    uint64 value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {999, "999"},
      {1000, "1000"},
      {99999, "99999"},
      {100000, "100000"},
      {1234567, "1234567"},
      {12345678, "12345678"},
      {123456789, "123456789"},
      {1000000000, "1000000000"},
      {4294967295u, "4294967295"},
      {4294967296u, "4294967296"},
      {10000000000u, "10000000000"},
      {999999999999u, "999999999999"},
      {1000000000000000000u, "1000000000000000000"},
      {18446744073709551615u, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    char buf[kFastToBufferSize];
    char* end = FastUInt64ToBufferLeft(c.value, buf);
    EXPECT_EQ(std::string(buf), std::string(c.text));
    EXPECT(end == buf + strlen(c.text));
    EXPECT_EQ(*end, '\0');
    if (c.value <= kuint32max) {
      end = FastUInt32ToBufferLeft(static_cast<uint32>(c.value), buf);
      EXPECT_EQ(std::string(buf), std::string(c.text));
      EXPECT(end == buf + strlen(c.text));
    }
  }
}

TEST_CASE("Integer buffer writers agree with the C library on every digit count") {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 20000; ++i) {
    const uint64 v = rng() >> (rng() % 64);
    char expected[32];
    snprintf(expected, sizeof expected, "%llu",
             static_cast<unsigned long long>(v));
    char buf[kFastToBufferSize];
    FastUInt64ToBufferLeft(v, buf);
    REQUIRE_EQ(std::string(buf), std::string(expected));
    const int64 s = static_cast<int64>(v) * (i % 2 == 0 ? 1 : -1);
    snprintf(expected, sizeof expected, "%lld", static_cast<long long>(s));
    FastInt64ToBufferLeft(s, buf);
    REQUIRE_EQ(std::string(buf), std::string(expected));
  }
}

TEST_CASE("Signed writers print the most negative values exactly") {
  char buf[kFastToBufferSize];
  FastInt32ToBufferLeft(kint32min, buf);
  EXPECT_EQ(std::string(buf), "-2147483648");
  FastInt64ToBufferLeft(kint64min, buf);
  EXPECT_EQ(std::string(buf), "-9223372036854775808");
  EXPECT(FastInt32ToBuffer(-5, buf) == buf);
  EXPECT_EQ(std::string(buf), "-5");
  EXPECT(FastIntToBuffer(12, buf) == buf);
  EXPECT(FastInt64ToBuffer(-12, buf) == buf);
  EXPECT_EQ(std::string(buf), "-12");
  EXPECT(FastUInt64ToBuffer(77, buf) == buf);
  EXPECT_EQ(std::string(buf), "77");
}

TEST_CASE("PutTwoDigits writes two digits without a terminator") {
  char buf[3] = {'x', 'x', 'x'};
  PutTwoDigits(7, buf);
  EXPECT_EQ(std::string(buf, 3), "07x");
  PutTwoDigits(99, buf);
  EXPECT_EQ(std::string(buf, 3), "99x");
  EXPECT_DEATH(PutTwoDigits(100, buf), "i < 100");
}

TEST_CASE("SimpleItoa and SimpleItoaWithCommas") {
  EXPECT_EQ(SimpleItoa(int32{-7}), "-7");
  EXPECT_EQ(SimpleItoa(uint32{4294967295u}), "4294967295");
  EXPECT_EQ(SimpleItoa(int64{kint64min}), "-9223372036854775808");
  EXPECT_EQ(SimpleItoa(uint64{kuint64max}), "18446744073709551615");
  EXPECT_EQ(SimpleItoa(-3LL), "-3");
  EXPECT_EQ(SimpleItoa(3ULL), "3");
  EXPECT_EQ(SimpleItoaWithCommas(-1234567), "-1,234,567");
  EXPECT_EQ(SimpleItoaWithCommas(123), "123");
  EXPECT_EQ(SimpleItoaWithCommas(1000), "1,000");
  EXPECT_EQ(SimpleItoaWithCommas(-100), "-100");
  EXPECT_EQ(SimpleItoaWithCommas(0), "0");
  EXPECT_EQ(SimpleItoaWithCommas(123456L), "123,456");
  EXPECT_EQ(SimpleItoaWithCommas(18446744073709551615UL),
            "18,446,744,073,709,551,615");
  EXPECT_EQ(SimpleItoaWithCommas(-9223372036854775807LL - 1),
            "-9,223,372,036,854,775,808");
  EXPECT_EQ(SimpleItoaWithCommas(1234567ULL), "1,234,567");
}

TEST_CASE("Doubles print with 15 digits when those read back, else 17") {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {1.0 / 3, "0.33333333333333331"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
      {0.0, "0"},
      {-0.0, "-0"},
      {100.0, "100"},
      {1e15, "1e+15"},
      {123456789012345.0, "123456789012345"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
      {HUGE_VAL, "inf"},
      {-HUGE_VAL, "-inf"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    char buf[kFastToBufferSize];
    EXPECT(DoubleToBuffer(c.value, buf) == buf);
    EXPECT_EQ(std::string(buf), std::string(c.text));
    EXPECT_EQ(SimpleDtoa(c.value), std::string(c.text));
  }
  EXPECT_EQ(SimpleDtoa(std::nan("")), "nan");
}

TEST_CASE("Floats print with 6 digits when those read back, else 8, else 9") {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {16777216.0f, "16777216"},
      {1.0f / 3, "0.33333334"},
      // 1.0737418e+08 would read back as 107374176.
      {107374184.0f, "107374184"},
      {1e10f, "1e+10"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {0.0f, "0"},
      {HUGE_VALF, "inf"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    char buf[kFastToBufferSize];
    EXPECT(FloatToBuffer(c.value, buf) == buf);
    EXPECT_EQ(std::string(buf), std::string(c.text));
    EXPECT_EQ(SimpleFtoa(c.value), std::string(c.text));
  }
  EXPECT_EQ(SimpleFtoa(std::nanf("")), "nan");
}

// The rule, stated with the C library's own %g and strtod.
std::string ReferenceDouble(double v) {
  char buf[64];
  if (fabs(v) <= 1.7976931348623137e308) {
    snprintf(buf, sizeof buf, "%.15g", v);
    if (strtod(buf, nullptr) == v) return buf;
  }
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string ReferenceFloat(float v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
  if (strtof(buf, nullptr) == v) return buf;
  snprintf(buf, sizeof buf, "%.8g", static_cast<double>(v));
  if (strtof(buf, nullptr) == v) return buf;
  snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

TEST_CASE("Floating-point text matches the C library's %g for random values") {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 50000; ++i) {
    uint64 bits = rng();
    double d;
    memcpy(&d, &bits, sizeof d);
    if (i % 3 == 0) d = static_cast<double>(static_cast<int64>(bits) >> 20) / 1000;
    char buf[kFastToBufferSize];
    DoubleToBuffer(d, buf);
    REQUIRE_EQ(std::string(buf), ReferenceDouble(d));
    float f;
    const uint32 fbits = static_cast<uint32>(bits);
    memcpy(&f, &fbits, sizeof f);
    FloatToBuffer(f, buf);
    REQUIRE_EQ(std::string(buf), ReferenceFloat(f));
    if (!std::isnan(f)) REQUIRE(strtof(buf, nullptr) == f);  // the text reads back
  }
}

TEST_CASE("Number formatting ignores a locale with a decimal comma") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    if (SimpleDtoa(1.5) != "1.5") _exit(3);
    if (SimpleDtoa(1.0 / 3) != "0.33333333333333331") _exit(4);
    if (SimpleFtoa(2.5f) != "2.5") _exit(5);
    if (SimpleFtoa(16777216.0f) != "16777216") _exit(6);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("ItoaKMGT rounds down to binary magnitudes") {
  struct Case {
    int64 value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {2047, "2047"},
      {2048, "2K"},
      {3000, "2K"},
      {-3000000, "-2M"},
      {int64{1} << 41, "2T"},
      {(int64{1} << 41) - 1, "2047G"},
      {int64{3} << 30, "3G"},
      {kint64min, "-8388607T"},
      {kint64max, "8388607T"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(ItoaKMGT(c.value), c.text);
  }
}

TEST_CASE("u64tostr_base36") {
  char buf[14];
  EXPECT_EQ(u64tostr_base36(35, sizeof buf, buf), 1u);
  EXPECT_EQ(std::string(buf), "z");
  EXPECT_EQ(u64tostr_base36(36, sizeof buf, buf), 2u);
  EXPECT_EQ(std::string(buf), "10");
  EXPECT_EQ(u64tostr_base36(0, sizeof buf, buf), 1u);
  EXPECT_EQ(std::string(buf), "0");
  EXPECT_EQ(u64tostr_base36(kuint64max, sizeof buf, buf), 13u);
  EXPECT_EQ(std::string(buf), "3w5e11264sgsf");
  EXPECT_EQ(u64tostr_base36(0, 1, buf), 0u);
  EXPECT_EQ(u64tostr_base36(kuint64max, 13, buf), 0u);
  EXPECT_EQ(u64tostr_base36(36, 3, buf), 2u);
  EXPECT_DEATH(u64tostr_base36(1, 0, buf), "Check failed: buf_size > 0");
  EXPECT_DEATH(u64tostr_base36(1, 4, nullptr), "Check failed: buffer ");
}

TEST_CASE("Fixed-width hexadecimal forms") {
  EXPECT_EQ(FpToString(255), "00000000000000ff");
  EXPECT_EQ(FpToString(kuint64max), "ffffffffffffffff");
  EXPECT_EQ(Uint128ToHexString(uint128(1, 0xabc)),
            "0000000000000001" "0000000000000abc");
  EXPECT_EQ(Uint128ToHexString(uint128(0, 0)), std::string(32, '0'));
}

}  // namespace
