#include "util/hash/crc.h"

#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/int128.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/hash/crc_internal.h"

namespace {

// The definition of the family: one bit at a time from a start value.
uint128 Reference(uint128 v, const uint128& poly, const void* data, size_t n) {
  const uint8* p = static_cast<const uint8*>(data);
  for (size_t i = 0; i != n; ++i) {
    v ^= uint128(static_cast<uint32>(p[i]));
    for (int bit = 0; bit != 8; ++bit) {
      v = (Uint128Low64(v) & 1) != 0 ? (v >> 1) ^ poly : v >> 1;
    }
  }
  return v;
}

std::string RandomBytes(size_t n, uint64 seed) {
  std::mt19937_64 rng(seed);
  std::string s(n, '\0');
  for (size_t i = 0; i != n; ++i) s[i] = static_cast<char>(rng());
  return s;
}

uint128 Value(const CRC* crc, uint128 start, const void* data, size_t n) {
  uint64 lo = Uint128Low64(start), hi = Uint128High64(start);
  crc->Extend(&lo, &hi, data, static_cast<int64>(n));
  return uint128(hi, lo);
}

uint128 Empty(const CRC* crc) {
  uint64 lo, hi;
  crc->Empty(&lo, &hi);
  return uint128(hi, lo);
}

uint128 Mask(int degree) {
  return degree == 128 ? uint128(kuint128max) : (uint128(1) << degree) - 1;
}

// A polynomial of the degree with its top coefficient set, from rng.
uint128 RandomPoly(int degree, std::mt19937_64& rng) {
  const uint128 v(rng(), rng());
  return (v & Mask(degree)) | 1;
}

struct Engine {
  std::string name;
  std::unique_ptr<CRC> crc;
  uint128 poly;
  int degree;
};

// Table engines of many degrees on fixed random polynomials, the default
// polynomial of each class boundary, and CRC-32C on both engines.
std::vector<Engine> Engines(size_t roll_length) {
  std::vector<Engine> engines;
  std::mt19937_64 rng(20240611);
  for (int degree : {8, 9, 15, 16, 23, 31, 32, 33, 40, 57, 63, 64, 65, 80, 96,
                     127, 128}) {
    const uint128 poly = RandomPoly(degree, rng);
    engines.push_back(
        {"degree " + std::to_string(degree),
         std::unique_ptr<CRC>(CRC::New(Uint128Low64(poly), Uint128High64(poly),
                                       degree, roll_length)),
         poly, degree});
  }
  engines.push_back({"CRC-32C table",
                     std::unique_ptr<CRC>(CRCImpl::NewTableEngine(
                         0x82F63B78, 0, 32, roll_length)),
                     0x82F63B78, 32});
  engines.push_back({"CRC-32C hardware when present",
                     std::unique_ptr<CRC>(
                         CRC::New(0x82F63B78, 0, 32, roll_length)),
                     0x82F63B78, 32});
  return engines;
}

TEST_CASE("the published check values of CRC-32 and CRC-32C") {
  const char digits[] = "123456789";
  CRC* crc32 = CRC::Standard(CRC::CRC32_04C11DB7, 0);
  EXPECT(Value(crc32, 0xFFFFFFFFu, digits, 9) == uint128(0xCBF43926u ^ 0xFFFFFFFFu));

  std::unique_ptr<CRC> table(CRCImpl::NewTableEngine(0x82F63B78, 0, 32, 0));
  std::unique_ptr<CRC> hardware(CRC::New(0x82F63B78, 0, 32, 0));
  for (CRC* crc : {table.get(), hardware.get(),
                         CRC::Standard(CRC::CRC32_1EDC6F41, 0)}) {
    EXPECT(Value(crc, 0xFFFFFFFFu, digits, 9) ==
           uint128(0xE3069283u ^ 0xFFFFFFFFu));
  }
}

TEST_CASE("the default 64-bit CRC of nothing and of the digits") {
  const CRC* crc = CRC::Default(64, 0);
  EXPECT(Empty(crc) == uint128(uint64{0xAB0547580DAAC74E}));
  uint64 lo, hi = 12345;
  crc->Empty(&lo, &hi);
  EXPECT_EQ(hi, 0u);
  EXPECT(Value(crc, Empty(crc), "123456789", 9) ==
         uint128(uint64{0x5A5471E180E83B7F}));
}

TEST_CASE("the hardware engine is chosen for CRC-32C exactly when SSE4.2 is there") {
  const bool sse42 = __builtin_cpu_supports("sse4.2");
  EXPECT_EQ(CanAccelerateCRC(0x82F63B78, 0, 32), sse42);
  EXPECT_FALSE(CanAccelerateCRC(0xEDB88320, 0, 32));
  EXPECT_FALSE(CanAccelerateCRC(0x82F63B78, 1, 32));
  EXPECT_FALSE(CanAccelerateCRC(0x82F63B78, 0, 33));
  std::unique_ptr<CRC> crc(CRC::New(0x82F63B78, 0, 32, 0));
  EXPECT_EQ(dynamic_cast<CRC32Accelerated*>(crc.get()) != nullptr, sse42);
  std::unique_ptr<CRC> table(CRCImpl::NewTableEngine(0x82F63B78, 0, 32, 0));
  EXPECT(dynamic_cast<CRC32Accelerated*>(table.get()) == nullptr);
}

TEST_CASE("every engine gives the bit-at-a-time value, at every length and alignment") {
  const std::string data = RandomBytes(1100, 1);
  for (const Engine& e : Engines(0)) {
    CAPTURE(e.name);
    EXPECT(Empty(e.crc.get()) == e.poly);
    std::mt19937_64 rng(e.degree);
    for (size_t len = 0; len <= 1030; len += (len < 300 ? 1 : 37)) {
      const size_t offset = len % 8;
      const uint128 start = uint128(rng(), rng()) & Mask(e.degree);
      CAPTURE(len);
      const uint128 got = Value(e.crc.get(), start, data.data() + offset, len);
      if (got != Reference(start, e.poly, data.data() + offset, len)) {
        FAIL_CHECK("wrong value");
      }
    }
  }
}

TEST_CASE("the standard polynomials are the reflections of their usual forms") {
  struct Row {
    CRC::CRCName name;
    uint64 normal;
    int degree;
  } rows[] = {
      {CRC::CRC8_07, 0x07, 8},
      {CRC::CRC8_8D, 0x8D, 8},
      {CRC::CRC8_31, 0x31, 8},
      {CRC::CRC8_D5, 0xD5, 8},
      {CRC::CRC8_1D, 0x1D, 8},
      {CRC::CRC10_233, 0x233, 10},
      {CRC::CRC11_385, 0x385, 11},
      {CRC::CRC12_80F, 0x80F, 12},
      {CRC::CRC15_4599, 0x4599, 15},
      {CRC::CRC16_1021, 0x1021, 16},
      {CRC::CRC16_3D65, 0x3D65, 16},
      {CRC::CRC16_8005, 0x8005, 16},
      {CRC::CRC24_864CFB, 0x864CFB, 24},
      {CRC::CRC30_2030B9C7, 0x2030B9C7, 30},
      {CRC::CRC32_04C11DB7, 0x04C11DB7, 32},
      {CRC::CRC32_1EDC6F41, 0x1EDC6F41, 32},
      {CRC::CRC32_741B8CD7, 0x741B8CD7, 32},
      {CRC::CRC64_1B, 0x1B, 64},
      {CRC::CRC64_42F0E1EBA9EA3693, 0x42F0E1EBA9EA3693, 64},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    uint64 reflected = 0;
    for (int i = 0; i != row.degree; ++i) {
      if ((row.normal >> i) & 1) reflected |= uint64{1} << (row.degree - 1 - i);
    }
    const CRC* crc = CRC::Standard(row.name, 0);
    EXPECT(Empty(crc) == uint128(uint64{reflected}));
    const std::string data = RandomBytes(100, row.name);
    EXPECT(Value(crc, 0, data.data(), data.size()) ==
           Reference(0, reflected, data.data(), data.size()));
  }
}

TEST_CASE("CRC-32 with its conditioning equals zlib's crc32") {
  const CRC* crc = CRC::Standard(CRC::CRC32_04C11DB7, 0);
  for (size_t len : {0, 1, 3, 15, 16, 17, 64, 255, 256, 257, 1000, 65536,
                     100003}) {
    CAPTURE(len);
    const std::string data = RandomBytes(len, len);
    const uint32 ours = static_cast<uint32>(
        Uint128Low64(Value(crc, 0xFFFFFFFFu, data.data(), len)) ^ 0xFFFFFFFFu);
    const uint32 theirs = static_cast<uint32>(crc32(
        0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(len)));
    EXPECT_EQ(ours, theirs);
  }
}

TEST_CASE("Extend in two calls equals one call at every split") {
  const std::string data = RandomBytes(600, 2);
  for (const Engine& e : Engines(0)) {
    CAPTURE(e.name);
    const uint128 start = Empty(e.crc.get());
    const uint128 whole = Value(e.crc.get(), start, data.data(), data.size());
    for (size_t split = 0; split <= data.size(); ++split) {
      const uint128 a = Value(e.crc.get(), start, data.data(), split);
      if (Value(e.crc.get(), a, data.data() + split, data.size() - split) !=
          whole) {
        FAIL_CHECK("split " << split);
      }
    }
  }
}

TEST_CASE("CRC-32C engines agree across the hardware engine's block sizes") {
  // The hardware engine changes method at 8192 (alignment), 131072 (three
  // long streams), 16320, 4080 and 1008 (three streams of 5440, 1360 and
  // 336 bytes) and 16 bytes.
  const std::string data = RandomBytes(300000, 3);
  std::unique_ptr<CRC> table(CRCImpl::NewTableEngine(0x82F63B78, 0, 32, 0));
  std::unique_ptr<CRC> hardware(CRC::New(0x82F63B78, 0, 32, 0));
  const size_t points[] = {15, 16, 17, 255, 256, 257, 1007, 1008, 1009,
                           4079, 4080, 4081, 8191, 8192, 8193, 16319, 16320,
                           16321, 131071, 131072, 131073, 131072 + 16320 + 7,
                           3 * 131072 / 2, 299993};
  for (size_t offset : {0, 3}) {
    for (size_t len : points) {
      CAPTURE(offset);
      CAPTURE(len);
      const char* p = data.data() + offset;
      const uint128 whole = Value(table.get(), 0x12345678u, p, len);
      EXPECT(Value(hardware.get(), 0x12345678u, p, len) == whole);
      for (size_t split : points) {
        if (split > len) continue;
        for (const CRC* crc : {table.get(), hardware.get()}) {
          const uint128 a = Value(crc, 0x12345678u, p, split);
          if (Value(crc, a, p + split, len - split) != whole) {
            FAIL_CHECK("split " << split);
          }
        }
      }
    }
  }
}

TEST_CASE("ExtendByZeroes equals Extend over that many zero bytes") {
  const std::string zeros(100000, '\0');
  for (const Engine& e : Engines(0)) {
    CAPTURE(e.name);
    std::mt19937_64 rng(e.degree * 7);
    for (int64 n : {0, 1, 255, 256, 257, 4096, 4097, 65535, 65536, 100000}) {
      CAPTURE(n);
      const uint128 start = uint128(rng(), rng()) & Mask(e.degree);
      uint64 lo = Uint128Low64(start), hi = Uint128High64(start);
      e.crc->ExtendByZeroes(&lo, &hi, n);
      EXPECT(uint128(hi, lo) == Value(e.crc.get(), start, zeros.data(), n));
    }
  }
}

// v * x^(8 n) mod poly by square-and-multiply, through the bit-serial
// product alone.
uint128 TimesZeroBytes(uint128 v, uint64 n, const uint128& poly, int degree) {
  uint128 power = uint128(1) << (degree - 1);  // 1
  uint128 base = uint128(1) << (degree - 2);   // x
  for (int i = 0; i != 3; ++i) PolyMultiply(&base, base, poly, degree);  // x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) PolyMultiply(&power, base, poly, degree);
    PolyMultiply(&base, base, poly, degree);
  }
  PolyMultiply(&v, power, poly, degree);
  return v;
}

