#include "crypto/xts/xts.h"

#include <string.h>

#include "crypto/mem.h"

namespace {

struct Block {
  uint64_t w[2];  // little-endian words, low first
};

inline Block Load(const uint8_t* p) {
  Block b;
  memcpy(b.w, p, 16);
  return b;
}

inline void Store(uint8_t* p, const Block& b) { memcpy(p, b.w, 16); }

inline Block Xor(const Block& a, const Block& b) { return {{a.w[0] ^ b.w[0], a.w[1] ^ b.w[1]}}; }

// T * x in GF(2^128) with IEEE 1619's little-endian convention.
inline void Double(Block& t) {
  const uint64_t carry = t.w[1] >> 63;
  t.w[1] = (t.w[1] << 1) | (t.w[0] >> 63);
  t.w[0] = (t.w[0] << 1) ^ (0x87 & (0 - carry));
}

// XOR, block function, XOR.
inline Block Apply(const XTS128_CONTEXT* ctx, const Block& in, const Block& t) {
  uint8_t buf[16];
  Store(buf, Xor(in, t));
  ctx->data_block(buf, buf, ctx->data_key);
  const Block out = Xor(Load(buf), t);
  TESSEL_cleanse(buf, sizeof(buf));
  return out;
}

}  // namespace

extern "C" {

int CRYPTO_xts128_encrypt(const XTS128_CONTEXT* ctx, const uint8_t iv[16], const uint8_t* in,
                          uint8_t* out, size_t len, int enc) {
  if (len < 16) return 0;
  uint8_t tweak[16];
  ctx->tweak_block(iv, tweak, ctx->tweak_key);
  Block t = Load(tweak);
  TESSEL_cleanse(tweak, sizeof(tweak));

  // Decryption holds back the last whole block for the stealing step.
  if (!enc && len % 16 != 0) len -= 16;

  while (len >= 16) {
    Store(out, Apply(ctx, Load(in), t));
    in += 16;
    out += 16;
    len -= 16;
    if (len == 0) return 1;
    Double(t);
  }

  if (enc) {
    // The last full output block gives its head to the partial block and
    // takes the partial input in its place.
    uint8_t last[16];
    memcpy(last, out - 16, 16);
    for (size_t i = 0; i < len; i++) {
      const uint8_t c = last[i];
      last[i] = in[i];
      out[i] = c;
    }
    Store(out - 16, Apply(ctx, Load(last), t));
    TESSEL_cleanse(last, sizeof(last));
  } else {
    Block next = t;
    Double(next);
    uint8_t pp[16];
    Store(pp, Apply(ctx, Load(in), next));
    for (size_t i = 0; i < len; i++) {
      const uint8_t c = pp[i];
      pp[i] = in[16 + i];
      out[16 + i] = c;
    }
    Store(out, Apply(ctx, Load(pp), t));
    TESSEL_cleanse(pp, sizeof(pp));
  }
  return 1;
}

}  // extern "C"
