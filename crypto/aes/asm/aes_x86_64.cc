#include "crypto/aes/aes_x86_64.h"

#include <string.h>

#include <array>

#include "crypto/cpu.h"
#include "crypto/mem.h"

namespace crypto_internal {
namespace {

// GF(2^8) arithmetic modulo x^8 + x^4 + x^3 + x + 1, for building the
// tables at compile time.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) p ^= a;
    const bool carry = (a & 0x80) != 0;
    a = static_cast<uint8_t>(a << 1);
    if (carry) a ^= 0x1b;
    b >>= 1;
  }
  return p;
}

constexpr std::array<uint8_t, 256> MakeSbox() {
  // Inverses through powers of the generator 3: x = 3^i has inverse
  // 3^(255 - i).
  std::array<uint8_t, 256> power{}, log{};
  uint8_t v = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = v;
    log[v] = static_cast<uint8_t>(i);
    v = GfMul(v, 3);
  }
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
    uint8_t b = inv;
    uint8_t r = 0x63;
    for (int i = 0; i < 5; ++i) {
      r ^= b;
      b = static_cast<uint8_t>((b << 1) | (b >> 7));
    }
    s[x] = r;
  }
  return s;
}

constexpr std::array<uint8_t, 256> kSbox = MakeSbox();

constexpr std::array<uint8_t, 256> MakeInvSbox() {
  std::array<uint8_t, 256> inv{};
  for (int x = 0; x < 256; ++x) inv[kSbox[x]] = static_cast<uint8_t>(x);
  return inv;
}

constexpr std::array<uint8_t, 256> kInvSbox = MakeInvSbox();

constexpr void PutMasks(std::array<uint8_t, kAesDecryptTableSize>& t, size_t at) {
  for (int i = 0; i < 8; ++i) {
    t[at + i] = 0x80;
    t[at + 8 + i] = 0xfe;
    t[at + 16 + i] = 0x1b;
  }
}

constexpr std::array<uint8_t, kAesEncryptTableSize> MakeEncryptTable() {
  std::array<uint8_t, kAesEncryptTableSize> t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = kSbox[x];
    const uint8_t col[4] = {GfMul(s, 2), s, s, GfMul(s, 3)};
    for (int i = 0; i < 8; ++i) t[8 * x + i] = col[i & 3];
  }
  for (int copy = 0; copy < 4; ++copy) {
    for (int x = 0; x < 256; ++x) t[2048 + 256 * copy + x] = kSbox[x];
  }
  uint8_t rcon = 1;
  for (int i = 0; i < 10; ++i) {
    t[3072 + 4 * i] = rcon;
    rcon = GfMul(rcon, 2);
  }
  for (int i = 0; i < 8; ++i) {
    t[3112 + i] = 0x80;
    t[3120 + i] = 0xfe;
    t[3128 + i] = 0x1b;
  }
  return t;
}

constexpr std::array<uint8_t, kAesDecryptTableSize> MakeDecryptTable() {
  std::array<uint8_t, kAesDecryptTableSize> t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = kInvSbox[x];
    const uint8_t col[4] = {GfMul(s, 0x0e), GfMul(s, 0x09), GfMul(s, 0x0d), GfMul(s, 0x0b)};
    for (int i = 0; i < 8; ++i) t[8 * x + i] = col[i & 3];
  }
  for (int group = 0; group < 4; ++group) {
    const size_t at = 2048 + 288 * group;
    for (int x = 0; x < 256; ++x) t[at + x] = kInvSbox[x];
    PutMasks(t, at + 256);
  }
  return t;
}

}  // namespace

alignas(64) constexpr std::array<uint8_t, kAesEncryptTableSize> aes_encrypt_table =
    MakeEncryptTable();
alignas(64) constexpr std::array<uint8_t, kAesDecryptTableSize> aes_decrypt_table =
    MakeDecryptTable();

