#include "strings/ordered_keys.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

TEST_CASE("the 128-bit key is the high then the low half, each big-endian") {
  EXPECT_EQ(Uint128ToKey(uint128(1, 2)),
            std::string("\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\2", 16));
  EXPECT_EQ(Uint128ToKey(uint128(0x0102030405060708ull, 0x090A0B0C0D0E0F10ull)),
            std::string("\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17\20", 16));
  EXPECT_EQ(Uint128ToKey(uint128(kuint128max)), std::string(16, '\xFF'));

  std::string key = "some longer previous content";
  KeyFromUint128(uint128(0), &key);
  EXPECT_EQ(key, std::string(16, '\0'));
}

TEST_CASE("128-bit keys compare byte by byte as the numbers do") {
  std::mt19937_64 rng(142);
  std::vector<uint128> values = {uint128(0), uint128(1), uint128(0xFF),
                                 uint128(0x100), uint128(1, 0),
                                 uint128(0x80, 0), uint128(kuint128max)};
  for (int i = 0; i < 200; ++i) {
    values.push_back(uint128(rng() >> (rng() % 64), rng() >> (rng() % 64)));
  }
  for (const uint128& a : values) {
    for (const uint128& b : values) {
      // std::string compares its bytes as unsigned chars.
      const int c = Uint128ToKey(a).compare(Uint128ToKey(b));
      REQUIRE_EQ(c < 0, a < b);
      REQUIRE_EQ(c == 0, a == b);
    }
  }
}

using ::testing::Bytes;

