#include <sodium.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto/aes/aesni.h"
#include "crypto/modes/ghash.h"
#include "crypto/modes/modes.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::HasCapabilities;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

const block128_f kAesBlock = reinterpret_cast<block128_f>(aesni_encrypt);
const ctr128_f kAesCtr = reinterpret_cast<ctr128_f>(aesni_ctr32_encrypt_blocks);

bool HaveAesni() { return HasCapabilities(0, kTesselCap1Aesni); }

struct Sealed {
  std::string ciphertext;
  std::string tag;
};

// Seals with a GCM context set up for the key, feeding the AAD and the
// plaintext in chunks of the given sizes (cycled), with or without the
// counter kernel.
Sealed Seal(const std::string& key, const std::string& iv, const std::string& aad,
            const std::string& plaintext, std::vector<size_t> chunks = {}, bool ctr32 = true) {
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), static_cast<int>(key.size() * 8), &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, kAesBlock);
  CRYPTO_gcm128_setiv(&gcm, &aes, Bytes(iv), iv.size());
  REQUIRE(CRYPTO_gcm128_aad(&gcm, Bytes(aad), aad.size()));
  Sealed s;
  s.ciphertext.resize(plaintext.size());
  if (chunks.empty()) chunks.push_back(plaintext.size() + 1);
  size_t off = 0;
  for (size_t i = 0; off < plaintext.size(); i++) {
    const size_t n = std::min(chunks[i % chunks.size()], plaintext.size() - off);
    uint8_t* out = reinterpret_cast<uint8_t*>(&s.ciphertext[off]);
    const int ok = ctr32 ? CRYPTO_gcm128_encrypt_ctr32(&gcm, &aes, Bytes(plaintext) + off, out,
                                                       n, kAesCtr)
                         : CRYPTO_gcm128_encrypt(&gcm, &aes, Bytes(plaintext) + off, out, n);
    REQUIRE(ok);
    off += n;
  }
  uint8_t tag[16];
  CRYPTO_gcm128_tag(&gcm, tag, 16);
  s.tag.assign(reinterpret_cast<char*>(tag), 16);
  return s;
}

// Opens in place and checks the tag; the plaintext, or "bad tag".
std::string Open(const std::string& key, const std::string& iv, const std::string& aad,
                 std::string ciphertext, const std::string& tag, bool ctr32 = true) {
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), static_cast<int>(key.size() * 8), &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, kAesBlock);
  CRYPTO_gcm128_setiv(&gcm, &aes, Bytes(iv), iv.size());
  CRYPTO_gcm128_aad(&gcm, Bytes(aad), aad.size());
  uint8_t* buf = reinterpret_cast<uint8_t*>(ciphertext.data());
  if (ctr32) {
    CRYPTO_gcm128_decrypt_ctr32(&gcm, &aes, buf, buf, ciphertext.size(), kAesCtr);
  } else {
    CRYPTO_gcm128_decrypt(&gcm, &aes, buf, buf, ciphertext.size());
  }
  if (!CRYPTO_gcm128_finish(&gcm, Bytes(tag), tag.size())) return "bad tag";
  return ciphertext;
}

struct Vector {
  const char* key;
  const char* iv;
  const char* aad;
  const char* plaintext;
  const char* ciphertext;
  const char* tag;
};

const char kP[] =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
const char kP60[] =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39";
const char kA[] = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
const char kK128[] = "feffe9928665731c6d6a8f9467308308";
const char kK256[] = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";

