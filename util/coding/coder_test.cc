#include "util/coding/coder.h"

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

std::string Written(const Encoder& e) {
  return std::string(reinterpret_cast<const char*>(e.base()), e.length());
}

TEST_CASE("a default Encoder grows to exactly the first request, then doubles") {
  Encoder e;
  EXPECT(e.ensure_allowed());
  EXPECT_EQ(e.length(), 0u);
  EXPECT_EQ(e.avail(), 0u);
  e.Ensure(10);
  EXPECT_EQ(e.avail(), 10u);
  for (int i = 0; i < 10; ++i) e.put8(static_cast<unsigned char>(i));
  EXPECT_EQ(e.avail(), 0u);
  e.Ensure(1);
  EXPECT_EQ(e.length() + e.avail(), 20u);
  EXPECT_EQ(Written(e), std::string("\0\1\2\3\4\5\6\7\10\11", 10));

  // A request beyond double the length is met exactly.
  e.Ensure(100);
  EXPECT_EQ(e.length() + e.avail(), 110u);
  // Room that is already there costs nothing.
  const unsigned char* before = e.base();
  e.Ensure(50);
  EXPECT_EQ(e.base(), before);
}

TEST_CASE("Encoder writes fixed-width values little-endian, then bytes and varints") {
  Encoder e;
  e.Ensure(64);
  e.put8(0xAB);
  e.put32(0x01020304);
  e.put64(0x05060708090A0B0Cull);
  e.putn("xyz", 3);
  e.put_varint32(300);
  e.put_varint64(uint64{1} << 35);
  const std::string want(
      "\xAB\x04\x03\x02\x01\x0C\x0B\x0A\x09\x08\x07\x06\x05xyz\xAC\x02"
      "\x80\x80\x80\x80\x80\x01",
      24);
  EXPECT_EQ(Written(e), want);
  EXPECT_EQ(Encoder::varint32_length(300), 2);
  EXPECT_EQ(Encoder::varint64_length(uint64{1} << 35), 6);

  e.RemoveLast(6);
  EXPECT_EQ(Written(e), want.substr(0, 18));
  e.Resize(5);
  EXPECT_EQ(Written(e), want.substr(0, 5));
  e.clear();
  EXPECT_EQ(e.length(), 0u);
}

TEST_CASE("an Encoder over a caller's buffer fills it and never grows") {
  unsigned char buf[6];
  Encoder e(buf, sizeof buf);
  EXPECT_FALSE(e.ensure_allowed());
  EXPECT_EQ(e.base(), buf);
  e.put32(0xDDCCBBAA);
  e.put8(1);
  e.put8(2);
  EXPECT_EQ(e.avail(), 0u);
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(buf[5], 2);

  // reset frees an owned buffer and moves to the caller's (ASan checks the
  // free).
  Encoder owner;
  owner.Ensure(100);
  owner.put8(9);
  owner.reset(buf, 2);
  EXPECT_FALSE(owner.ensure_allowed());
  EXPECT_EQ(owner.avail(), 2u);
  owner.put8(7);
  EXPECT_EQ(buf[0], 7);
}

TEST_CASE("Encoder misuse stops the process with the broken condition") {
  unsigned char buf[3];
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* text;
  } cases[] = {
      {"put32 past the end",
       [&] {
         Encoder e(buf, 3);
         e.put32(1);
       },
       "Check failed: avail() >= sizeof(v)"},
      {"put8 past the end",
       [&] {
         Encoder e(buf, 0);
         e.put8(1);
       },
       "Check failed: avail() >= sizeof(v)"},
      {"put64 past the end",
       [&] {
         Encoder e;
         e.Ensure(7);
         e.put64(1);
       },
       "Check failed: avail() >= sizeof(v)"},
      {"growing a caller's buffer",
       [&] {
         Encoder e(buf, 3);
         e.Ensure(4);
       },
       "Check failed: ensure_allowed()"},
      {"removing more than was written",
       [&] {
         Encoder e(buf, 3);
         e.put8(1);
         e.RemoveLast(2);
       },
       "Check failed: length() >= N"},
      {"resizing beyond what was written",
       [&] {
         Encoder e(buf, 3);
         e.Resize(1);
       },
       "Check failed: length() >= N"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    EXPECT_DEATH(c.body(), c.text);
  }
}

