#include "util/coding/varint.h"

#include <random>
#include <string>
#include <vector>

#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using ::testing::Bytes;

std::string Encode64(uint64 v) {
  char buf[Varint::kMax64];
  return std::string(buf, Varint::Encode64(buf, v) - buf);
}

std::string Encode32(uint32 v) {
  char buf[Varint::kMax32];
  return std::string(buf, Varint::Encode32(buf, v) - buf);
}

// Every bit width, its edges and seeded values in between.
std::vector<uint64> SampleValues() {
  std::vector<uint64> v = {0, ~uint64{0}};
  for (int i = 0; i < 64; ++i) {
    v.push_back(uint64{1} << i);
    v.push_back((uint64{1} << i) - 1);
  }
  std::mt19937_64 rng(7);
  for (int i = 0; i < 1000; ++i) v.push_back(rng() >> (rng() % 64));
  return v;
}

TEST_CASE("varints encode low group first with the continuation bit") {
  struct Case {
    uint64 value;
    std::string bytes;
  } cases[] = {
      {0, Bytes({0x00})},
      {1, Bytes({0x01})},
      {127, Bytes({0x7F})},
      {128, Bytes({0x80, 0x01})},
      {300, Bytes({0xAC, 0x02})},
      {(1 << 14) - 1, Bytes({0xFF, 0x7F})},
      {1 << 14, Bytes({0x80, 0x80, 0x01})},
      {(1 << 28) - 1, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
      {1 << 28, Bytes({0x80, 0x80, 0x80, 0x80, 0x01})},
      {0xFFFFFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
      {(uint64{1} << 35) - 1, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
      {uint64{1} << 35, Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
      {uint64{1} << 63,
       Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
      {~uint64{0},
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(Encode64(c.value), c.bytes);
    EXPECT_EQ(Varint::Length64(c.value), static_cast<int>(c.bytes.size()));
    if (c.value <= 0xFFFFFFFF) {
      const uint32 v32 = static_cast<uint32>(c.value);
      EXPECT_EQ(Encode32(v32), c.bytes);
      char buf[Varint::kMax32];
      EXPECT_EQ(std::string(buf, Varint::Encode32Inline(buf, v32) - buf),
                c.bytes);
    }
    std::string appended = "x";
    Varint::Append64(&appended, c.value);
    EXPECT_EQ(appended, "x" + c.bytes);
  }
}

TEST_CASE("varint lengths follow the bit width") {
  const uint8* t = Varint::kLengthBytesRequired;
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[7], 1);
  EXPECT_EQ(t[8], 2);
  EXPECT_EQ(t[14], 2);
  EXPECT_EQ(t[15], 3);
  EXPECT_EQ(t[56], 8);
  EXPECT_EQ(t[57], 9);
  EXPECT_EQ(t[63], 9);
  EXPECT_EQ(t[64], 10);
  for (uint64 v : SampleValues()) {
    CAPTURE(v);
    const int len = static_cast<int>(Encode64(v).size());
    REQUIRE_EQ(Varint::Length64(v), len);
    if (v <= 0xFFFFFFFF) {
      const uint32 v32 = static_cast<uint32>(v);
      REQUIRE_EQ(Varint::Length32(v32), len);
      REQUIRE_EQ(Varint::Length32NonInline(v32), len);
      REQUIRE_EQ(Varint::FastLength32(v32), len);
    }
  }
}

TEST_CASE("varints round-trip through every parser") {
  for (uint64 v : SampleValues()) {
    CAPTURE(v);
    const std::string e = Encode64(v);
    const char* end = e.data() + e.size();
    uint64 out64 = 0;
    REQUIRE_EQ(Varint::Parse64(e.data(), &out64), end);
    REQUIRE_EQ(out64, v);
    out64 = 0;
    REQUIRE_EQ(Varint::Parse64WithLimit(e.data(), end, &out64), end);
    REQUIRE_EQ(out64, v);
    out64 = 0;
    REQUIRE_EQ(Varint::Parse64BackwardSlow(end, e.data(), &out64), e.data());
    REQUIRE_EQ(out64, v);
    // Every truncation fails against its limit.
    for (size_t cut = 0; cut < e.size(); ++cut) {
      REQUIRE(Varint::Parse64WithLimit(e.data(), e.data() + cut, &out64) ==
              nullptr);
    }
    if (v <= 0xFFFFFFFF) {
      uint32 out32 = 0;
      REQUIRE_EQ(Varint::Parse32(e.data(), &out32), end);
      REQUIRE_EQ(out32, v);
      out32 = 0;
      REQUIRE_EQ(Varint::Parse32WithLimit(e.data(), end, &out32), end);
      REQUIRE_EQ(out32, v);
      out32 = 0;
      REQUIRE_EQ(Varint::Parse32BackwardSlow(end, e.data(), &out32), e.data());
      REQUIRE_EQ(out32, v);
      for (size_t cut = 0; cut < e.size(); ++cut) {
        REQUIRE(Varint::Parse32WithLimit(e.data(), e.data() + cut, &out32) ==
                nullptr);
      }
    }
  }
}

TEST_CASE("varint parsers reject an overlong last byte and accept redundant forms") {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok32;
    uint32 value32;
    bool ok64;
    uint64 value64;
    size_t consumed;  // when accepted
  } cases[] = {
      {"80 00 is a redundant 0", Bytes({0x80, 0x00}), true, 0, true, 0, 2},
      {"FF FF FF FF 0F is 2^32 - 1", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
       true, 0xFFFFFFFF, true, 0xFFFFFFFF, 5},
      {"a 5th byte of 0x10 is too big for 32 bits",
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x10}), false, 0, true,
       uint64{0x10FFFFFFF}, 5},
      {"a 5th byte with its continuation bit",
       Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), false, 0, true, 0, 6},
      {"nine FF then 01 is 2^64 - 1",
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       false, 0, true, ~uint64{0}, 10},
      {"nine FF then 02 is too big for 64 bits",
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
       false, 0, false, 0, 0},
      {"a 10th byte with its continuation bit",
       Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81,
              0x00}),
       false, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    // Padding lets the unbounded parsers read ahead as they may.
    const std::string padded = c.bytes + std::string(16, '\x7F');
    uint32 v32 = 0;
    const char* r32 = Varint::Parse32(padded.data(), &v32);
    const char* l32 = Varint::Parse32WithLimit(
        c.bytes.data(), c.bytes.data() + c.bytes.size(), &v32);
    const char* lp32 = Varint::Parse32WithLimit(
        padded.data(), padded.data() + padded.size(), &v32);
    EXPECT_EQ(r32 != nullptr, c.ok32);
    EXPECT_EQ(l32 != nullptr, c.ok32);
    EXPECT_EQ(lp32 != nullptr, c.ok32);
    if (c.ok32) {
      EXPECT_EQ(r32, padded.data() + c.consumed);
      EXPECT_EQ(l32, c.bytes.data() + c.consumed);
      EXPECT_EQ(v32, c.value32);
    }
    uint64 v64 = 0;
    const char* r64 = Varint::Parse64(padded.data(), &v64);
    const char* l64 = Varint::Parse64WithLimit(
        c.bytes.data(), c.bytes.data() + c.bytes.size(), &v64);
    const char* lp64 = Varint::Parse64WithLimit(
        padded.data(), padded.data() + padded.size(), &v64);
    EXPECT_EQ(r64 != nullptr, c.ok64);
    EXPECT_EQ(l64 != nullptr, c.ok64);
    EXPECT_EQ(lp64 != nullptr, c.ok64);
    if (c.ok64) {
      EXPECT_EQ(r64, padded.data() + c.consumed);
      EXPECT_EQ(l64, c.bytes.data() + c.consumed);
      EXPECT_EQ(v64, c.value64);
    }
  }
}

