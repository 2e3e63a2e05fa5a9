#include "crypto/rsa/padding.h"

#include <string.h>

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;

// The reason of the one error queued since the last clear, or 0.
int OnlyReason() {
  const uint32_t e = ERR_get_error();
  if (e == 0) return 0;
  if (ERR_get_error() != 0) return -1;
  if (ERR_GET_LIB(e) != ERR_LIB_RSA) return -2;
  return ERR_GET_REASON(e);
}

std::vector<uint8_t> Type2Block(size_t len, size_t padding, const std::string& msg) {
  std::vector<uint8_t> block(len, 0x5a);
  block[0] = 0;
  block[1] = 2;
  block[2 + padding] = 0;
  REQUIRE(2 + padding + 1 + msg.size() == len);
  memcpy(block.data() + 3 + padding, msg.data(), msg.size());
  return block;
}

TEST_CASE("PKCS#1 type 2: padding of 8 or more passes, every malformed block gives RSA 132") {
  const std::string msg = "secret";
  uint8_t out[64];
  ERR_clear_error();
  std::vector<uint8_t> good = Type2Block(2 + 8 + 1 + msg.size(), 8, msg);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out, sizeof(out), good.data(), good.size()), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), msg);
  EXPECT_EQ(OnlyReason(), 0);

  struct Case {
    const char* name;
    std::vector<uint8_t> block;
  };
  std::vector<Case> cases = {
      {"seven padding bytes", Type2Block(2 + 7 + 1 + msg.size(), 7, msg)},
      {"wrong first byte", good},
      {"wrong second byte", good},
      {"type 1", good},
      {"no zero separator", std::vector<uint8_t>(32, 0x5a)},
      {"separator right after the type", Type2Block(16, 0, std::string(13, 'm'))},
  };
  cases[1].block[0] = 1;
  cases[2].block[1] = 3;
  cases[3].block[1] = 1;
  cases[4].block[0] = 0;
  cases[4].block[1] = 2;
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    ERR_clear_error();
    EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out, sizeof(out), c.block.data(), c.block.size()), -1);
    EXPECT_EQ(OnlyReason(), RSA_R_PKCS_DECODING_ERROR);
  }
  // A message longer than the output is the same error.
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out, 5, good.data(), good.size()), -1);
  EXPECT_EQ(OnlyReason(), RSA_R_PKCS_DECODING_ERROR);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out, sizeof(out), good.data(), 0), -1);
  EXPECT_EQ(OnlyReason(), RSA_R_EMPTY_PUBLIC_KEY);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out, sizeof(out), good.data(), 10), -1);
  EXPECT_EQ(OnlyReason(), RSA_R_KEY_SIZE_TOO_SMALL);
}

TEST_CASE("PKCS#1 type 2 encoding: random non-zero padding that checks back") {
  const std::string msg = "attack at dawn";
  uint8_t block[128], out[128];
  for (int round = 0; round < 20; round++) {
    REQUIRE(RSA_padding_add_PKCS1_type_2(block, sizeof(block), Bytes(msg), msg.size()));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 2);
    const size_t separator = sizeof(block) - msg.size() - 1;
    for (size_t i = 2; i < separator; i++) EXPECT_NE(block[i], 0);
    EXPECT_EQ(block[separator], 0);
    EXPECT_EQ(RSA_padding_check_PKCS1_type_2(out, sizeof(out), block, sizeof(block)),
              static_cast<int>(msg.size()));
  }
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_add_PKCS1_type_2(block, 10, Bytes(msg), 0), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_KEY_SIZE_TOO_SMALL);
  EXPECT_EQ(RSA_padding_add_PKCS1_type_2(block, 24, Bytes(msg), 14), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
  EXPECT_EQ(RSA_padding_add_PKCS1_type_2(block, 25, Bytes(msg), 14), 1);
}

TEST_CASE("PKCS#1 type 1: encoding and each rejection's error") {
  const std::string msg = "digest info";
  uint8_t block[64], out[64];
  REQUIRE(RSA_padding_add_PKCS1_type_1(block, sizeof(block), Bytes(msg), msg.size()));
  EXPECT_EQ(Hex(block, 4), "0001ffff");
  EXPECT_EQ(block[sizeof(block) - msg.size() - 1], 0);
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out, sizeof(out), block, sizeof(block)),
            static_cast<int>(msg.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), msg.size()), msg);

  auto with = [&](size_t i, uint8_t v) {
    std::vector<uint8_t> b(block, block + sizeof(block));
    b[i] = v;
    return b;
  };
  std::vector<uint8_t> seven_ff = {0, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 'm'};
  std::vector<uint8_t> eight_ff = {0, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 'm'};
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    unsigned tlen;
    int reason;
  };
  const Case cases[] = {
      {"one byte", {0}, 64, RSA_R_DATA_TOO_SMALL},
      {"first byte", with(0, 1), 64, RSA_R_BLOCK_TYPE_IS_NOT_01},
      {"type 2", with(1, 2), 64, RSA_R_BLOCK_TYPE_IS_NOT_01},
      {"0xfe in the padding", with(5, 0xfe), 64, RSA_R_BAD_FIXED_HEADER_DECRYPT},
      {"no separator", std::vector<uint8_t>{0, 1, 0xff, 0xff}, 64,
       RSA_R_NULL_BEFORE_BLOCK_MISSING},
      {"seven 0xff", seven_ff, 64, RSA_R_BAD_PAD_BYTE_COUNT},
      {"message longer than the output", eight_ff, 0, RSA_R_DATA_TOO_LARGE},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    ERR_clear_error();
    EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out, c.tlen, c.block.data(), c.block.size()), -1);
    EXPECT_EQ(OnlyReason(), c.reason);
  }
  EXPECT_EQ(RSA_padding_check_PKCS1_type_1(out, 1, eight_ff.data(), eight_ff.size()), 1);
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_add_PKCS1_type_1(block, 20, Bytes(msg), 10), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
}