TEST_CASE("ExtendByZeroes over runs beyond 2^32 bytes") {
  std::unique_ptr<CRC> crc8(CRC::New(0xAF, 0, 8, 0));
  const std::string data = RandomBytes(64, 4);
  // The bit-serial product agrees with Extend on short runs.
  for (const Engine& e : Engines(0)) {
    CAPTURE(e.name);
    const uint128 start = Value(e.crc.get(), 0, data.data(), data.size());
    const std::string zeros(300, '\0');
    EXPECT(TimesZeroBytes(start, 300, e.poly, e.degree) ==
           Value(e.crc.get(), start, zeros.data(), 300));
    for (uint64 n : {(uint64{1} << 32) + 12345, uint64{0x123456789ABCDEF},
                     uint64{0x7FFFFFFFFFFFFFFF}}) {
      CAPTURE(n);
      uint64 lo = Uint128Low64(start), hi = Uint128High64(start);
      e.crc->ExtendByZeroes(&lo, &hi, static_cast<int64>(n));
      EXPECT(uint128(hi, lo) == TimesZeroBytes(start, n, e.poly, e.degree));
    }
  }
}

TEST_CASE("Roll gives the CRC of each window") {
  const std::string data = RandomBytes(400, 5);
  for (size_t window : {1, 4, 16, 100}) {
    for (const Engine& e : Engines(window)) {
      CAPTURE(window);
      CAPTURE(e.name);
      const uint128 empty = Empty(e.crc.get());
      uint128 v = Value(e.crc.get(), empty, data.data(), window);
      uint64 lo = Uint128Low64(v), hi = Uint128High64(v);
      for (size_t start = 1; start + window <= data.size(); ++start) {
        e.crc->Roll(&lo, &hi, static_cast<uint8>(data[start - 1]),
                    static_cast<uint8>(data[start + window - 1]));
        if (uint128(hi, lo) !=
            Value(e.crc.get(), empty, data.data() + start, window)) {
          FAIL_CHECK("window at " << start);
          break;
        }
      }
    }
  }
}

