#include "crypto/vmac/moo/aes128_vcm.h"

#include <string.h>

#include <string>
#include <vector>

#include "crypto/cpu.h"
#include "crypto/test_util.h"
#include "crypto/vmac/poly127.h"
#include "crypto/vmac/rijndael.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_internal::AddFold;
using crypto_internal::Make128;
using crypto_internal::MultiplyFold;
using crypto_internal::u128;
using crypto_test::Bytes;
using crypto_test::Hex;

u128 LoadLE128(const uint8_t* p) {
  uint64_t lo, hi;
  memcpy(&lo, p, 8);
  memcpy(&hi, p + 8, 8);
  return Make128(hi, lo);
}

// The construction computed in one pass over whole buffers, for the
// incremental implementations to agree with.
class Reference {
 public:
  explicit Reference(const std::string& key) {
    rijndaelKeySetupEnc(rk_, Bytes(key), 128);
    for (uint32_t i = 0; i < 8; i++) {
      uint8_t block[16] = {};
      memcpy(block + 12, &i, 4);
      Aes(block, block);
      memcpy(&nh_key_[2 * i], block, 16);
    }
    uint8_t p1[16] = {}, p2[16] = {};
    p1[8] = p2[8] = p2[12] = 1;
    Aes(p1, p1);
    Aes(p2, p2);
    const u128 mask = Make128(crypto_internal::kPolyKeyMask, crypto_internal::kPolyKeyMask);
    k1_ = LoadLE128(p1) & mask;
    k2_ = LoadLE128(p2) & mask;
  }

  std::string DerivedCounter(const std::string& nonce) const {
    u128 acc = k1_;
    bool absorbed = false;
    HashPart(nonce, &acc, &absorbed);
    return Bytes128(Close(acc, Make128((nonce.size() % 128) * 8, 0)));
  }

  // Ciphertext followed by the tag; counter is advanced as the kernel does.
  std::string Seal(std::string counter, const std::string& aad, const std::string& text) const {
    std::string ct = text;
    for (size_t i = 0; i < ct.size(); i += 16) {
      uint8_t ks[16];
      NextKeystream(&counter, ks);
      for (size_t j = 0; j < 16 && i + j < ct.size(); j++) ct[i + j] ^= static_cast<char>(ks[j]);
    }
    u128 acc = k1_;
    bool absorbed = false;
    HashPart(aad, &acc, &absorbed);
    HashPart(ct, &acc, &absorbed);
    const u128 h = Close(acc, Make128((ct.size() % 128) * 8, aad.size() * 8));
    uint8_t mask[16];
    NextKeystream(&counter, mask);
    return ct + Bytes128(h + LoadLE128(mask));
  }

 private:
  void Aes(const uint8_t in[16], uint8_t out[16]) const { rijndaelEncrypt(rk_, 10, in, out); }

  void NextKeystream(std::string* counter, uint8_t out[16]) const {
    Aes(Bytes(*counter), out);
    uint32_t c;
    memcpy(&c, counter->data(), 4);
    c++;
    memcpy(counter->data(), &c, 4);
  }

  void HashPart(const std::string& part, u128* acc, bool* absorbed) const {
    for (size_t start = 0; start < part.size(); start += 128) {
      std::string chunk = part.substr(start, 128);
      chunk.resize((chunk.size() + 15) / 16 * 16, 0);
      u128 sum = 0;
      for (size_t j = 0; j < chunk.size() / 16; j++) {
        uint64_t m0, m1;
        memcpy(&m0, chunk.data() + 16 * j, 8);
        memcpy(&m1, chunk.data() + 16 * j + 8, 8);
        sum += u128{m0 + nh_key_[2 * j]} * (m1 + nh_key_[2 * j + 1]);
      }
      const u128 nh = sum & Make128((uint64_t{1} << 62) - 1, ~uint64_t{0});
      *acc = *absorbed ? AddFold(MultiplyFold(*acc, k1_), nh) : AddFold(*acc, nh);
      *absorbed = true;
    }
  }