TEST_CASE("Parse32WithLimit needs the whole varint before the limit") {
  const std::string b = Bytes({0x80, 0x80});
  uint32 v;
  EXPECT(Varint::Parse32WithLimit(b.data(), b.data() + 2, &v) == nullptr);
  EXPECT(Varint::Parse32WithLimit(b.data(), b.data(), &v) == nullptr);
  uint64 v64;
  EXPECT(Varint::Parse64WithLimit(b.data(), b.data() + 2, &v64) == nullptr);
  EXPECT(Varint::Parse64WithLimit(b.data(), b.data(), &v64) == nullptr);
  const std::string one = Bytes({0x05});
  EXPECT_EQ(Varint::Parse32WithLimit(one.data(), one.data() + 1, &v),
            one.data() + 1);
  EXPECT_EQ(v, 5u);
}

TEST_CASE("backward skips find the start of the varint that ends at p") {
  struct Case {
    const char* name;
    std::string bytes;  // p is at the end, base at the start
    int start32;        // offset of the result, -1 for null
    int start64;
  } cases[] = {
      {"a single 01 at base", Bytes({0x01}), 0, 0},
      {"a byte with the continuation bit cannot end one", Bytes({0x80}), -1,
       -1},
      {"p at base", "", -1, -1},
      {"the previous varint ends the walk", Bytes({0x05, 0x81, 0x01}), 1, 1},
      {"four continuation bytes", Bytes({0x80, 0x80, 0x80, 0x80, 0x01}), 0, 0},
      {"four continuation bytes after another varint",
       Bytes({0x05, 0x80, 0x80, 0x80, 0x80, 0x01}), 1, 1},
      {"five continuation bytes", Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
       -1, 0},
      {"nine continuation bytes",
       Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), -1,
       0},
      {"ten continuation bytes",
       Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
              0x01}),
       -1, -1},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    const char* base = c.bytes.data();
    const char* p = base + c.bytes.size();
    const char* s32 = Varint::Skip32BackwardSlow(p, base);
    const char* s64 = Varint::Skip64BackwardSlow(p, base);
    EXPECT_EQ(s32 == nullptr ? -1 : static_cast<int>(s32 - base), c.start32);
    EXPECT_EQ(s64 == nullptr ? -1 : static_cast<int>(s64 - base), c.start64);
  }
  // A sequence of varints read back to front.
  std::string seq;
  const uint64 values[] = {3, 300, 0, uint64{1} << 40, 127};
  for (uint64 v : values) Varint::Append64(&seq, v);
  const char* p = seq.data() + seq.size();
  for (int i = 4; i >= 0; --i) {
    CAPTURE(i);
    uint64 v;
    p = Varint::Parse64BackwardSlow(p, seq.data(), &v);
    REQUIRE(p != nullptr);
    EXPECT_EQ(v, values[i]);
  }
  EXPECT_EQ(p, seq.data());
}

