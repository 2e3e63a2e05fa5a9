#include "crypto/vmac/rijndael.h"

namespace crypto_internal {
namespace {

constexpr uint8_t XTime(uint8_t a) {
  return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) != 0 ? 0x1b : 0));
}

constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  for (; b != 0; b >>= 1, a = XTime(a)) {
    if ((b & 1) != 0) r ^= a;
  }
  return r;
}

constexpr uint32_t Pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return (uint32_t{b0} << 24) | (uint32_t{b1} << 16) | (uint32_t{b2} << 8) | b3;
}

constexpr uint32_t RotateRight8(uint32_t w) { return (w >> 8) | (w << 24); }

// The tables are computed at compile time from the field arithmetic: the
// S-box is the multiplicative inverse followed by the affine map.
constexpr RijndaelTables MakeTables() {
  RijndaelTables t{};
  uint8_t sbox[256] = {};
  uint8_t inverse_sbox[256] = {};
  // Powers of the generator 03 give the logarithms that invert elements.
  uint8_t exp[255] = {};
  uint8_t log[256] = {};
  uint8_t g = 1;
  for (int i = 0; i < 255; i++, g = Mul(g, 3)) {
    exp[i] = g;
    log[g] = static_cast<uint8_t>(i);
  }
  for (int x = 0; x < 256; x++) {
    const uint8_t inv = x == 0 ? 0 : exp[(255 - log[x]) % 255];
    uint8_t s = inv;
    for (int shift = 1; shift <= 4; shift++) {
      s ^= static_cast<uint8_t>((inv << shift) | (inv >> (8 - shift)));
    }
    s ^= 0x63;
    sbox[x] = s;
    inverse_sbox[s] = static_cast<uint8_t>(x);
  }
  for (int x = 0; x < 256; x++) {
    const uint8_t s = sbox[x];
    const uint8_t si = inverse_sbox[x];
    t.Te[0][x] = Pack(Mul(s, 2), s, s, Mul(s, 3));
    t.Td[0][x] = Pack(Mul(si, 0x0e), Mul(si, 0x09), Mul(si, 0x0d), Mul(si, 0x0b));
    for (int n = 1; n < 4; n++) {
      t.Te[n][x] = RotateRight8(t.Te[n - 1][x]);
      t.Td[n][x] = RotateRight8(t.Td[n - 1][x]);
    }
    t.Te[4][x] = Pack(s, s, s, s);
    t.Td[4][x] = Pack(si, si, si, si);
  }
  uint8_t rc = 1;
  for (int i = 0; i < 10; i++, rc = XTime(rc)) t.rcon[i] = uint32_t{rc} << 24;
  return t;
}

}  // namespace

constinit const RijndaelTables kRijndaelTables = MakeTables();

}  // namespace crypto_internal

namespace {

using crypto_internal::kRijndaelTables;

constexpr const uint32_t (&Te0)[256] = kRijndaelTables.Te[0];
constexpr const uint32_t (&Te1)[256] = kRijndaelTables.Te[1];
constexpr const uint32_t (&Te2)[256] = kRijndaelTables.Te[2];
constexpr const uint32_t (&Te3)[256] = kRijndaelTables.Te[3];
constexpr const uint32_t (&Te4)[256] = kRijndaelTables.Te[4];
constexpr const uint32_t (&Td0)[256] = kRijndaelTables.Td[0];
constexpr const uint32_t (&Td1)[256] = kRijndaelTables.Td[1];
constexpr const uint32_t (&Td2)[256] = kRijndaelTables.Td[2];
constexpr const uint32_t (&Td3)[256] = kRijndaelTables.Td[3];
constexpr const uint32_t (&Td4)[256] = kRijndaelTables.Td[4];

inline uint32_t GetU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

inline uint32_t B0(uint32_t w) { return w >> 24; }
inline uint32_t B1(uint32_t w) { return (w >> 16) & 0xff; }
inline uint32_t B2(uint32_t w) { return (w >> 8) & 0xff; }
inline uint32_t B3(uint32_t w) { return w & 0xff; }

// SubWord of w, byte by byte through the replicated S-box.
inline uint32_t SubWord(uint32_t w) {
  return (Te4[B0(w)] & 0xff000000) ^ (Te4[B1(w)] & 0x00ff0000) ^ (Te4[B2(w)] & 0x0000ff00) ^
         (Te4[B3(w)] & 0x000000ff);
}

inline uint32_t RotWord(uint32_t w) { return (w << 8) | (w >> 24); }

// One full encryption round of columns s into t with round key rk.
inline void EncryptRound(const uint32_t s[4], uint32_t t[4], const uint32_t* rk) {
  for (int c = 0; c < 4; c++) {
    t[c] = Te0[B0(s[c])] ^ Te1[B1(s[(c + 1) & 3])] ^ Te2[B2(s[(c + 2) & 3])] ^
           Te3[B3(s[(c + 3) & 3])] ^ rk[c];
  }
}

inline void DecryptRound(const uint32_t s[4], uint32_t t[4], const uint32_t* rk) {
  for (int c = 0; c < 4; c++) {
    t[c] = Td0[B0(s[c])] ^ Td1[B1(s[(c + 3) & 3])] ^ Td2[B2(s[(c + 2) & 3])] ^
           Td3[B3(s[(c + 1) & 3])] ^ rk[c];
  }
}

}  // namespace