  u128 Close(u128 acc, u128 lengths) const {
    const u128 y = MultiplyFold(AddFold(acc, lengths), k1_);
    return AddFold(MultiplyFold(y, k2_), y);
  }

  static std::string Bytes128(u128 v) {
    std::string out(16, 0);
    const uint64_t lo = static_cast<uint64_t>(v), hi = static_cast<uint64_t>(v >> 64);
    memcpy(out.data(), &lo, 8);
    memcpy(out.data() + 8, &hi, 8);
    return out;
  }

  uint32_t rk_[44];
  uint64_t nh_key_[16];
  u128 k1_, k2_;
};

struct Table {
  const char* name;
  const aes128_vcm_vtable* vtable;
};

// The tables this processor can run; the AES-NI one is skipped visibly
// where the instructions are missing.
std::vector<Table> Tables() {
  std::vector<Table> tables = {{"portable", &aes128_vcm_vtable_default}};
  if ((TESSEL_ia32cap_P[1] & kTesselCap1Aesni) != 0) {
    tables.push_back({"AES-NI", &aes128_vcm_vtable_aesni});
  } else {
    MESSAGE("no AES-NI here: the AES-NI table is not run");
  }
  return tables;
}

struct Run {
  std::string output;  // text or plaintext
  std::string tag;
  std::string counter;  // after finalize
};

// One message through a table, with the associated data and the text given
// in pieces of the listed sizes (cycled; 0 is a zero-length call).
Run Crypt(const aes128_vcm_vtable* t, const std::string& key, const std::string& nonce,
          const std::string& aad, const std::string& text, bool decrypt,
          const std::vector<int>& pieces = {}, bool in_place = false, uint32_t start_counter = 0) {
  aes128_vcm_key k;
  t->set_key(&k, Bytes(key));
  aes128_vcm_state st;
  t->reset(&k, &st);
  t->set_counter(&k, &st, Bytes(nonce), static_cast<int>(nonce.size()));
  if (start_counter != 0) memcpy(st.counter, &start_counter, 4);
  size_t piece = 0;
  auto next = [&](size_t left) {
    if (pieces.empty()) return left;
    const size_t n = static_cast<size_t>(pieces[piece++ % pieces.size()]);
    return n < left ? n : left;
  };
  for (size_t off = 0; off < aad.size();) {
    const size_t n = next(aad.size() - off);
    t->aad_update(&k, &st, Bytes(aad) + off, static_cast<int>(n));
    off += n;
  }
  t->aad_finalize(&k, &st);
  std::string out = in_place ? text : std::string(text.size(), 0);
  uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
  const uint8_t* in = in_place ? o : Bytes(text);
  for (size_t off = 0; off < text.size();) {
    const size_t n = next(text.size() - off);
    (decrypt ? t->decrypt_update : t->encrypt_update)(&k, &st, in + off, static_cast<int>(n),
                                                      o + off);
    off += n;
  }
  uint8_t tag[18];
  tag[0] = tag[17] = 0xee;
  t->finalize(&k, &st, tag + 1);
  EXPECT_EQ(tag[0], 0xee);  // exactly 16 bytes written
  EXPECT_EQ(tag[17], 0xee);
  return {out, std::string(reinterpret_cast<char*>(tag + 1), 16),
          std::string(reinterpret_cast<char*>(st.counter), 16)};
}

