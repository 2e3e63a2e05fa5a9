#include "crypto/xts/xts.h"

#include <string.h>

#include "crypto/aes/aes.h"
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

namespace {

constexpr int kNidAes256Xts = 914;

// The cipher method's state: the two schedules and an XTS context whose
// key pointers point into this same record (set once each key is there).
struct AES_XTS_CIPHER_DATA {
  AES_KEY data_schedule;
  AES_KEY tweak_schedule;
  XTS128_CONTEXT xts;
};

AES_XTS_CIPHER_DATA* XtsData(EVP_CIPHER_CTX* ctx) {
  return static_cast<AES_XTS_CIPHER_DATA*>(ctx->cipher_state);
}

int aes_xts_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* iv, int enc) {
  AES_XTS_CIPHER_DATA* data = XtsData(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (key != nullptr) {
    const unsigned bits = ctx->key_length * 4;
    if (enc) {
      AES_set_encrypt_key(key, bits, &data->data_schedule);
      data->xts.data_block = reinterpret_cast<block128_f>(AES_encrypt);
    } else {
      AES_set_decrypt_key(key, bits, &data->data_schedule);
      data->xts.data_block = reinterpret_cast<block128_f>(AES_decrypt);
    }
    AES_set_encrypt_key(key + ctx->key_length / 2, bits, &data->tweak_schedule);
    data->xts.tweak_block = reinterpret_cast<block128_f>(AES_encrypt);
    data->xts.data_key = &data->data_schedule;
  }
  if (iv != nullptr) {
    data->xts.tweak_key = &data->tweak_schedule;
    memcpy(ctx->iv, iv, 16);
  }
  return 1;
}

int aes_xts_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  const AES_XTS_CIPHER_DATA* data = XtsData(ctx);
  if (data->xts.data_key == nullptr || data->xts.tweak_key == nullptr || out == nullptr ||
      in == nullptr || len < 16) {
    return 0;
  }
  return CRYPTO_xts128_encrypt(&data->xts, ctx->iv, in, out, len, ctx->encrypting);
}

int aes_xts_ctrl(EVP_CIPHER_CTX* ctx, int type, int, void* ptr) {
  AES_XTS_CIPHER_DATA* data = XtsData(ctx);
  if (type == EVP_CTRL_INIT) {
    data->xts.data_key = nullptr;
    data->xts.tweak_key = nullptr;
    return 1;
  }
  if (type == EVP_CTRL_COPY) {
    // The copy's state is a byte copy: point its keys at its own schedules.
    AES_XTS_CIPHER_DATA* copy = XtsData(static_cast<EVP_CIPHER_CTX*>(ptr));
    if (data->xts.data_key != nullptr) {
      if (data->xts.data_key != &data->data_schedule) return 0;
      copy->xts.data_key = &copy->data_schedule;
    }
    if (data->xts.tweak_key != nullptr) {
      if (data->xts.tweak_key != &data->tweak_schedule) return 0;
      copy->xts.tweak_key = &copy->tweak_schedule;
    }
    return 1;
  }
  return -1;
}

const EVP_CIPHER kAes256Xts = {
    kNidAes256Xts,
    1,
    64,
    16,
    sizeof(AES_XTS_CIPHER_DATA),
    EVP_CIPH_XTS_MODE | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CUSTOM_IV | EVP_CIPH_CTRL_INIT |
        EVP_CIPH_CUSTOM_COPY,
    nullptr,
    aes_xts_init_key,
    aes_xts_cipher,
    nullptr,
    aes_xts_ctrl,
};

}  // namespace

extern "C" {

const EVP_CIPHER* EVP_aes_256_xts(void) { return &kAes256Xts; }

}  // extern "C"