int rijndaelKeySetupEnc(uint32_t* rk, const uint8_t* key, int key_bits) {
  int nk;
  switch (key_bits) {
    case 128: nk = 4; break;
    case 192: nk = 6; break;
    case 256: nk = 8; break;
    default: return 0;
  }
  const int rounds = nk + 6;
  for (int i = 0; i < nk; i++) rk[i] = GetU32(key + 4 * i);
  for (int i = nk; i < 4 * (rounds + 1); i++) {
    uint32_t t = rk[i - 1];
    if (i % nk == 0) {
      t = SubWord(RotWord(t)) ^ kRijndaelTables.rcon[i / nk - 1];
    } else if (nk == 8 && i % nk == 4) {
      t = SubWord(t);
    }
    rk[i] = rk[i - nk] ^ t;
  }
  return rounds;
}

int rijndaelKeySetupDec(uint32_t* rk, const uint8_t* key, int key_bits) {
  const int rounds = rijndaelKeySetupEnc(rk, key, key_bits);
  if (rounds == 0) return 0;
  for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4) {
    for (int c = 0; c < 4; c++) {
      const uint32_t t = rk[i + c];
      rk[i + c] = rk[j + c];
      rk[j + c] = t;
    }
  }
  // InvMixColumns of every inner round key: Td0..3 of S[x] undo the S-box
  // that Td applies, leaving the column mix.
  for (int i = 4; i < 4 * rounds; i++) {
    const uint32_t w = rk[i];
    rk[i] = Td0[Te4[B0(w)] & 0xff] ^ Td1[Te4[B1(w)] & 0xff] ^ Td2[Te4[B2(w)] & 0xff] ^
            Td3[Te4[B3(w)] & 0xff];
  }
  return rounds;
}

void rijndaelEncrypt(const uint32_t* rk, int rounds, const uint8_t in[16], uint8_t out[16]) {
  uint32_t s[4], t[4];
  for (int c = 0; c < 4; c++) s[c] = GetU32(in + 4 * c) ^ rk[c];
  // Two rounds per pass; the last pass stops before the final round.
  for (int r = rounds >> 1;;) {
    EncryptRound(s, t, rk + 4);
    rk += 8;
    if (--r == 0) break;
    EncryptRound(t, s, rk);
  }
  for (int c = 0; c < 4; c++) {
    const uint32_t w = (Te4[B0(t[c])] & 0xff000000) ^ (Te4[B1(t[(c + 1) & 3])] & 0x00ff0000) ^
                       (Te4[B2(t[(c + 2) & 3])] & 0x0000ff00) ^
                       (Te4[B3(t[(c + 3) & 3])] & 0x000000ff) ^ rk[c];
    PutU32(out + 4 * c, w);
  }
}

void rijndaelDecrypt(const uint32_t* rk, int rounds, const uint8_t in[16], uint8_t out[16]) {
  uint32_t s[4], t[4];
  for (int c = 0; c < 4; c++) s[c] = GetU32(in + 4 * c) ^ rk[c];
  for (int r = rounds >> 1;;) {
    DecryptRound(s, t, rk + 4);
    rk += 8;
    if (--r == 0) break;
    DecryptRound(t, s, rk);
  }
  for (int c = 0; c < 4; c++) {
    const uint32_t w = (Td4[B0(t[c])] & 0xff000000) ^ (Td4[B1(t[(c + 3) & 3])] & 0x00ff0000) ^
                       (Td4[B2(t[(c + 2) & 3])] & 0x0000ff00) ^
                       (Td4[B3(t[(c + 1) & 3])] & 0x000000ff) ^ rk[c];
    PutU32(out + 4 * c, w);
  }
}