TEST_CASE("Integer keys and ordered strings have their exact bytes") {
  EXPECT_EQ(Uint32ToKey(1), Bytes({0, 0, 0, 1}));
  EXPECT_EQ(Uint32ToKey(4294967295u), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Uint64ToKey(0x0102030405060708ull), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  std::string key = "previous";
  KeyFromInt32(-1, &key);
  EXPECT_EQ(key, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  std::string one;
  KeyFromInt32(1, &one);
  EXPECT_GT(key, one);  // the plain signed key puts negatives last
  KeyFromInt64(-2, &key);
  EXPECT_EQ(key, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
  EXPECT_EQ(Int32ToOrderedString(-1), Bytes({0x7F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Int32ToOrderedString(0), Bytes({0x80, 0, 0, 0}));
  EXPECT_LT(Int32ToOrderedString(-1), Int32ToOrderedString(0));
  EXPECT_EQ(Int32ToOrderedString(kint32min), Bytes({0, 0, 0, 0}));
  EXPECT_EQ(Int32ToOrderedString(kint32max), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Int64ToOrderedString(0), Bytes({0x80, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Int32ToReverseOrderedString(0), Bytes({0x7F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Int32ToReverseOrderedString(1), Bytes({0x7F, 0xFF, 0xFF, 0xFE}));
}

TEST_CASE("Integer keys decode back and keep their orders") {
  const int64 values[] = {kint64min, kint32min - int64{1}, kint32min, -300, -1, 0, 1,
                          255, 256, kint32max, kint32max + int64{1}, kint64max};
  for (int64 a : values) {
    CAPTURE(a);
    EXPECT_EQ(OrderedStringToInt64(Int64ToOrderedString(a)), a);
    EXPECT_EQ(ReverseOrderedStringToInt64(Int64ToReverseOrderedString(a)), a);
    EXPECT_EQ(KeyToUint64(Uint64ToKey(static_cast<uint64>(a))), static_cast<uint64>(a));
    std::string key;
    KeyFromInt64(a, &key);
    EXPECT_EQ(KeyToInt64(key), a);
    const int32 a32 = static_cast<int32>(a);
    EXPECT_EQ(OrderedStringToInt32(Int32ToOrderedString(a32)), a32);
    EXPECT_EQ(ReverseOrderedStringToInt32(Int32ToReverseOrderedString(a32)), a32);
    KeyFromInt32(a32, &key);
    EXPECT_EQ(KeyToInt32(key), a32);
    EXPECT_EQ(KeyToUint32(Uint32ToKey(static_cast<uint32>(a))), static_cast<uint32>(a));
    for (int64 b : values) {
      EXPECT_EQ(Int64ToOrderedString(a) < Int64ToOrderedString(b), a < b);
      EXPECT_EQ(Int64ToReverseOrderedString(a) < Int64ToReverseOrderedString(b), a > b);
      EXPECT_EQ(Uint64ToKey(static_cast<uint64>(a)) < Uint64ToKey(static_cast<uint64>(b)),
                static_cast<uint64>(a) < static_cast<uint64>(b));
    }
  }
}

TEST_CASE("Double and float keys order every non-NaN value") {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(DoubleToKey(1.0), Bytes({0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(DoubleToKey(-1.0), Bytes({0x40, 0x10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(DoubleToKey(inf), Bytes({0xFF, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(DoubleToKey(-inf), Bytes({0x00, 0x10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(DoubleToKey(-0.0), DoubleToKey(0.0));
  EXPECT_EQ(DoubleToKey(0.0), Bytes({0x80, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(std::signbit(KeyToDouble(DoubleToKey(-0.0))));

  const double ordered[] = {-inf, -1e300, -1.0, -1e-300, 0.0, 5e-324, 1.0, 1e300, inf};
  for (size_t i = 0; i < std::size(ordered); ++i) {
    CAPTURE(ordered[i]);
    EXPECT_EQ(KeyToDouble(DoubleToKey(ordered[i])), ordered[i]);
    const float f = static_cast<float>(ordered[i]);
    EXPECT_EQ(KeyToFloat(FloatToKey(f)), f);
    if (i > 0) {
      EXPECT_LT(DoubleToKey(ordered[i - 1]), DoubleToKey(ordered[i]));
      EXPECT_LE(FloatToKey(static_cast<float>(ordered[i - 1])), FloatToKey(f));
    }
  }
  std::string key;
  KeyFromFloat(-1.0f, &key);
  EXPECT_EQ(key, Bytes({0x40, 0x80, 0, 0}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_GT(DoubleToKey(nan), DoubleToKey(inf));
  EXPECT_LT(DoubleToKey(-nan), DoubleToKey(-inf));
}

TEST_CASE("Decoders need the encoding's exact length") {
  EXPECT_DEATH(KeyToUint32("abc"), "Check failed: key.size() == sizeof(value) ");
  EXPECT_DEATH(KeyToInt64("abc"), "Check failed: key.size() == sizeof(i64) ");
  EXPECT_DEATH(KeyToInt32("abc"), "Check failed: key.size() == sizeof(i32) ");
  EXPECT_DEATH(OrderedStringToInt32("abc"), "Check failed: key.size() == sizeof(ui32) ");
  EXPECT_DEATH(ReverseOrderedStringToInt64("abc"), "Check failed: key.size() == sizeof(ui64) ");
  EXPECT_DEATH(KeyToDouble("abc"), "Check failed: key.size() == sizeof(value) ");
}

TEST_CASE("DictionaryParse appends key:value items") {
  using Items = std::vector<std::pair<std::string, std::string>>;
  struct {
    const char* text;
    bool ok;
    Items want;
  } cases[] = {
      {"a:1,b:2", true, {{"a", "1"}, {"b", "2"}}},
      {"a:1,,b:2", true, {{"a", "1"}, {"b", "2"}}},
      {"", true, {}},
      {"a:1,b", false, {{"a", "1"}}},
      {"a:b:c", false, {}},
      {" a : 1", true, {{" a ", " 1"}}},
      {"a:", true, {{"a", ""}}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    Items items = {{"kept", "x"}};
    EXPECT_EQ(DictionaryParse(c.text, &items), c.ok);
    Items want = {{"kept", "x"}};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT(items == want);
  }
}

}  // namespace
