#include "crypto/rc4/rc4.h"

#include <string>
#include <vector>

#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

constexpr uint32_t kByteLayout = 1u << 20;

RC4_KEY Key(const std::string& key) {
  RC4_KEY k;
  RC4_set_key(&k, static_cast<unsigned>(key.size()), Bytes(key));
  return k;
}

// The keystream: RC4 over zero bytes.
std::string Stream(RC4_KEY* key, size_t n) {
  std::string out(n, 0);
  RC4(key, n, Bytes(out), reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

TEST_CASE("RC4 gives the published keystreams") {
  struct Case {
    const char* key;
    size_t offset;
    const char* stream;
  } cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"4b6579", 0, "eb9f7781b734ca72a719"},  // "Key"
      {"57696b69", 0, "6044db6d41"},          // "Wiki"
  };
  for (const Case& c : cases) {
    CAPTURE(c.key);
    CAPTURE(c.offset);
    RC4_KEY key = Key(Unhex(c.key));
    const std::string want = Unhex(c.stream);
    const std::string got = Stream(&key, c.offset + want.size()).substr(c.offset);
    EXPECT_EQ(Hex(got.data(), got.size()), c.stream);
  }
}

TEST_CASE("RC4 encrypts the well-known plaintexts") {
  RC4_KEY key = Key("Secret");
  const std::string plain = "Attack at dawn";
  std::string out(plain.size(), 0);
  RC4(&key, plain.size(), Bytes(plain), reinterpret_cast<uint8_t*>(out.data()));
  EXPECT_EQ(Hex(out.data(), out.size()), "45a01f645fc35b383552544b9bf5");
}

TEST_CASE("RC4 in pieces equals one call on every kernel path") {
  const std::string key = testing::RandomBytes(16, 1);
  const std::string plain = testing::RandomBytes(1000, 2);
  struct Setting {
    const char* name;
    uint32_t word0;
  } settings[] = {
      {"intel", TESSEL_ia32cap_P[0] | kTesselCap0Intel},
      {"other", TESSEL_ia32cap_P[0] & ~kTesselCap0Intel},
      {"byte layout", TESSEL_ia32cap_P[0] | kByteLayout},
  };
  // The reference: single steps only (pieces shorter than 16 bytes).
  RC4_KEY ref = Key(key);
  std::string want(plain.size(), 0);
  for (size_t k = 0; k < plain.size(); k++) {
    RC4(&ref, 1, Bytes(plain) + k, reinterpret_cast<uint8_t*>(want.data()) + k);
  }
  for (const Setting& setting : settings) {
    CAPTURE(setting.name);
    ScopedCapabilities caps(setting.word0, TESSEL_ia32cap_P[1]);
    for (size_t piece : {1, 7, 8, 15, 16, 31, 32, 33, 100, 1000}) {
      CAPTURE(piece);
      RC4_KEY k = Key(key);
      EXPECT_EQ(k.x, 0u);
      EXPECT_EQ(k.y, 0u);
      std::string out(plain.size(), 0);
      size_t done = 0;
      // Alternate the piece with short ones so each path starts at
      // varying positions of i.
      for (size_t turn = 0; done < plain.size(); turn++) {
        const size_t n = std::min(turn % 2 == 0 ? piece : turn % 5 + 1, plain.size() - done);
        RC4(&k, n, Bytes(plain) + done, reinterpret_cast<uint8_t*>(out.data()) + done);
        done += n;
      }
      EXPECT_EQ(Hex(out.data(), out.size()), Hex(want.data(), want.size()));
      EXPECT_EQ(k.x, plain.size() % 256);
    }
  }
}

TEST_CASE("RC4 byte layout marks word 64 and gives the word layout's keystream") {
  const std::string key = "a key of some length";
  RC4_KEY word = Key(key);
  ScopedCapabilities caps(TESSEL_ia32cap_P[0] | kByteLayout, TESSEL_ia32cap_P[1]);
  RC4_KEY bytes = Key(key);
  EXPECT_EQ(bytes.state[64], 0xffffffffu);
  EXPECT(word.state[64] <= 255);
  for (int k = 0; k < 256; k++) {
    CAPTURE(k);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(bytes.state)[k], word.state[k]);
  }
  EXPECT_EQ(Stream(&bytes, 300), Stream(&word, 300));
}

TEST_CASE("RC4 works in place and on zero bytes") {
  RC4_KEY a = Key("key"), b = Key("key");
  std::string buf = testing::RandomBytes(77, 4);
  std::string out(buf.size(), 0);
  RC4(&a, buf.size(), Bytes(buf), reinterpret_cast<uint8_t*>(out.data()));
  RC4(&b, buf.size(), Bytes(buf), reinterpret_cast<uint8_t*>(buf.data()));
  EXPECT_EQ(buf, out);
  RC4(&a, 0, nullptr, nullptr);
  EXPECT_EQ(a.x, 77u);
}

TEST_CASE("An empty RC4 key schedules as the one-byte key zero") {
  RC4_KEY empty;
  RC4_set_key(&empty, 0, nullptr);
  RC4_KEY zero = Key(std::string(1, '\0'));
  EXPECT_EQ(Stream(&empty, 64), Stream(&zero, 64));
}

}  // namespace