// The test cases published with the GCM specification.
const Vector kVectors[] = {
    {"00000000000000000000000000000000", "000000000000000000000000", "", "", "",
     "58e2fccefa7e3061367f1d57a4e7455a"},
    {"00000000000000000000000000000000", "000000000000000000000000", "",
     "00000000000000000000000000000000", "0388dace60b6a392f328c2b971b2fe78",
     "ab6e47d42cec13bdf53a67b21257bddf"},
    {kK128, "cafebabefacedbaddecaf888", "", kP,
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
     "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985",
     "4d5c2af327cd64a62cf35abd2ba6fab4"},
    {kK128, "cafebabefacedbaddecaf888", kA, kP60,
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
     "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
     "5bc94fbc3221a5db94fae95ae7121a47"},
    {kK128, "cafebabefacedbad", kA, kP60,
     "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c7423"
     "73806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598",
     "3612d2e79e3b0785561be14aaca2fccb"},
    {kK128,
     "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728"
     "c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b",
     kA, kP60,
     "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca7"
     "01e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5",
     "619cc5aefffe0bfa462af43c1699d050"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "00000000000000000000000000000000",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {kK256, "cafebabefacedbaddecaf888", "", kP,
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {kK256, "cafebabefacedbaddecaf888", kA, kP60,
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

// Runs the body with each GHASH family the processor has: 4-bit tables,
// carry-less multiply, and the avx entries.
template <typename Body>
void ForEachGhashFamily(Body body) {
  SUBCASE("4-bit tables") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Pclmul);
    body();
  }
  if (!HasCapabilities(kTesselCap0Fxsr, kTesselCap1Pclmul)) return;  // not run here
  SUBCASE("carry-less multiply") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Avx);
    body();
  }
  SUBCASE("avx entries") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0],
                            TESSEL_ia32cap_P[1] | kTesselCap1Avx | kTesselCap1Movbe);
    body();
  }
}

TEST_CASE("GCM seals and opens the published test cases") {
  if (!HaveAesni()) return;
  ForEachGhashFamily([] {
    for (const Vector& v : kVectors) {
      CAPTURE(v.key);
      CAPTURE(v.iv);
      CAPTURE(v.plaintext);
      for (bool ctr32 : {true, false}) {
        const Sealed s = Seal(Unhex(v.key), Unhex(v.iv), Unhex(v.aad), Unhex(v.plaintext),
                              {}, ctr32);
        EXPECT_EQ(Hex(s.ciphertext.data(), s.ciphertext.size()), v.ciphertext);
        EXPECT_EQ(Hex(s.tag.data(), 16), v.tag);
        EXPECT_EQ(Open(Unhex(v.key), Unhex(v.iv), Unhex(v.aad), s.ciphertext, s.tag, ctr32),
                  Unhex(v.plaintext));
        std::string bad = s.tag;
        bad[15] = static_cast<char>(bad[15] ^ 1);
        EXPECT_EQ(Open(Unhex(v.key), Unhex(v.iv), Unhex(v.aad), s.ciphertext, bad, ctr32),
                  "bad tag");
      }
    }
  });
}

TEST_CASE("GCM in chunks gives what one call gives") {
  if (!HaveAesni()) return;
  const std::string key = testing::RandomBytes(32, 1), iv = testing::RandomBytes(12, 2);
  const std::string aad = testing::RandomBytes(37, 3);
  const std::string plaintext = testing::RandomBytes(10000, 4);
  ForEachGhashFamily([&] {
    const Sealed whole = Seal(key, iv, aad, plaintext);
    const std::vector<size_t> chunks[] = {{1}, {15}, {16}, {17}, {3073}, {1, 15, 16, 17, 3073}};
    for (const std::vector<size_t>& p : chunks) {
      CAPTURE(p[0]);
      for (bool ctr32 : {true, false}) {
        const Sealed s = Seal(key, iv, aad, plaintext, p, ctr32);
        EXPECT(s.ciphertext == whole.ciphertext);
        EXPECT_EQ(Hex(s.tag.data(), 16), Hex(whole.tag.data(), 16));
      }
    }
  });
}

TEST_CASE("GCM agrees with libsodium's AES-256-GCM") {
  if (!HaveAesni() || sodium_init() < 0 || !crypto_aead_aes256gcm_is_available()) return;
  for (size_t len : {0, 1, 15, 16, 17, 255, 3072, 3073, 16384}) {
    CAPTURE(len);
    const std::string key = testing::RandomBytes(32, static_cast<uint32_t>(len) + 1);
    const std::string nonce = testing::RandomBytes(12, static_cast<uint32_t>(len) + 2);
    const std::string aad = testing::RandomBytes(len % 40, static_cast<uint32_t>(len) + 3);
    const std::string plaintext = testing::RandomBytes(len, static_cast<uint32_t>(len) + 4);
    std::string theirs(len + 16, 0);
    unsigned long long theirs_len;
    crypto_aead_aes256gcm_encrypt(reinterpret_cast<unsigned char*>(theirs.data()), &theirs_len,
                                  Bytes(plaintext), len, Bytes(aad), aad.size(), nullptr,
                                  Bytes(nonce), Bytes(key));
    const Sealed ours = Seal(key, nonce, aad, plaintext);
    EXPECT(ours.ciphertext + ours.tag == theirs);
  }
}