namespace {

constexpr size_t kEncSboxOffset = 2048;
constexpr size_t kRconOffset = 3072;
constexpr size_t kDecSboxOffset = 2048;
constexpr size_t kDecGroupSize = 288;

inline uint32_t Load32(const void* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

inline void Store32(void* p, uint32_t v) { memcpy(p, &v, 4); }

inline uint32_t Rotr(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

// Keeps a value alive so that the compiler keeps a read that only serves
// to bring a cache line in.
inline void Touch(uint32_t v) { __asm__ volatile("" : : "r"(v)); }

// Reads one word from every 32-byte stretch of a 256-byte copy.
inline void TouchLines(const uint8_t* copy) {
  for (int i = 0; i < 256; i += 32) Touch(Load32(copy + i));
}

// Doubles each byte of w in GF(2^8).
inline uint32_t Xtime(uint32_t w) {
  const uint32_t high = w & 0x80808080u;
  return ((w << 1) & 0xfefefefeu) ^ ((high - (high >> 7)) & 0x1b1b1b1bu);
}

// Columns are little-endian words: byte i of the word is row i.
inline uint32_t MixColumn(uint32_t w) {
  const uint32_t x2 = Xtime(w);
  return x2 ^ Rotr(w ^ x2, 8) ^ Rotr(w, 16) ^ Rotr(w, 24);
}

inline uint32_t InvMixColumn(uint32_t w) {
  const uint32_t x2 = Xtime(w);
  const uint32_t x4 = Xtime(x2);
  const uint32_t x8 = Xtime(x4);
  const uint32_t x9 = x8 ^ w;
  const uint32_t xb = x9 ^ x2;
  const uint32_t xd = x9 ^ x4;
  const uint32_t xe = x8 ^ x4 ^ x2;
  return xe ^ Rotr(xb, 8) ^ Rotr(xd, 16) ^ Rotr(x9, 24);
}

inline uint32_t SubWord(const uint8_t* sbox, uint32_t w) {
  return static_cast<uint32_t>(sbox[w & 0xff]) |
         static_cast<uint32_t>(sbox[(w >> 8) & 0xff]) << 8 |
         static_cast<uint32_t>(sbox[(w >> 16) & 0xff]) << 16 |
         static_cast<uint32_t>(sbox[w >> 24]) << 24;
}

// Row r of output column c takes input column c + r (shift = 1, the
// encryption direction) or c - r (shift = 3, decryption).
inline uint32_t ShiftSub(const uint8_t* sbox, const uint32_t s[4], int c, int shift) {
  return static_cast<uint32_t>(sbox[s[c] & 0xff]) |
         static_cast<uint32_t>(sbox[(s[(c + shift) & 3] >> 8) & 0xff]) << 8 |
         static_cast<uint32_t>(sbox[(s[(c + 2 * shift) & 3] >> 16) & 0xff]) << 16 |
         static_cast<uint32_t>(sbox[s[(c + 3 * shift) & 3] >> 24]) << 24;
}

// The compact rounds over one 256-byte (inverse) S-box copy; MixColumns is
// arithmetic, and every line of the copy is read each round, so the lines
// touched do not depend on key or data.
template <bool kDecrypt>
void CompactRounds(const uint8_t in[16], uint8_t out[16], const AES_KEY* key,
                   const uint8_t* sbox) {
  constexpr int kShift = kDecrypt ? 3 : 1;
  const uint32_t* rk = key->round_keys;
  uint32_t s[4];
  for (int c = 0; c < 4; ++c) s[c] = Load32(in + 4 * c);
  TouchLines(sbox);
  const unsigned rounds = key->rounds;
  for (unsigned r = 1; r <= rounds; ++r) {
    for (int c = 0; c < 4; ++c) s[c] ^= rk[4 * (r - 1) + c];
    uint32_t t[4];
    for (int c = 0; c < 4; ++c) t[c] = ShiftSub(sbox, s, c, kShift);
    if (r != rounds) {
      for (int c = 0; c < 4; ++c) t[c] = kDecrypt ? InvMixColumn(t[c]) : MixColumn(t[c]);
      for (int i = 0; i < 256; i += 64) Touch(Load32(sbox + i));
    }
    memcpy(s, t, sizeof(s));
  }
  for (int c = 0; c < 4; ++c) Store32(out + 4 * c, s[c] ^ rk[4 * rounds + c]);
}

// The full-table rounds: a 32-bit read at byte offset k of an 8-byte entry
// is its column rotated by 8k bits, so one 2 KiB table serves all four row
// positions.
template <bool kDecrypt>
void FullRounds(const uint8_t in[16], uint8_t out[16], const AES_KEY* key) {
  constexpr int kShift = kDecrypt ? 3 : 1;
  const uint8_t* table = kDecrypt ? aes_decrypt_table.data() : aes_encrypt_table.data();
  const uint8_t* sbox = table + (kDecrypt ? kDecSboxOffset : kEncSboxOffset);
  const uint32_t* rk = key->round_keys;
  uint32_t s[4];
  for (int c = 0; c < 4; ++c) s[c] = Load32(in + 4 * c) ^ rk[c];
  const unsigned rounds = key->rounds;
  for (unsigned r = 1; r < rounds; ++r) {
    uint32_t t[4];
    for (int c = 0; c < 4; ++c) {
      t[c] = Load32(table + 8 * (s[c] & 0xff)) ^
             Load32(table + 8 * ((s[(c + kShift) & 3] >> 8) & 0xff) + 3) ^
             Load32(table + 8 * ((s[(c + 2 * kShift) & 3] >> 16) & 0xff) + 2) ^
             Load32(table + 8 * (s[(c + 3 * kShift) & 3] >> 24) + 1) ^ rk[4 * r + c];
    }
    memcpy(s, t, sizeof(s));
  }
  for (int c = 0; c < 4; ++c) {
    Store32(out + 4 * c, ShiftSub(sbox, s, c, kShift) ^ rk[4 * rounds + c]);
  }
}

// The copy (0-3) of the S-box for a frame at frame: bits 8 and 9 of its
// distance from the first copy plus bias, so that the copy in use and the
// stack fall on different cache sets.
inline const uint8_t* SboxCopy(const void* frame, const uint8_t* first, size_t stride,
                               uintptr_t bias) {
  const uintptr_t k =
      ((reinterpret_cast<uintptr_t>(frame) + bias - reinterpret_cast<uintptr_t>(first)) >> 8) & 3;
  return first + stride * k;
}

inline const uint8_t* EncryptCopy(const void* frame, uintptr_t bias) {
  return SboxCopy(frame, aes_encrypt_table.data() + kEncSboxOffset, 256, bias);
}

inline const uint8_t* DecryptCopy(const void* frame, uintptr_t bias) {
  return SboxCopy(frame, aes_decrypt_table.data() + kDecSboxOffset, kDecGroupSize, bias);
}

inline void Xor16(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 16; ++i) out[i] = a[i] ^ b[i];
}

// CBC over whole blocks with the given block function; in may equal out.
template <typename Block>
void CbcEncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t ivec[16],
                      Block block) {
  uint8_t chain[16];
  memcpy(chain, ivec, 16);
  for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    Xor16(chain, chain, in);
    block(chain, chain);
    memcpy(out, chain, 16);
  }
  memcpy(ivec, chain, 16);
}