TEST_CASE("Scramble is undone by Unscramble") {
  {
    uint64 lo = 0;
    CRC::Default(32, 0)->Scramble(&lo, nullptr);
    EXPECT_EQ(lo, 0x720D973Bu);
  }
  // Every value of degrees 8 and 16.
  for (int degree : {8, 16}) {
    const CRC* crc = CRC::Default(degree, 0);
    for (uint64 v = 0; v >> degree == 0; ++v) {
      uint64 lo = v;
      crc->Scramble(&lo, nullptr);
      if (lo >> degree != 0) FAIL_CHECK("scrambled " << v << " out of range");
      crc->Unscramble(&lo, nullptr);
      if (lo != v) FAIL_CHECK("degree " << degree << " value " << v);
    }
  }
  std::mt19937_64 rng(6);
  for (int degree : {9, 31, 32, 33, 63, 64, 65, 100, 127, 128}) {
    CAPTURE(degree);
    const CRC* crc = CRC::Default(degree, 0);
    for (int i = 0; i != 1000; ++i) {
      const uint128 v = uint128(rng(), rng()) & Mask(degree);
      uint64 lo = Uint128Low64(v), hi = Uint128High64(v);
      crc->Scramble(&lo, &hi);
      EXPECT((uint128(hi, lo) & ~Mask(degree)) == uint128(0));
      crc->Unscramble(&lo, &hi);
      EXPECT(uint128(hi, lo) == v);
    }
  }
}

