#include "crypto/poly1305/poly1305.h"

#include <sodium.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

// Offsets in the working state, which starts at the area's first 64-byte
// boundary: the second power record at 144, started at 368.
constexpr size_t kSecondPowers = 144;
constexpr size_t kStarted = 368;

const uint8_t* Aligned(const uint8_t* area) {
  return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(area) + 63) &
                                          ~static_cast<uintptr_t>(63));
}

// The tag of msg fed in pieces of `piece` bytes (0: one call), with the
// state placed at offset `shift` of a larger buffer.
std::string Tag(const std::string& key, const std::string& msg, size_t piece, size_t shift = 0) {
  alignas(64) uint8_t area[sizeof(poly1305_state) + 64];
  poly1305_state* state = reinterpret_cast<poly1305_state*>(area + shift);
  CRYPTO_poly1305_init(state, Bytes(key));
  if (piece == 0) {
    CRYPTO_poly1305_update(state, Bytes(msg), msg.size());
  } else {
    for (size_t done = 0; done < msg.size(); done += piece) {
      CRYPTO_poly1305_update(state, Bytes(msg) + done, std::min(piece, msg.size() - done));
    }
  }
  uint8_t mac[16];
  CRYPTO_poly1305_finish(state, mac);
  return Hex(mac, 16);
}

std::string SodiumTag(const std::string& key, const std::string& msg) {
  uint8_t mac[16];
  crypto_onetimeauth_poly1305(mac, Bytes(msg), msg.size(), Bytes(key));
  return Hex(mac, 16);
}

TEST_CASE("Poly1305 gives the RFC 7539 tags in one call and byte by byte") {
  struct Case {
    const char* key;
    std::string msg;
    const char* tag;
  } cases[] = {
      {"85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b",
       "Cryptographic Forum Research Group", "a8061dc1305136c6c22b8baf0c0127a9"},
      {"0000000000000000000000000000000000000000000000000000000000000000", std::string(64, '\0'),
       "00000000000000000000000000000000"},
      // h reaches 2^130 - 5 and more: the final reduction's cases.
      {"0200000000000000000000000000000000000000000000000000000000000000",
       Unhex("ffffffffffffffffffffffffffffffff"), "03000000000000000000000000000000"},
      {"02000000000000000000000000000000ffffffffffffffffffffffffffffffff",
       Unhex("02000000000000000000000000000000"), "03000000000000000000000000000000"},
      {"0100000000000000000000000000000000000000000000000000000000000000",
       Unhex("ffffffffffffffffffffffffffffffff"
             "f0ffffffffffffffffffffffffffffff"
             "11000000000000000000000000000000"),
       "05000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.key);
    const std::string key = Unhex(c.key);
    EXPECT_EQ(Tag(key, c.msg, 0), std::string(c.tag));
    EXPECT_EQ(Tag(key, c.msg, 1), std::string(c.tag));
  }
}

TEST_CASE("Poly1305 of an empty message is the pad s") {
  const std::string key = testing::RandomBytes(32, 7);
  EXPECT_EQ(Tag(key, "", 0), Hex(key.data() + 16, 16));
}

TEST_CASE("Poly1305 agrees with libsodium however the message is cut") {
  REQUIRE(sodium_init() >= 0);
  for (size_t len : {1, 15, 16, 31, 32, 33, 63, 64, 65, 95, 96, 97, 128, 200, 1000, 4099}) {
    CAPTURE(len);
    const std::string key = testing::RandomBytes(32, static_cast<uint32_t>(len));
    const std::string msg = testing::RandomBytes(len, static_cast<uint32_t>(len) + 1);
    const std::string want = SodiumTag(key, msg);
    for (size_t piece : {0, 1, 15, 16, 17, 33, 64, 100}) {
      CAPTURE(piece);
      EXPECT_EQ(Tag(key, msg, piece), want);
    }
  }
}

TEST_CASE("Poly1305 starts the two lanes only past 32 bytes") {
  const std::string key = testing::RandomBytes(32, 1);
  for (size_t len : {32, 33}) {
    for (size_t piece : {0, 1, 16}) {
      CAPTURE(len);
      CAPTURE(piece);
      uint8_t area[sizeof(poly1305_state)];
      poly1305_state* state = reinterpret_cast<poly1305_state*>(area);
      CRYPTO_poly1305_init(state, Bytes(key));
      const std::string msg = testing::RandomBytes(len, 2);
      for (size_t done = 0; done < len; done += piece == 0 ? len : piece) {
        CRYPTO_poly1305_update(state, Bytes(msg) + done,
                               piece == 0 ? len : std::min(piece, len - done));
      }
      uint64_t started;
      memcpy(&started, Aligned(area) + kStarted, 8);
      EXPECT_EQ(started, len == 33 ? 1u : 0u);
    }
  }
}

TEST_CASE("Poly1305 works at every alignment of the state") {
  const std::string key = testing::RandomBytes(32, 3);
  const std::string msg = testing::RandomBytes(300, 4);
  const std::string want = Tag(key, msg, 0, 0);
  for (size_t shift : {1, 8, 15, 16, 17, 32, 63}) {
    CAPTURE(shift);
    EXPECT_EQ(Tag(key, msg, 0, shift), want);
    EXPECT_EQ(Tag(key, msg, 17, shift), want);
  }
}

TEST_CASE("Poly1305 init clamps r into its three limbs and stores s") {
  const std::string key = std::string(16, '\xff') + Unhex("0102030405060708090a0b0c0d0e0f10");
  uint8_t area[sizeof(poly1305_state)];
  CRYPTO_poly1305_init(reinterpret_cast<poly1305_state*>(area), Bytes(key));
  const uint8_t* p = Aligned(area) + kSecondPowers;
  auto word = [&](int vector, int w) {
    uint32_t v;
    memcpy(&v, p + 16 * vector + 4 * w, 4);
    return v;
  };
  auto limb = [&](int vector) { return word(vector, 1) | uint64_t{word(vector, 3)} << 32; };
  EXPECT_EQ(limb(0), 0xffc0fffffffu);
  EXPECT_EQ(limb(1), 0xfffffc0ffffu);
  EXPECT_EQ(limb(2), 0x00ffffffc0fu);
  EXPECT_EQ(word(3, 1), 0x04030201u);
  EXPECT_EQ(word(3, 3), 0x08070605u);
  EXPECT_EQ(word(4, 1), 0x0c0b0a09u);
  EXPECT_EQ(word(4, 3), 0x100f0e0du);
}

}  // namespace