TEST_CASE("two 32-bit values share one varint, nibble by nibble") {
  std::string s;
  Varint::EncodeTwo32Values(&s, 0x12, 0x34);
  EXPECT_EQ(s, Bytes({0xC2, 0x62}));
  uint32 a = 0, b = 0;
  EXPECT_EQ(Varint::DecodeTwo32ValuesSlow(s.data(), &a, &b), s.data() + 2);
  EXPECT_EQ(a, 0x12u);
  EXPECT_EQ(b, 0x34u);

  s.clear();
  Varint::EncodeTwo32Values(&s, 0, 0);
  EXPECT_EQ(s, Bytes({0x00}));

  std::mt19937 rng(2);
  for (int i = 0; i < 500; ++i) {
    const uint32 x = rng() >> (rng() % 32), y = rng() >> (rng() % 32);
    s.clear();
    Varint::EncodeTwo32Values(&s, x, y);
    if (static_cast<uint8>(s[0]) < 128) continue;  // single byte: no slow path
    CAPTURE(x);
    CAPTURE(y);
    REQUIRE_EQ(Varint::DecodeTwo32ValuesSlow(s.data(), &a, &b),
               s.data() + s.size());
    REQUIRE_EQ(a, x);
    REQUIRE_EQ(b, y);
  }

  const std::string bad =
      Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  a = b = 7;
  EXPECT(Varint::DecodeTwo32ValuesSlow(bad.data(), &a, &b) == nullptr);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

TEST_CASE("Append writes one byte in place or the whole encoding") {
  std::string s;
  s.reserve(4);
  Varint::Append32(&s, 5);
  Varint::Append32(&s, 300);
  Varint::Append64(&s, 6);
  Varint::Append64(&s, uint64{1} << 40);
  std::string full;  // no spare capacity: the slow path for small values too
  full.shrink_to_fit();
  Varint::Append32(&full, 5);
  EXPECT_EQ(s, Bytes({0x05, 0xAC, 0x02, 0x06, 0x80, 0x80, 0x80, 0x80, 0x80,
                      0x20}));
  EXPECT_EQ(full, Bytes({0x05}));
}

}  // namespace