TEST_CASE("multiply-fold is multiplication modulo 2^127 - 1 and fold keeps the congruence") {
  const u128 p = (u128{1} << 127) - 1;
  auto slow_multiply = [&](u128 a, u128 k) {
    a %= p;
    u128 r = 0;
    for (int bit = 126; bit >= 0; bit--) {
      r = (r << 1) % p;  // r < 2^127, so r << 1 fits
      if (((k % p) >> bit) & 1) r = (r + a) % p;
    }
    return r;
  };
  for (uint32_t seed = 1; seed <= 50; seed++) {
    CAPTURE(seed);
    const std::string bytes = testing::RandomBytes(32, seed);
    const u128 a = crypto_internal::Fold(LoadLE128(Bytes(bytes)));
    const u128 mask = Make128(crypto_internal::kPolyKeyMask, crypto_internal::kPolyKeyMask);
    const u128 k = LoadLE128(Bytes(bytes) + 16) & mask;
    EXPECT(MultiplyFold(a, k) % p == slow_multiply(a, k));
    EXPECT(MultiplyFold(a, k) <= (u128{1} << 127));
  }
  EXPECT(crypto_internal::Fold(~u128{0}) == p + 1);  // folded, not fully reduced
  EXPECT(crypto_internal::Fold(u128{1} << 127) == 1);
}

TEST_CASE("both VCM tables agree with the construction over the tables of lengths") {
  const size_t text_lengths[] = {0,   1,   15,  16,  17,  127, 128, 129,
                                 255, 256, 257, 384, 512, 640, 1000};
  const size_t aad_lengths[] = {0, 1, 5, 15, 16, 127, 128, 129, 300};
  const std::string key = testing::RandomBytes(16, 1);
  const std::string nonce = testing::RandomBytes(12, 2);
  const Reference ref(key);
  std::string counter = std::string("\x01\x00\x00\x00", 4) + nonce;
  for (const Table& t : Tables()) {
    for (size_t aad_len : aad_lengths) {
      for (size_t len : text_lengths) {
        CAPTURE(t.name);
        CAPTURE(aad_len);
        CAPTURE(len);
        const std::string aad = testing::RandomBytes(aad_len, 3);
        const std::string text = testing::RandomBytes(len, 4);
        const std::string sealed = ref.Seal(counter, aad, text);
        const Run r = Crypt(t.vtable, key, nonce, aad, text, false);
        EXPECT_EQ(Hex(r.output.data(), len), Hex(sealed.data(), len));
        EXPECT_EQ(Hex(r.tag.data(), 16), Hex(sealed.data() + len, 16));
        // The mask used the counter after the text, then advanced once more.
        uint32_t c;
        memcpy(&c, r.counter.data(), 4);
        EXPECT_EQ(c, 1 + (len + 15) / 16 + 1);
        EXPECT_EQ(r.counter.substr(4), nonce);
        const Run d = Crypt(t.vtable, key, nonce, aad, r.output, true);
        EXPECT_EQ(d.output, text);
        EXPECT_EQ(d.tag, r.tag);
      }
    }
  }
}

TEST_CASE("VCM: every division of associated data and text, in place or not, gives one result") {
  const std::string key = testing::RandomBytes(16, 5);
  const std::string nonce = testing::RandomBytes(12, 6);
  const std::string aad = testing::RandomBytes(300, 7);
  const std::string text = testing::RandomBytes(1000, 8);
  const Run whole = Crypt(&aes128_vcm_vtable_default, key, nonce, aad, text, false);
  const std::vector<int> divisions[] = {{1},   {0, 1},   {7},   {16},      {129},    {15, 1},
                                        {17},  {3, 125}, {128}, {0, 200},  {127, 2}, {8, 120, 0},
                                        {255}, {256, 5}, {33},  {112, 16}, {640}};
  for (const Table& t : Tables()) {
    for (const std::vector<int>& d : divisions) {
      for (bool in_place : {false, true}) {
        CAPTURE(t.name);
        CAPTURE(d.front());
        CAPTURE(d.size());
        CAPTURE(in_place);
        const Run r = Crypt(t.vtable, key, nonce, aad, text, false, d, in_place);
        EXPECT_EQ(r.output, whole.output);
        EXPECT_EQ(r.tag, whole.tag);
        EXPECT_EQ(r.counter, whole.counter);
        const Run o = Crypt(t.vtable, key, nonce, aad, whole.output, true, d, in_place);
        EXPECT_EQ(o.output, text);
        EXPECT_EQ(o.tag, whole.tag);
      }
    }
  }
}