template <typename Block>
void CbcDecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t ivec[16],
                      Block block) {
  uint8_t prev[16], cipher[16], plain[16];
  memcpy(prev, ivec, 16);
  for (size_t i = 0; i < blocks; ++i, in += 16, out += 16) {
    memcpy(cipher, in, 16);  // kept aside: out may be in
    block(cipher, plain);
    Xor16(out, plain, prev);
    memcpy(prev, cipher, 16);
  }
  memcpy(ivec, prev, 16);
  TESSEL_cleanse(plain, sizeof(plain));
}

}  // namespace

bool AesCbcUsesFullTables(size_t length) {
  return length >= 512 && length % 16 == 0 && (TESSEL_ia32cap_P[0] & (1u << 28)) == 0;
}

}  // namespace crypto_internal

extern "C" {

int asm_AES_set_encrypt_key(const uint8_t* user_key, int bits, AES_KEY* key) {
  using namespace crypto_internal;
  if (user_key == nullptr || key == nullptr) return -1;
  if (bits != 128 && bits != 192 && bits != 256) return -2;
  const uint8_t* sbox = aes_encrypt_table.data() + kEncSboxOffset;
  TouchLines(sbox);  // before any key-dependent lookup
  const int nk = bits / 32;
  const unsigned rounds = static_cast<unsigned>(nk + 6);
  const int total = 4 * (static_cast<int>(rounds) + 1);
  uint32_t* w = key->round_keys;
  for (int i = 0; i < nk; ++i) w[i] = Load32(user_key + 4 * i);
  const uint8_t* rcon = aes_encrypt_table.data() + kRconOffset;
  for (int i = nk; i < total; ++i) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = SubWord(sbox, Rotr(t, 8)) ^ Load32(rcon + 4 * (i / nk - 1));
    } else if (nk == 8 && i % nk == 4) {
      t = SubWord(sbox, t);
    }
    w[i] = w[i - nk] ^ t;
  }
  key->rounds = rounds;
  return 0;
}