TEST_CASE("Decoder reads what an Encoder wrote") {
  Encoder e;
  e.Ensure(64);
  e.put8(0x7E);
  e.put32(0xCAFEF00D);
  e.put64(0x0123456789ABCDEFull);
  e.put64(42);
  e.putn("hello", 5);
  e.put_varint32(0xFFFFFFFF);
  e.put_varint64(~uint64{0});

  Decoder d(e.base(), e.length());
  EXPECT_EQ(d.pos(), 0u);
  EXPECT_EQ(d.avail(), e.length());
  EXPECT_EQ(d.get8(), 0x7E);
  EXPECT_EQ(d.get32(), 0xCAFEF00Du);
  EXPECT_EQ(d.get64(), 0x0123456789ABCDEFull);
  EXPECT_EQ(d.getword(), 42u);
  char text[5];
  d.getn(text, 2);
  d.skip(1);
  EXPECT_EQ(std::string(text, 2), "he");
  EXPECT_EQ(*d.ptr(), 'l');
  d.getn(text, 2);
  EXPECT_EQ(std::string(text, 2), "lo");
  uint32 v32;
  uint64 v64;
  EXPECT(d.get_varint32(&v32));
  EXPECT_EQ(v32, 0xFFFFFFFFu);
  EXPECT(d.get_varint64(&v64));
  EXPECT_EQ(v64, ~uint64{0});
  EXPECT_EQ(d.avail(), 0u);
  EXPECT_EQ(d.pos(), e.length());
  EXPECT_FALSE(d.get_varint32(&v32));
  EXPECT_FALSE(d.get_varint64(&v64));
}

TEST_CASE("a failed varint read at the end of the input") {
  const unsigned char three[] = {0x80, 0x80, 0x80};
  uint64 v64;
  uint32 v32;
  // The 64-bit read examines the bytes one by one and keeps them consumed.
  Decoder d64(three, sizeof three);
  EXPECT_FALSE(d64.get_varint64(&v64));
  EXPECT_EQ(d64.avail(), 0u);
  // The 32-bit read leaves the position where it was.
  Decoder d32(three, sizeof three);
  EXPECT_FALSE(d32.get_varint32(&v32));
  EXPECT_EQ(d32.avail(), 3u);
}

TEST_CASE("get_varint64 rejects a 10th byte above 1 near the end as elsewhere") {
  std::string bad(9, '\xFF');
  bad.push_back('\x02');
  std::string good(9, '\xFF');
  good.push_back('\x01');
  for (size_t padding : {0, 1, 10}) {
    CAPTURE(padding);
    uint64 v;
    std::string b = bad + std::string(padding, '\0');
    Decoder db(b.data(), b.size());
    EXPECT_FALSE(db.get_varint64(&v));
    std::string g = good + std::string(padding, '\0');
    Decoder dg(g.data(), g.size());
    EXPECT(dg.get_varint64(&v));
    EXPECT_EQ(v, ~uint64{0});
    EXPECT_EQ(dg.pos(), 10u);
  }
}

TEST_CASE("get_varint64 parses the same near the end of the input as away from it") {
  std::mt19937_64 rng(10);
  std::vector<uint64> values;
  Encoder e;
  for (int i = 0; i < 2000; ++i) {
    values.push_back(rng() >> (rng() % 64));
    e.Ensure(Varint::kMax64);
    e.put_varint64(values.back());
  }
  // Copy into an exact-size heap block so that ASan sees any read past it.
  std::vector<unsigned char> bytes(e.base(), e.base() + e.length());
  Decoder d(bytes.data(), bytes.size());
  for (uint64 want : values) {
    uint64 v;
    REQUIRE(d.get_varint64(&v));
    REQUIRE_EQ(v, want);
  }
  EXPECT_EQ(d.avail(), 0u);

  Decoder d32(bytes.data(), bytes.size());
  for (uint64 want : values) {
    uint32 v;
    if (want > 0xFFFFFFFF) break;
    REQUIRE(d32.get_varint32(&v));
    REQUIRE_EQ(v, want);
  }
}

}  // namespace