TEST_CASE("a 12-byte nonce gives 01 00 00 00 || N; other lengths derive a block without AES") {
  const std::string key = testing::RandomBytes(16, 9);
  const Reference ref(key);
  const size_t lengths[] = {0, 1, 7, 8, 13, 15, 16, 17, 20, 24, 31, 32, 33, 48, 64, 100, 128, 300};
  for (const Table& t : Tables()) {
    aes128_vcm_key k;
    t.vtable->set_key(&k, Bytes(key));
    const std::string n12 = testing::RandomBytes(12, 10);
    aes128_vcm_state st;
    memset(&st, 0x77, sizeof(st));
    t.vtable->set_counter(&k, &st, Bytes(n12), 12);
    EXPECT_EQ(Hex(st.counter, 16), "01000000" + Hex(n12.data(), 12));
    EXPECT_EQ(st.aad_length, 0x7777777777777777ull);  // nothing else touched
    for (size_t len : lengths) {
      CAPTURE(t.name);
      CAPTURE(len);
      const std::string nonce = testing::RandomBytes(len, static_cast<uint32_t>(len) + 11);
      t.vtable->set_counter(&k, &st, Bytes(nonce), static_cast<int>(len));
      const std::string derived(reinterpret_cast<char*>(st.counter), 16);
      EXPECT_EQ(Hex(derived.data(), 16), Hex(ref.DerivedCounter(nonce).data(), 16));
      EXPECT_EQ(st.aad_length, 0x7777777777777777ull);
      // Every nonce byte enters the block.
      for (size_t i = 0; i < len; i += (len > 40 ? 7 : 1)) {
        std::string changed = nonce;
        changed[i] ^= 0x01;
        aes128_vcm_state other;
        t.vtable->set_counter(&k, &other, Bytes(changed), static_cast<int>(len));
        EXPECT_NE(Hex(other.counter, 16), Hex(derived.data(), 16));
      }
      // The whole message under a derived counter agrees with the reference.
      const std::string text = testing::RandomBytes(200, 12);
      const Run r = Crypt(t.vtable, key, nonce, "ad", text, false);
      EXPECT_EQ(r.output + r.tag, ref.Seal(derived, "ad", text));
    }
  }
}

TEST_CASE("the VCM block counter wraps from FFFFFFFF to 0 without touching the nonce") {
  const std::string key = testing::RandomBytes(16, 13);
  const std::string nonce = testing::RandomBytes(12, 14);
  const Reference ref(key);
  const std::string text = testing::RandomBytes(400, 15);
  std::string counter = std::string("\xfe\xff\xff\xff", 4) + nonce;
  const std::string sealed = ref.Seal(counter, "", text);
  for (const Table& t : Tables()) {
    for (const std::vector<int>& d :
         {std::vector<int>{}, std::vector<int>{16}, std::vector<int>{5}}) {
      CAPTURE(t.name);
      CAPTURE(d.size());
      const Run r = Crypt(t.vtable, key, nonce, "", text, false, d, false, 0xfffffffeu);
      EXPECT_EQ(r.output + r.tag, sealed);
      uint32_t c;
      memcpy(&c, r.counter.data(), 4);
      EXPECT_EQ(c, static_cast<uint32_t>(0xfffffffeu + 25 + 1));
      EXPECT_EQ(r.counter.substr(4), nonce);
    }
  }
}