TEST_CASE("raw blocks must be exactly the modulus size") {
  uint8_t in[33] = {1}, out[32];
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_add_none(out, 32, in, 31), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE);
  EXPECT_EQ(RSA_padding_add_none(out, 32, in, 33), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
  EXPECT_EQ(RSA_padding_add_none(out, 32, in, 32), 1);
  EXPECT_EQ(out[0], 1);
}

TEST_CASE("MGF1 concatenates counter digests and cuts the last") {
  const std::string seed = "seed bytes";
  uint8_t mask[50];
  REQUIRE(PKCS1_MGF1(mask, sizeof(mask), Bytes(seed), seed.size(), EVP_sha1()) == 0);
  std::string want;
  for (uint8_t counter = 0; counter < 3; counter++) {
    const std::string input = seed + std::string("\0\0\0", 3) + static_cast<char>(counter);
    uint8_t md[20];
    SHA1(Bytes(input), input.size(), md);
    want += Hex(md, 20);
  }
  EXPECT_EQ(Hex(mask, sizeof(mask)), want.substr(0, 100));
}

TEST_CASE("OAEP: round trip with a label; every malformed block gives RSA 128") {
  const std::string msg = "key material", label = "label";
  uint8_t block[128], out[128];
  for (const EVP_MD* md : {static_cast<const EVP_MD*>(nullptr), EVP_sha256()}) {
    REQUIRE(RSA_padding_add_PKCS1_OAEP_mgf1(block, sizeof(block), Bytes(msg), msg.size(),
                                            Bytes(label), label.size(), md, nullptr));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(RSA_padding_check_PKCS1_OAEP_mgf1(out, sizeof(out), block, sizeof(block),
                                                Bytes(label), label.size(), md, nullptr),
              static_cast<int>(msg.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), msg.size()), msg);
  }
  REQUIRE(RSA_padding_add_PKCS1_OAEP_mgf1(block, sizeof(block), Bytes(msg), msg.size(),
                                          Bytes(label), label.size(), nullptr, nullptr));
  struct Case {
    const char* name;
    size_t flip;  // byte whose low bit is flipped; SIZE_MAX for none
    std::string label;
  };
  const Case cases[] = {
      {"different label", SIZE_MAX, "lab3l"},
      {"empty label", SIZE_MAX, ""},
      {"first byte", 0, label},
      {"masked seed", 5, label},
      {"masked label hash", 30, label},
      {"masked separator region", 110, label},
      {"masked message (changes the seed's mask)", 127, label},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    uint8_t bad[128];
    memcpy(bad, block, sizeof(bad));
    if (c.flip != SIZE_MAX) bad[c.flip] ^= 1;
    ERR_clear_error();
    const int n = RSA_padding_check_PKCS1_OAEP_mgf1(out, sizeof(out), bad, sizeof(bad),
                                                    Bytes(c.label), c.label.size(), nullptr,
                                                    nullptr);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(OnlyReason(), RSA_R_OAEP_DECODING_ERROR);
  }
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP_mgf1(out, msg.size() - 1, block, sizeof(block),
                                              Bytes(label), label.size(), nullptr, nullptr),
            -1);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE);
}

