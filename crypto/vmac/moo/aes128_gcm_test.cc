#include "crypto/vmac/moo/aes128_gcm.h"

#include <cpuid.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto/aes/aesni.h"
#include "crypto/modes/modes.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

struct Sealed {
  std::string ciphertext;
  std::string tag;
};

// One message through the kernel, with associated data and payload given
// in pieces of the listed sizes (cycled; 0 is a zero-length call), in place
// or not. Opening sets the counter before the reset: either order works.
Sealed Crypt(const std::string& key, const std::string& iv, const std::string& aad,
             const std::string& text, bool decrypt, const std::vector<int>& pieces = {},
             bool in_place = false) {
  aes128_gcm_key k;
  aes128_gcm_set_key(&k, Bytes(key));
  aes128_gcm_state st;
  if (!decrypt) aes128_gcm_reset(&st);
  aes128_gcm_set_counter(&k, &st, Bytes(iv), static_cast<int>(iv.size()));
  if (decrypt) aes128_gcm_reset(&st);
  size_t piece = 0;
  auto next = [&](size_t left) {
    if (pieces.empty()) return left;
    const size_t n = static_cast<size_t>(pieces[piece++ % pieces.size()]);
    return n < left ? n : left;
  };
  for (size_t off = 0; off < aad.size();) {
    const size_t n = next(aad.size() - off);
    aes128_gcm_aad_update(&k, &st, Bytes(aad) + off, static_cast<int>(n));
    off += n;
  }
  aes128_gcm_aad_finalize(&k, &st);
  std::string out = in_place ? text : std::string(text.size(), 0);
  uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
  const uint8_t* in = in_place ? o : Bytes(text);
  for (size_t off = 0; off < text.size();) {
    const size_t n = next(text.size() - off);
    (decrypt ? aes128_gcm_decrypt_update : aes128_gcm_encrypt_update)(
        &k, &st, in + off, static_cast<int>(n), o + off);
    off += n;
  }
  uint8_t tag[16];
  aes128_gcm_finalize(&k, &st, tag);
  return {out, std::string(reinterpret_cast<char*>(tag), 16)};
}

Sealed Seal(const std::string& key, const std::string& iv, const std::string& aad,
            const std::string& text, const std::vector<int>& pieces = {}, bool in_place = false) {
  return Crypt(key, iv, aad, text, false, pieces, in_place);
}

// The plaintext and the computed tag.
Sealed Open(const std::string& key, const std::string& iv, const std::string& aad,
            const std::string& ciphertext, const std::vector<int>& pieces = {},
            bool in_place = false) {
  return Crypt(key, iv, aad, ciphertext, true, pieces, in_place);
}

// The crypto library's GCM over AES-NI, the reference for random inputs.
Sealed ReferenceSeal(const std::string& key, const std::string& iv, const std::string& aad,
                     const std::string& text) {
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 128, &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, reinterpret_cast<block128_f>(aesni_encrypt));
  CRYPTO_gcm128_setiv(&gcm, &aes, Bytes(iv), iv.size());
  CRYPTO_gcm128_aad(&gcm, Bytes(aad), aad.size());
  std::string out(text.size(), 0);
  CRYPTO_gcm128_encrypt(&gcm, &aes, Bytes(text), reinterpret_cast<uint8_t*>(out.data()),
                        text.size());
  uint8_t tag[16];
  CRYPTO_gcm128_tag(&gcm, tag, 16);
  return {out, std::string(reinterpret_cast<char*>(tag), 16)};
}

#define REQUIRE_GCM_KERNEL()                                                   \
  if (aes128_gcm_is_supported() == 0) {                                        \
    MESSAGE("no AES-NI, PCLMULQDQ and SSSE3 here: the GCM kernel is not run"); \
    return;                                                                    \
  }

TEST_CASE(
    "aes128_gcm_is_supported is 1 exactly when CPUID leaf 1 has AES-NI, PCLMULQDQ and SSSE3") {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  REQUIRE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
  const unsigned bits = (1u << 25) | (1u << 1) | (1u << 9);
  EXPECT_EQ(aes128_gcm_is_supported(), (ecx & bits) == bits ? 1 : 0);
}