TEST_CASE("GCM refuses AAD after data, and AAD chunks equal one chunk") {
  if (!HaveAesni()) return;
  const std::string key = testing::RandomBytes(16, 5);
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 128, &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, kAesBlock);
  const std::string aad = testing::RandomBytes(16, 6), iv(12, 0);

  GCM128_CONTEXT one = gcm, two = gcm;
  CRYPTO_gcm128_setiv(&one, &aes, Bytes(iv), 12);
  CRYPTO_gcm128_setiv(&two, &aes, Bytes(iv), 12);
  EXPECT(CRYPTO_gcm128_aad(&one, Bytes(aad), 16));
  EXPECT(CRYPTO_gcm128_aad(&two, Bytes(aad), 5));
  EXPECT(CRYPTO_gcm128_aad(&two, Bytes(aad) + 5, 11));
  uint8_t t1[16], t2[16];
  CRYPTO_gcm128_tag(&one, t1, 16);
  CRYPTO_gcm128_tag(&two, t2, 16);
  EXPECT_EQ(Hex(t1, 16), Hex(t2, 16));

  GCM128_CONTEXT msg = gcm;
  CRYPTO_gcm128_setiv(&msg, &aes, Bytes(iv), 12);
  uint8_t byte = 7;
  EXPECT(CRYPTO_gcm128_encrypt(&msg, &aes, &byte, &byte, 1));
  const GCM128_CONTEXT before = msg;
  EXPECT_EQ(CRYPTO_gcm128_aad(&msg, Bytes(aad), 1), 0);
  EXPECT_EQ(memcmp(&before, &msg, sizeof(msg)), 0);

  // AAD totals past 2^61 bytes, or wrapping, are refused unchanged.
  msg = gcm;
  CRYPTO_gcm128_setiv(&msg, &aes, Bytes(iv), 12);
  msg.len_aad = (uint64_t{1} << 61) - 1;
  EXPECT(CRYPTO_gcm128_aad(&msg, Bytes(aad), 1));
  EXPECT_EQ(CRYPTO_gcm128_aad(&msg, Bytes(aad), 1), 0);
  EXPECT_EQ(msg.len_aad, uint64_t{1} << 61);
}

TEST_CASE("GCM takes 68719476704 message bytes and refuses one more") {
  if (!HaveAesni()) return;
  const std::string key = testing::RandomBytes(16, 7), iv(12, 1);
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 128, &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, kAesBlock);
  CRYPTO_gcm128_setiv(&gcm, &aes, Bytes(iv), 12);
  uint8_t buf[32] = {0};
  // Stand in for the bytes already processed.
  gcm.len_msg = 68719476704 - 32;
  EXPECT(CRYPTO_gcm128_encrypt_ctr32(&gcm, &aes, buf, buf, 31, kAesCtr));
  EXPECT(CRYPTO_gcm128_encrypt(&gcm, &aes, buf, buf, 1));
  EXPECT_EQ(gcm.len_msg, 68719476704u);
  const GCM128_CONTEXT before = gcm;
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&gcm, &aes, buf, buf, 1), 0);
  EXPECT_EQ(CRYPTO_gcm128_decrypt_ctr32(&gcm, &aes, buf, buf, 1, kAesCtr), 0);
  EXPECT_EQ(memcmp(&before, &gcm, sizeof(gcm)), 0);
  gcm.len_msg = UINT64_MAX - 2;  // a total that wraps
  EXPECT_EQ(CRYPTO_gcm128_encrypt(&gcm, &aes, buf, buf, 16), 0);
}