TEST_CASE("Default shares one engine per degree and window length") {
  EXPECT_EQ(CRC::Default(32, 0), CRC::Default(32, 0));
  EXPECT_NE(CRC::Default(32, 0), CRC::Default(32, 4));
  EXPECT_NE(CRC::Default(32, 0), CRC::Default(33, 0));
  EXPECT_EQ(CRC::Standard(CRC::CRC16_8005, 3), CRC::Standard(CRC::CRC16_8005, 3));
  EXPECT_NE(static_cast<CRC*>(CRC::Standard(CRC::CRC64_1B, 0)),
            CRC::Default(64, 0));
  EXPECT(Empty(CRC::Default(8, 0)) == uint128(uint64{0xAF}));
  EXPECT(Empty(CRC::Default(128, 0)) ==
         uint128(0xECA61DCA77452C88ull, 0x21FE865C87BC0E61ull));

  // Threads asking at once for a new pair all get the one engine.
  std::vector<CRC*> got(8);
  std::vector<std::thread> threads;
  for (int i = 0; i != 8; ++i) {
    threads.emplace_back([&got, i] { got[i] = CRC::Default(77, 1234); });
  }
  for (std::thread& t : threads) t.join();
  for (CRC* crc : got) EXPECT_EQ(crc, got[0]);
}

TEST_CASE("bad degrees, polynomials and names end the process") {
  EXPECT_DEATH(CRC::Default(7, 0), "Check failed: 8 <= degree && degree <= 128 ");
  EXPECT_DEATH(CRC::Default(129, 0),
               "Check failed: 8 <= degree && degree <= 128 ");
  EXPECT_DEATH(CRC::New(1, 0, 129, 0),
               "Check failed: 8 <= degree && degree <= 128 ");
  EXPECT_DEATH(CRC::New(0, 0, 32, 0), "Check failed: lo != 0 || hi != 0 ");
  EXPECT_DEATH(CRC::Standard(static_cast<CRC::CRCName>(19), 0),
               "Check failed: i != ARRAYSIZE(standard_poly_list) CRC "
               "implementation doesn't know CRC called 19");
  EXPECT_DEATH(delete CRC::Default(32, 0), "Check failed: !this->is_default_ ");
}

}  // namespace