TEST_CASE("the GCM kernel seals the published AES-128 GCM test cases") {
  REQUIRE_GCM_KERNEL();
  const std::string k3 = "feffe9928665731c6d6a8f9467308308";
  const std::string p3 =
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
  const std::string p4 = p3.substr(0, 120);
  const std::string a4 = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
  struct Case {
    std::string key, iv, aad, text, ciphertext, tag;
  };
  const Case cases[] = {
      {std::string(32, '0'), std::string(24, '0'), "", "", "", "58e2fccefa7e3061367f1d57a4e7455a"},
      {std::string(32, '0'), std::string(24, '0'), "", std::string(32, '0'),
       "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
      {k3, "cafebabefacedbaddecaf888", "", p3,
       "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
       "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985",
       "4d5c2af327cd64a62cf35abd2ba6fab4"},
      {k3, "cafebabefacedbaddecaf888", a4, p4,
       "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
       "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
       "5bc94fbc3221a5db94fae95ae7121a47"},
      {k3, "cafebabefacedbad", a4, p4,
       "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c7423"
       "73806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598",
       "3612d2e79e3b0785561be14aaca2fccb"},
      {k3,
       "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728"
       "c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b",
       a4, p4,
       "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca7"
       "01e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5",
       "619cc5aefffe0bfa462af43c1699d050"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.iv);
    CAPTURE(c.text.size());
    const Sealed s = Seal(Unhex(c.key), Unhex(c.iv), Unhex(c.aad), Unhex(c.text));
    EXPECT_EQ(Hex(s.ciphertext.data(), s.ciphertext.size()), c.ciphertext);
    EXPECT_EQ(Hex(s.tag.data(), 16), c.tag);
    const Sealed o = Open(Unhex(c.key), Unhex(c.iv), Unhex(c.aad), s.ciphertext);
    EXPECT_EQ(o.ciphertext, Unhex(c.text));
    EXPECT_EQ(o.tag, s.tag);
  }
}

TEST_CASE("the GCM kernel agrees with the library's GCM for random keys, IVs and lengths") {
  REQUIRE_GCM_KERNEL();
  const size_t iv_lengths[] = {0, 1, 8, 12, 15, 16, 17, 60, 64, 100};
  const size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 255, 256, 1000, 4099};
  uint32_t seed = 1;
  for (size_t iv_len : iv_lengths) {
    for (size_t len : lengths) {
      const size_t aad_len = (len * 7 + iv_len) % 150;
      CAPTURE(iv_len);
      CAPTURE(len);
      CAPTURE(aad_len);
      const std::string key = testing::RandomBytes(16, seed++);
      const std::string iv = testing::RandomBytes(iv_len, seed++);
      const std::string aad = testing::RandomBytes(aad_len, seed++);
      const std::string text = testing::RandomBytes(len, seed++);
      const Sealed expected = ReferenceSeal(key, iv, aad, text);
      const Sealed s = Seal(key, iv, aad, text);
      EXPECT_EQ(s.ciphertext, expected.ciphertext);
      EXPECT_EQ(Hex(s.tag.data(), 16), Hex(expected.tag.data(), 16));
    }
  }
}

TEST_CASE("GCM: every division of associated data and payload, in place or not, gives one result") {
  REQUIRE_GCM_KERNEL();
  const std::string key = testing::RandomBytes(16, 41);
  const std::string iv = testing::RandomBytes(12, 42);
  const std::string aad = testing::RandomBytes(200, 43);
  const std::string text = testing::RandomBytes(777, 44);
  const Sealed whole = Seal(key, iv, aad, text);
  const std::vector<int> divisions[] = {{1},   {0, 5},      {7},       {15, 1},  {16},
                                        {17},  {3, 0, 125}, {64, 0},   {127},    {128},
                                        {129}, {200, 9, 0}, {13, 300}, {1, 255}, {100, 28}};
  for (const std::vector<int>& d : divisions) {
    CAPTURE(d.front());
    CAPTURE(d.size());
    for (bool in_place : {false, true}) {
      CAPTURE(in_place);
      const Sealed s = Seal(key, iv, aad, text, d, in_place);
      EXPECT_EQ(s.ciphertext, whole.ciphertext);
      EXPECT_EQ(s.tag, whole.tag);
      const Sealed o = Open(key, iv, aad, whole.ciphertext, d, in_place);
      EXPECT_EQ(o.ciphertext, text);
      EXPECT_EQ(o.tag, whole.tag);
    }
  }
}

TEST_CASE("a 12-byte IV gives J0 = IV || 00000001 and other lengths go through GHASH") {
  REQUIRE_GCM_KERNEL();
  aes128_gcm_key k;
  aes128_gcm_set_key(&k, Bytes(testing::RandomBytes(16, 5)));
  const std::string iv = Unhex("000102030405060708090a0b");
  aes128_gcm_state st;
  memset(&st, 0xaa, sizeof(st));
  aes128_gcm_set_counter(&k, &st, Bytes(iv), 12);
  EXPECT_EQ(Hex(st.initial_counter, 16), "000102030405060708090a0b00000001");
  EXPECT_EQ(st.counter[0], 0x00010203u);
  EXPECT_EQ(st.counter[1], 0x04050607u);
  EXPECT_EQ(st.counter[2], 0x08090a0bu);
  EXPECT_EQ(st.counter[3], 2u);
  EXPECT_EQ(st.aad_length, 0xaaaaaaaaaaaaaaaaull);  // set_counter touches nothing else

  // An empty IV: J0 is zero and the first counter is 00..00 00000001.
  aes128_gcm_set_counter(&k, &st, nullptr, 0);
  EXPECT_EQ(Hex(st.initial_counter, 16), std::string(32, '0'));
  EXPECT_EQ(st.counter[0] | st.counter[1] | st.counter[2], 0u);
  EXPECT_EQ(st.counter[3], 1u);

  // A 16-byte IV is hashed, not copied.
  const std::string iv16 = Unhex("000102030405060708090a0b00000001");
  aes128_gcm_set_counter(&k, &st, Bytes(iv16), 16);
  EXPECT_NE(Hex(st.initial_counter, 16), "000102030405060708090a0b00000001");
}