TEST_CASE("VCM key setup: both tables derive the same hash keys, from an unaligned key too") {
  const std::string bytes = testing::RandomBytes(17, 16);
  const std::string key = bytes.substr(1);
  aes128_vcm_key a, b;
  aes128_vcm_vtable_default.set_key(&a, Bytes(bytes) + 1);  // odd address
  const Reference ref(key);
  const std::string text = testing::RandomBytes(130, 17);
  EXPECT_EQ(
      Crypt(&aes128_vcm_vtable_default, key, std::string(12, 'n'), "", text, false).output,
      ref.Seal(std::string("\x01\x00\x00\x00", 4) + std::string(12, 'n'), "", text).substr(0, 130));
  if ((TESSEL_ia32cap_P[1] & kTesselCap1Aesni) == 0) {
    MESSAGE("no AES-NI here: the AES-NI key setup is not run");
    return;
  }
  aes128_vcm_vtable_aesni.set_key(&b, Bytes(bytes) + 1);
  EXPECT_EQ(memcmp(a.nh_key, b.nh_key, sizeof(a.nh_key)), 0);
  EXPECT_EQ(memcmp(a.poly_key, b.poly_key, sizeof(a.poly_key)), 0);
  for (uint64_t w : a.poly_key) EXPECT_EQ(w & ~crypto_internal::kPolyKeyMask, 0u);
}

TEST_CASE("the VCM table is selected once from CPUID's AES bit and is_supported is never 0") {
  const uint32_t aes = TESSEL_ia32cap_P[1] & kTesselCap1Aesni;
  EXPECT_EQ(aes128_vcm_vtable_default.is_supported, 1);
  EXPECT_EQ(static_cast<uint32_t>(aes128_vcm_vtable_aesni.is_supported), aes);
  EXPECT(aes128_vcm_impl() == (aes != 0 ? &aes128_vcm_vtable_aesni : &aes128_vcm_vtable_default));
  EXPECT_NE(aes128_vcm_is_supported(), 0);
  EXPECT_EQ(aes128_vcm_is_supported(), aes != 0 ? 0x2000000 : 1);
  const bool same_reset = aes128_vcm_vtable_aesni.reset == aes128_vcm_vtable_default.reset;
  EXPECT(same_reset);
}

TEST_CASE("the public VCM functions seal and open through the selected table") {
  const std::string key = testing::RandomBytes(16, 18);
  const std::string nonce = testing::RandomBytes(12, 19);
  const std::string aad = testing::RandomBytes(13, 20);
  const std::string text = testing::RandomBytes(333, 21);
  aes128_vcm_key k;
  aes128_vcm_set_key(&k, Bytes(key));
  aes128_vcm_state st;
  aes128_vcm_reset(&k, &st);
  aes128_vcm_set_counter(&k, &st, Bytes(nonce), 12);
  aes128_vcm_aad_update(&k, &st, Bytes(aad), 13);
  aes128_vcm_aad_finalize(&k, &st);
  std::string out(text.size(), 0);
  aes128_vcm_encrypt_update(&k, &st, Bytes(text), 100, reinterpret_cast<uint8_t*>(out.data()));
  aes128_vcm_encrypt_update(&k, &st, nullptr, 0, nullptr);  // inside an open block
  aes128_vcm_encrypt_update(&k, &st, Bytes(text) + 100, 233,
                            reinterpret_cast<uint8_t*>(out.data()) + 100);
  uint8_t tag[16];
  aes128_vcm_finalize(&k, &st, tag);
  const Reference ref(key);
  EXPECT_EQ(out + std::string(reinterpret_cast<char*>(tag), 16),
            ref.Seal(std::string("\x01\x00\x00\x00", 4) + nonce, aad, text));

  // Empty associated data and text: the mask uses block counter 1.
  aes128_vcm_reset(&k, &st);
  aes128_vcm_set_counter12(&st, Bytes(nonce));
  aes128_vcm_aad_finalize(&k, &st);
  aes128_vcm_finalize(&k, &st, tag);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tag), 16),
            ref.Seal(std::string("\x01\x00\x00\x00", 4) + nonce, "", ""));
  EXPECT_EQ(st.counter[0], 2);
}

}  // namespace