TEST_CASE("OAEP with SHA-1 needs 42 bytes: 41 give RSA 122 encoding and RSA 128 checking") {
  uint8_t block[42], out[42];
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_add_PKCS1_OAEP_mgf1(block, 41, nullptr, 0, nullptr, 0, nullptr, nullptr),
            0);
  EXPECT_EQ(OnlyReason(), RSA_R_KEY_SIZE_TOO_SMALL);
  REQUIRE(RSA_padding_add_PKCS1_OAEP_mgf1(block, 42, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP_mgf1(out, 42, block, 42, nullptr, 0, nullptr, nullptr),
            0);
  EXPECT_EQ(RSA_padding_check_PKCS1_OAEP_mgf1(out, 42, block, 41, nullptr, 0, nullptr, nullptr),
            -1);
  EXPECT_EQ(OnlyReason(), RSA_R_OAEP_DECODING_ERROR);
  EXPECT_EQ(RSA_padding_add_PKCS1_OAEP_mgf1(block, 42, block, 1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
}

// A key that supplies only a modulus of the given bit length.
struct ModulusOnly {
  explicit ModulusOnly(int bits) : rsa(RSA_new()) {
    rsa->n = BN_new();
    REQUIRE(BN_set_bit(rsa->n, bits - 1));
    REQUIRE(BN_set_bit(rsa->n, 0));
  }
  ~ModulusOnly() { RSA_free(rsa); }
  RSA* rsa;
};

TEST_CASE("PSS encodes under 1024- and 1025-bit moduli and verifies back") {
  uint8_t m_hash[32];
  SHA256(Bytes(std::string("message")), 7, m_hash);
  for (int bits : {1024, 1025}) {
    CAPTURE(bits);
    ModulusOnly key(bits);
    const unsigned k = RSA_size(key.rsa);
    std::vector<uint8_t> em(k);
    REQUIRE(RSA_padding_add_PKCS1_PSS_mgf1(key.rsa, em.data(), m_hash, EVP_sha256(), nullptr, -1));
    if (bits == 1024) {
      EXPECT_EQ(em[0] & 0x80, 0);  // emBits 1023: the top bit stays clear
    } else {
      EXPECT_EQ(em[0], 0);  // emBits 1024: the encoding takes the last 128 bytes
    }
    EXPECT_EQ(em[k - 1], 0xbc);
    EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha256(), nullptr, em.data(), -1), 1);
    EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha256(), nullptr, em.data(), 32), 1);
    uint8_t other[32];
    memcpy(other, m_hash, 32);
    other[0] ^= 1;
    ERR_clear_error();
    EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, other, EVP_sha256(), nullptr, em.data(), -1), 0);
    EXPECT_EQ(OnlyReason(), RSA_R_BAD_SIGNATURE);
  }
}

TEST_CASE("PSS salt lengths: -2 recovers any length, a fixed length must match") {
  ModulusOnly key(1024);
  uint8_t m_hash[20];
  SHA1(Bytes(std::string("abc")), 3, m_hash);
  for (int salt : {0, 1, 20, 32, -2}) {
    CAPTURE(salt);
    uint8_t em[128];
    REQUIRE(RSA_padding_add_PKCS1_PSS_mgf1(key.rsa, em, m_hash, EVP_sha1(), EVP_sha256(), salt));
    EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha1(), EVP_sha256(), em, -2), 1);
    const int actual = salt == -2 ? 128 - 20 - 2 : salt;
    EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha1(), EVP_sha256(), em, actual),
              1);
    if (actual != 20) {
      ERR_clear_error();
      EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha1(), EVP_sha256(), em, 20), 0);
      EXPECT_EQ(OnlyReason(), RSA_R_SLEN_CHECK_FAILED);
    }
  }
  uint8_t em[128];
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(key.rsa, em, m_hash, EVP_sha1(), nullptr, -3), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_SLEN_CHECK_FAILED);
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(key.rsa, em, m_hash, EVP_sha1(), nullptr, 107), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(key.rsa, em, m_hash, EVP_sha1(), nullptr, 106), 1);
}

TEST_CASE("PSS verification rejects each malformed encoding with its error") {
  ModulusOnly key(1024);
  uint8_t m_hash[32];
  SHA256(Bytes(std::string("x")), 1, m_hash);
  uint8_t em[128];
  REQUIRE(RSA_padding_add_PKCS1_PSS_mgf1(key.rsa, em, m_hash, EVP_sha256(), nullptr, 0));
  struct Case {
    const char* name;
    size_t index;
    uint8_t xor_value;
    int reason;
  };
  const Case cases[] = {
      {"top bit of the first byte", 0, 0x80, RSA_R_FIRST_OCTET_INVALID},
      {"last byte", 127, 0x01, RSA_R_LAST_OCTET_INVALID},
      {"hash", 100, 0x01, RSA_R_SLEN_RECOVERY_FAILED},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    uint8_t bad[128];
    memcpy(bad, em, sizeof(bad));
    bad[c.index] ^= c.xor_value;
    ERR_clear_error();
    EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha256(), nullptr, bad, -2), 0);
    EXPECT_EQ(OnlyReason(), c.reason);
  }
  ERR_clear_error();
  EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha256(), nullptr, em, -3), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_SLEN_CHECK_FAILED);
}

TEST_CASE("PSS recovery with an encoding of h + 1 bytes fails with RSA 110 first") {
  // A 264-bit modulus: 33 bytes, emBits 263, so emLen is 33 = 32 + 1.
  ModulusOnly key(264);
  uint8_t m_hash[32] = {0};
  uint8_t em[33];
  memset(em, 0, sizeof(em));  // not even the 0xbc trailer: length is checked first
  ERR_clear_error();
  EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(key.rsa, m_hash, EVP_sha256(), nullptr, em, -2), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE);
  ERR_clear_error();
  EXPECT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(key.rsa, em, m_hash, EVP_sha256(), nullptr, -2), 0);
  EXPECT_EQ(OnlyReason(), RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE);
}

}  // namespace