TEST_CASE("GCM with a zero-length IV hashes it: Y0 is the GHASH of a zero length block") {
  if (!HaveAesni()) return;
  const std::string key = testing::RandomBytes(16, 8);
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 128, &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, kAesBlock);
  CRYPTO_gcm128_setiv(&gcm, &aes, nullptr, 0);
  // GHASH(0^128) is zero: Y0 is all zero and the first counter is 1.
  EXPECT_EQ(Hex(gcm.ctr_block.c, 16), "00000000000000000000000000000001");
  uint8_t zero[16] = {0}, mask[16];
  aesni_encrypt(zero, mask, &aes);
  EXPECT_EQ(Hex(gcm.tag_mask.c, 16), Hex(mask, 16));
  const Sealed s = Seal(key, "", "", "abc");
  EXPECT_EQ(Open(key, "", "", s.ciphertext, s.tag), "abc");
}

TEST_CASE("a byte copy of an initialised GCM context works on its own") {
  if (!HaveAesni()) return;
  const std::string key = testing::RandomBytes(32, 9), iv = testing::RandomBytes(12, 10);
  const std::string plaintext = testing::RandomBytes(5000, 11);
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 256, &aes);
  GCM128_CONTEXT* original = CRYPTO_gcm128_new(&aes, kAesBlock);
  REQUIRE(original != nullptr);
  unsigned char copy_bytes[sizeof(GCM128_CONTEXT)];
  memcpy(copy_bytes, original, sizeof(GCM128_CONTEXT));
  CRYPTO_gcm128_release(original);  // wiped and gone: the copy stands alone
  GCM128_CONTEXT copy;
  memcpy(&copy, copy_bytes, sizeof(copy));
  CRYPTO_gcm128_setiv(&copy, &aes, Bytes(iv), 12);
  std::string out(plaintext.size(), 0);
  CRYPTO_gcm128_encrypt_ctr32(&copy, &aes, Bytes(plaintext),
                              reinterpret_cast<uint8_t*>(out.data()), plaintext.size(), kAesCtr);
  uint8_t tag[16];
  CRYPTO_gcm128_tag(&copy, tag, 16);
  const Sealed s = Seal(key, iv, "", plaintext);
  EXPECT(out == s.ciphertext);
  EXPECT_EQ(Hex(tag, 16), Hex(s.tag.data(), 16));
  CRYPTO_gcm128_release(nullptr);
}

TEST_CASE("GCM tags: 20 asked gives 16, finish compares the first len bytes") {
  if (!HaveAesni()) return;
  const std::string key = testing::RandomBytes(16, 12), iv(12, 2);
  const Sealed s = Seal(key, iv, "", "hello");
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 128, &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, kAesBlock);
  GCM128_CONTEXT msg = gcm;
  CRYPTO_gcm128_setiv(&msg, &aes, Bytes(iv), 12);
  uint8_t buf[5];
  CRYPTO_gcm128_encrypt(&msg, &aes, Bytes(std::string("hello")), buf, 5);
  uint8_t tag[20];
  memset(tag, 0xEE, sizeof(tag));
  CRYPTO_gcm128_tag(&msg, tag, 20);
  EXPECT_EQ(Hex(tag, 16), Hex(s.tag.data(), 16));
  EXPECT_EQ(Hex(tag + 16, 4), "eeeeeeee");

  struct Case {
    size_t len;
    bool with_tag;
    int result;
  };
  const Case cases[] = {{16, true, 1}, {4, true, 1}, {1, true, 1}, {17, true, 0}, {16, false, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.len);
    msg = gcm;
    CRYPTO_gcm128_setiv(&msg, &aes, Bytes(iv), 12);
    CRYPTO_gcm128_encrypt(&msg, &aes, Bytes(std::string("hello")), buf, 5);
    uint8_t expected[17];
    memcpy(expected, s.tag.data(), 16);
    expected[16] = 0;
    EXPECT_EQ(CRYPTO_gcm128_finish(&msg, c.with_tag ? expected : nullptr, c.len), c.result);
  }
}

}  // namespace