TEST_CASE("the GCM counter word wraps from FFFFFFFF to 0 without touching the upper 96 bits") {
  REQUIRE_GCM_KERNEL();
  const std::string key = testing::RandomBytes(16, 9);
  aes128_gcm_key k;
  aes128_gcm_set_key(&k, Bytes(key));
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 128, &aes);
  const std::string iv = Unhex("cafebabefacedbaddecaf888");
  for (int len : {32, 200}) {  // single blocks and the eight-block loop
    CAPTURE(len);
    aes128_gcm_state st;
    aes128_gcm_reset(&st);
    aes128_gcm_set_counter12(&st, Bytes(iv));
    st.counter[3] = 0xffffffffu;
    std::string zeros(static_cast<size_t>(len), 0);
    aes128_gcm_encrypt_update(&k, &st, Bytes(zeros), len, reinterpret_cast<uint8_t*>(zeros.data()));
    EXPECT_EQ(st.counter[0], 0xcafebabeu);
    EXPECT_EQ(st.counter[1], 0xfacedbadu);
    EXPECT_EQ(st.counter[2], 0xdecaf888u);
    EXPECT_EQ(st.counter[3], static_cast<uint32_t>((len + 15) / 16 - 1));
    uint8_t block[16], keystream[16];
    memcpy(block, Bytes(iv), 12);
    memset(block + 12, 0xff, 4);
    aesni_encrypt(block, keystream, &aes);
    EXPECT_EQ(Hex(zeros.data(), 16), Hex(keystream, 16));
    memset(block + 12, 0, 4);
    aesni_encrypt(block, keystream, &aes);
    EXPECT_EQ(Hex(zeros.data() + 16, 16), Hex(keystream, 16));
  }
}

TEST_CASE("GCM edge cases: empty messages, GMAC, finalize once, zero-length calls") {
  REQUIRE_GCM_KERNEL();
  const std::string key = testing::RandomBytes(16, 21);
  const std::string iv = testing::RandomBytes(12, 22);
  aes128_gcm_key k;
  aes128_gcm_set_key(&k, Bytes(key));
  AES_KEY aes;
  aesni_set_encrypt_key(Bytes(key), 128, &aes);

  // Nothing at all: the tag is E(J0).
  const Sealed empty = Seal(key, iv, "", "");
  uint8_t j0[16], mask[16];
  memcpy(j0, Bytes(iv), 12);
  j0[12] = j0[13] = j0[14] = 0;
  j0[15] = 1;
  aesni_encrypt(j0, mask, &aes);
  EXPECT_EQ(Hex(empty.tag.data(), 16), Hex(mask, 16));

  // Associated data only is GMAC.
  const std::string aad = testing::RandomBytes(77, 23);
  EXPECT_EQ(Seal(key, iv, aad, "").tag, ReferenceSeal(key, iv, aad, "").tag);

  // aad_finalize does nothing on a multiple of 16; zero-length updates in
  // the middle of a partial block change nothing.
  aes128_gcm_state a, b;
  aes128_gcm_reset(&a);
  aes128_gcm_set_counter12(&a, Bytes(iv));
  aes128_gcm_aad_update(&k, &a, Bytes(aad), 32);
  b = a;
  aes128_gcm_aad_finalize(&k, &b);
  EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);
  aes128_gcm_aad_update(&k, &a, Bytes(aad), 5);
  b = a;
  aes128_gcm_aad_update(&k, &b, nullptr, 0);
  EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);
  aes128_gcm_aad_finalize(&k, &a);
  uint8_t out[8];
  aes128_gcm_encrypt_update(&k, &a, Bytes(aad), 3, out);
  b = a;
  aes128_gcm_encrypt_update(&k, &b, nullptr, 0, nullptr);
  EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);

  // A second finalize hashes the length block again.
  uint8_t tag1[16], tag2[16];
  aes128_gcm_finalize(&k, &a, tag1);
  aes128_gcm_finalize(&k, &a, tag2);
  EXPECT_NE(Hex(tag1, 16), Hex(tag2, 16));
}

}  // namespace