int asm_AES_set_decrypt_key(const uint8_t* user_key, int bits, AES_KEY* key) {
  using namespace crypto_internal;
  const int ret = asm_AES_set_encrypt_key(user_key, bits, key);
  if (ret != 0) return ret;
  uint32_t* w = key->round_keys;
  const unsigned rounds = key->rounds;
  for (unsigned i = 0; i < rounds / 2; ++i) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t t = w[4 * i + c];
      w[4 * i + c] = w[4 * (rounds - i) + c];
      w[4 * (rounds - i) + c] = t;
    }
  }
  for (unsigned i = 4; i < 4 * rounds; ++i) w[i] = InvMixColumn(w[i]);
  return 0;
}

void asm_AES_encrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key) {
  using namespace crypto_internal;
  uint8_t frame;
  CompactRounds<false>(in, out, key, EncryptCopy(&frame, 768));
}

void asm_AES_decrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key) {
  using namespace crypto_internal;
  uint8_t frame;
  CompactRounds<true>(in, out, key, DecryptCopy(&frame, 768));
}

void asm_AES_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key,
                         uint8_t ivec[16], int enc) {
  using namespace crypto_internal;
  if (length == 0) return;
  if (AesCbcUsesFullTables(length)) {
    // Bring the round table and the first S-box copy in before the data
    // decides which lines are read.
    const uint8_t* table = enc ? aes_encrypt_table.data() : aes_decrypt_table.data();
    for (int i = 0; i < 2304; i += 32) Touch(Load32(table + i));
    const size_t blocks = length / 16;
    if (enc) {
      CbcEncryptBlocks(in, out, blocks, ivec,
                       [key](const uint8_t* i, uint8_t* o) { FullRounds<false>(i, o, key); });
    } else {
      CbcDecryptBlocks(in, out, blocks, ivec,
                       [key](const uint8_t* i, uint8_t* o) { FullRounds<true>(i, o, key); });
    }
    return;
  }
  uint8_t frame;
  if (enc) {
    const uint8_t* sbox = EncryptCopy(&frame, 760);
    auto block = [key, sbox](const uint8_t* i, uint8_t* o) {
      CompactRounds<false>(i, o, key, sbox);
    };
    const size_t whole = length / 16;
    CbcEncryptBlocks(in, out, whole, ivec, block);
    const size_t tail = length % 16;
    if (tail != 0) {
      // The final partial block goes out zero-padded and whole.
      uint8_t last[16] = {};
      memcpy(last, in + 16 * whole, tail);
      CbcEncryptBlocks(last, out + 16 * whole, 1, ivec, block);
    }
  } else {
    const uint8_t* sbox = DecryptCopy(&frame, 760);
    CbcDecryptBlocks(in, out, length / 16, ivec, [key, sbox](const uint8_t* i, uint8_t* o) {
      CompactRounds<true>(i, o, key, sbox);
    });
  }
}

}  // extern "C"
