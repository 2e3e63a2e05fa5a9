#include "crypto/cipher/e_aes.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/aes/aesni.h"
#include "crypto/aes/bsaes.h"
#include "crypto/aes/vpaes.h"
#include "crypto/cipher/cipher.h"
#include "crypto/cpu.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/rand/rand.h"

namespace crypto_internal {

bool aesni_capable() { return (TESSEL_ia32cap_P[1] & kTesselCap1Aesni) != 0; }

ctr128_f aes_ctr_set_key(AES_KEY* schedule, GCM128_CONTEXT* gcm, block128_f* block_out,
                         const uint8_t* key, size_t key_len) {
  const int bits = static_cast<int>(key_len * 8);
  block128_f block;
  ctr128_f ctr;
  if (aesni_capable()) {
    aesni_set_encrypt_key(key, bits, schedule);
    block = reinterpret_cast<block128_f>(aesni_encrypt);
    ctr = reinterpret_cast<ctr128_f>(aesni_ctr32_encrypt_blocks);
  } else {
    AES_set_encrypt_key(key, static_cast<unsigned>(bits), schedule);
    block = reinterpret_cast<block128_f>(AES_encrypt);
    // Eight blocks at a time bit-sliced, constant time, with SSSE3.
    ctr = (TESSEL_ia32cap_P[1] & kTesselCap1Ssse3) != 0
              ? reinterpret_cast<ctr128_f>(bsaes_ctr32_encrypt_blocks)
              : nullptr;
  }
  if (gcm != nullptr) CRYPTO_gcm128_init(gcm, schedule, block);
  if (block_out != nullptr) *block_out = block;
  return ctr;
}

}  // namespace crypto_internal

namespace {

using crypto_internal::aes_ctr_set_key;
using crypto_internal::aesni_capable;

// SSSE3, for the vector-permute kernels.
bool vpaes_capable() { return (TESSEL_ia32cap_P[1] & kTesselCap1Ssse3) != 0; }

typedef void (*aes_cbc_f)(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                          uint8_t ivec[16], int enc);

// State of the ECB, CBC, CTR and OFB ciphers: the schedule with the block
// function of the implementation that built it, and the multi-block
// function of the mode, if any.
struct AesState {
  AES_KEY ks;
  block128_f block;
  aes_cbc_f cbc;
  ctr128_f ctr;
};

// State of the GCM ciphers.
struct AesGcmState {
  AES_KEY ks;
  int key_set;
  int iv_set;
  GCM128_CONTEXT gcm;
  uint8_t* iv;  // the context's own iv field, or a heap block for IVs over 16 bytes
  int ivlen;
  int taglen;  // -1 while no tag exists
  int iv_gen;  // the fixed-plus-invocation IV generator is armed
  ctr128_f ctr;
};

AesState* StateOf(EVP_CIPHER_CTX* ctx) { return static_cast<AesState*>(ctx->cipher_state); }
AesGcmState* GcmStateOf(EVP_CIPHER_CTX* ctx) {
  return static_cast<AesGcmState*>(ctx->cipher_state);
}

uint32_t Mode(const EVP_CIPHER_CTX* ctx) { return ctx->cipher->flags & EVP_CIPH_MODE_MASK; }

bool DecryptsBlocks(const EVP_CIPHER_CTX* ctx, int enc) {
  const uint32_t mode = Mode(ctx);
  return !enc && (mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE);
}

int aes_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* /*iv*/, int enc) {
  AesState* st = StateOf(ctx);
  const unsigned bits = ctx->key_length * 8;
  const bool cbc = Mode(ctx) == EVP_CIPH_CBC_MODE;
  int ret;
  if (vpaes_capable() && cbc && DecryptsBlocks(ctx, enc)) {
    // CBC decryption has independent blocks: eight at a time, bit-sliced.
    ret = AES_set_decrypt_key(key, bits, &st->ks);
    st->block = reinterpret_cast<block128_f>(AES_decrypt);
    st->cbc = bsaes_cbc_encrypt;
  } else if (vpaes_capable() && Mode(ctx) == EVP_CIPH_CTR_MODE) {
    ret = AES_set_encrypt_key(key, bits, &st->ks);
    st->block = reinterpret_cast<block128_f>(AES_encrypt);
    st->cbc = nullptr;
  } else if (vpaes_capable()) {
    // Constant time without AES instructions.
    if (DecryptsBlocks(ctx, enc)) {
      ret = vpaes_set_decrypt_key(key, static_cast<int>(bits), &st->ks);
      st->block = reinterpret_cast<block128_f>(vpaes_decrypt);
    } else {
      ret = vpaes_set_encrypt_key(key, static_cast<int>(bits), &st->ks);
      st->block = reinterpret_cast<block128_f>(vpaes_encrypt);
    }
    st->cbc = cbc ? vpaes_cbc_encrypt : nullptr;
  } else {
    if (DecryptsBlocks(ctx, enc)) {
      ret = AES_set_decrypt_key(key, bits, &st->ks);
      st->block = reinterpret_cast<block128_f>(AES_decrypt);
    } else {
      ret = AES_set_encrypt_key(key, bits, &st->ks);
      st->block = reinterpret_cast<block128_f>(AES_encrypt);
    }
    st->cbc = cbc ? AES_cbc_encrypt : nullptr;
  }
  st->ctr = vpaes_capable() && Mode(ctx) == EVP_CIPH_CTR_MODE
                ? reinterpret_cast<ctr128_f>(bsaes_ctr32_encrypt_blocks)
                : nullptr;
  if (ret < 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_AES_KEY_SETUP_FAILED);
    return 0;
  }
  return 1;
}

int aesni_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* /*iv*/, int enc) {
  AesState* st = StateOf(ctx);
  const int bits = static_cast<int>(ctx->key_length * 8);
  const uint32_t mode = Mode(ctx);
  int ret;
  if (DecryptsBlocks(ctx, enc)) {
    ret = aesni_set_decrypt_key(key, bits, &st->ks);
    st->block = reinterpret_cast<block128_f>(aesni_decrypt);
  } else {
    ret = aesni_set_encrypt_key(key, bits, &st->ks);
    st->block = reinterpret_cast<block128_f>(aesni_encrypt);
  }
  st->cbc = mode == EVP_CIPH_CBC_MODE ? aesni_cbc_encrypt : nullptr;
  st->ctr = mode == EVP_CIPH_CTR_MODE ? reinterpret_cast<ctr128_f>(aesni_ctr32_encrypt_blocks)
                                      : nullptr;
  if (ret < 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_AES_KEY_SETUP_FAILED);
    return 0;
  }
  return 1;
}

int aes_cbc_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  AesState* st = StateOf(ctx);
  if (st->cbc != nullptr) {
    st->cbc(in, out, len, &st->ks, ctx->iv, ctx->encrypting);
  } else if (ctx->encrypting) {
    CRYPTO_cbc128_encrypt(in, out, len, &st->ks, ctx->iv, st->block);
  } else {
    CRYPTO_cbc128_decrypt(in, out, len, &st->ks, ctx->iv, st->block);
  }
  return 1;
}

int aesni_cbc_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  aesni_cbc_encrypt(in, out, len, &StateOf(ctx)->ks, ctx->iv, ctx->encrypting);
  return 1;
}

int aes_ecb_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  AesState* st = StateOf(ctx);
  for (size_t i = 0; i + 16 <= len; i += 16) st->block(in + i, out + i, &st->ks);
  return 1;
}

int aesni_ecb_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  if (len >= 16) aesni_ecb_encrypt(in, out, len, &StateOf(ctx)->ks, ctx->encrypting);
  return 1;
}

int aes_ctr_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  AesState* st = StateOf(ctx);
  if (st->ctr != nullptr) {
    CRYPTO_ctr128_encrypt_ctr32(in, out, len, &st->ks, ctx->iv, ctx->buf, &ctx->stream_pos,
                                st->ctr);
  } else {
    CRYPTO_ctr128_encrypt(in, out, len, &st->ks, ctx->iv, ctx->buf, &ctx->stream_pos,
                          st->block);
  }
  return 1;
}

int aes_ofb_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  AesState* st = StateOf(ctx);
  int num = static_cast<int>(ctx->stream_pos);
  CRYPTO_ofb128_encrypt(in, out, len, &st->ks, ctx->iv, &num, st->block);
  ctx->stream_pos = static_cast<unsigned>(num);
  return 1;
}

// GCM.

int aes_gcm_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* iv, int /*enc*/) {
  AesGcmState* g = GcmStateOf(ctx);
  if (key == nullptr && iv == nullptr) return 1;
  if (key != nullptr) {
    g->ctr = aes_ctr_set_key(&g->ks, &g->gcm, nullptr, key, ctx->key_length);
    // A new key keeps an IV set before it.
    if (iv == nullptr && g->iv_set) iv = g->iv;
    if (iv != nullptr) {
      CRYPTO_gcm128_setiv(&g->gcm, &g->ks, iv, static_cast<size_t>(g->ivlen));
      g->iv_set = 1;
    }
    g->key_set = 1;
  } else {
    if (g->key_set) {
      CRYPTO_gcm128_setiv(&g->gcm, &g->ks, iv, static_cast<size_t>(g->ivlen));
    } else {
      memcpy(g->iv, iv, static_cast<size_t>(g->ivlen));
    }
    g->iv_set = 1;
    g->iv_gen = 0;
  }
  return 1;
}

void aes_gcm_cleanup(EVP_CIPHER_CTX* ctx) {
  AesGcmState* g = GcmStateOf(ctx);
  TESSEL_cleanse(&g->gcm, sizeof(g->gcm));
  if (g->iv != ctx->iv) free(g->iv);
  g->iv = nullptr;
}

// Adds one to the last eight bytes as a big-endian counter.
void IncrementInvocation(uint8_t* iv, int ivlen) {
  for (int i = ivlen - 1; i >= ivlen - 8; --i) {
    if (++iv[i] != 0) break;
  }
}

int aes_gcm_ctrl(EVP_CIPHER_CTX* ctx, int command, int arg, void* ptr) {
  AesGcmState* g = GcmStateOf(ctx);
  switch (command) {
    case EVP_CTRL_INIT:
      g->key_set = 0;
      g->iv_set = 0;
      g->ivlen = static_cast<int>(ctx->cipher->iv_length);
      g->iv = ctx->iv;
      g->taglen = -1;
      g->iv_gen = 0;
      return 1;

    case EVP_CTRL_GCM_SET_IVLEN:
      if (arg <= 0) return 0;
      if (arg > EVP_MAX_IV_LENGTH && arg > g->ivlen) {
        auto* buf = static_cast<uint8_t*>(malloc(static_cast<size_t>(arg)));
        if (buf == nullptr) return 0;
        if (g->iv != ctx->iv) free(g->iv);
        g->iv = buf;
      }
      g->ivlen = arg;
      return 1;

    case EVP_CTRL_GCM_GET_TAG:
      if (arg <= 0 || arg > 16 || !ctx->encrypting || g->taglen < 0) return 0;
      memcpy(ptr, ctx->buf, static_cast<size_t>(arg));
      return 1;

    case EVP_CTRL_GCM_SET_TAG:
      if (arg <= 0 || arg > 16 || ctx->encrypting) return 0;
      memcpy(ctx->buf, ptr, static_cast<size_t>(arg));
      g->taglen = arg;
      return 1;

    case EVP_CTRL_GCM_SET_IV_FIXED:
      if (arg == -1) {
        memcpy(g->iv, ptr, static_cast<size_t>(g->ivlen));
        g->iv_gen = 1;
        return 1;
      }
      // The fixed field needs at least 4 bytes, the invocation field 8.
      if (arg < 4 || g->ivlen - arg < 8) return 0;
      memcpy(g->iv, ptr, static_cast<size_t>(arg));
      if (ctx->encrypting && !RAND_bytes(g->iv + arg, static_cast<size_t>(g->ivlen - arg))) {
        return 0;
      }
      g->iv_gen = 1;
      return 1;

    case EVP_CTRL_GCM_IV_GEN: {
      if (!g->iv_gen || !g->key_set) return 0;
      CRYPTO_gcm128_setiv(&g->gcm, &g->ks, g->iv, static_cast<size_t>(g->ivlen));
      const int n = (arg <= 0 || arg > g->ivlen) ? g->ivlen : arg;
      memcpy(ptr, g->iv + g->ivlen - n, static_cast<size_t>(n));
      IncrementInvocation(g->iv, g->ivlen);
      g->iv_set = 1;
      return 1;
    }

    case EVP_CTRL_GCM_SET_IV_INV:
      // Only 0 to ivlen bytes fit at the end of the IV.
      if (!g->iv_gen || !g->key_set || ctx->encrypting || arg < 0 || arg > g->ivlen) return 0;
      memcpy(g->iv + g->ivlen - arg, ptr, static_cast<size_t>(arg));
      CRYPTO_gcm128_setiv(&g->gcm, &g->ks, g->iv, static_cast<size_t>(g->ivlen));
      g->iv_set = 1;
      return 1;

    case EVP_CTRL_COPY: {
      auto* out = static_cast<EVP_CIPHER_CTX*>(ptr);
      AesGcmState* copy = GcmStateOf(out);
      if (g->iv == ctx->iv) {
        copy->iv = out->iv;
      } else {
        copy->iv = static_cast<uint8_t*>(malloc(static_cast<size_t>(g->ivlen)));
        if (copy->iv == nullptr) {
          // The copy must not keep the source's buffer: it starts over.
          copy->iv = out->iv;
          copy->ivlen = static_cast<int>(ctx->cipher->iv_length);
          copy->key_set = copy->iv_set = copy->iv_gen = 0;
          return 0;
        }
        memcpy(copy->iv, g->iv, static_cast<size_t>(g->ivlen));
      }
      return 1;
    }

    default:
      return -1;
  }
}

int aes_gcm_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  AesGcmState* g = GcmStateOf(ctx);
  if (!g->key_set || !g->iv_set) return -1;
  if (in != nullptr) {
    if (out == nullptr) {
      return CRYPTO_gcm128_aad(&g->gcm, in, len) ? static_cast<int>(len) : -1;
    }
    int ok;
    if (ctx->encrypting) {
      ok = g->ctr != nullptr
               ? CRYPTO_gcm128_encrypt_ctr32(&g->gcm, &g->ks, in, out, len, g->ctr)
               : CRYPTO_gcm128_encrypt(&g->gcm, &g->ks, in, out, len);
    } else {
      ok = g->ctr != nullptr
               ? CRYPTO_gcm128_decrypt_ctr32(&g->gcm, &g->ks, in, out, len, g->ctr)
               : CRYPTO_gcm128_decrypt(&g->gcm, &g->ks, in, out, len);
    }
    return ok ? static_cast<int>(len) : -1;
  }
  if (ctx->encrypting) {
    CRYPTO_gcm128_tag(&g->gcm, ctx->buf, 16);
    g->taglen = 16;
    g->iv_set = 0;  // the next message needs a new IV
    return 0;
  }
  if (g->taglen < 0 ||
      !CRYPTO_gcm128_finish(&g->gcm, ctx->buf, static_cast<size_t>(g->taglen))) {
    return -1;
  }
  g->iv_set = 0;
  return 0;
}

constexpr uint32_t kGcmFlags = EVP_CIPH_GCM_MODE | EVP_CIPH_ALWAYS_CALL_INIT |
                               EVP_CIPH_CUSTOM_IV | EVP_CIPH_CTRL_INIT |
                               EVP_CIPH_FLAG_CUSTOM_CIPHER | EVP_CIPH_FLAG_AEAD_CIPHER |
                               EVP_CIPH_CUSTOM_COPY;

constexpr EVP_CIPHER Record(int nid, unsigned block, unsigned key, unsigned iv, uint32_t mode,
                            bool aesni) {
  EVP_CIPHER c{};
  c.nid = nid;
  c.block_size = block;
  c.key_length = key;
  c.iv_length = iv;
  c.flags = mode;
  c.app_data = nullptr;
  if (mode == EVP_CIPH_GCM_MODE) {
    c.state_size = sizeof(AesGcmState);
    c.flags = kGcmFlags;
    c.init = aes_gcm_init_key;
    c.cipher = aes_gcm_cipher;
    c.cleanup = aes_gcm_cleanup;
    c.ctrl = aes_gcm_ctrl;
    return c;
  }
  c.state_size = sizeof(AesState);
  c.init = aesni ? aesni_init_key : aes_init_key;
  switch (mode) {
    case EVP_CIPH_ECB_MODE:
      c.cipher = aesni ? aesni_ecb_cipher : aes_ecb_cipher;
      break;
    case EVP_CIPH_CBC_MODE:
      c.cipher = aesni ? aesni_cbc_cipher : aes_cbc_cipher;
      break;
    case EVP_CIPH_CTR_MODE:
      c.cipher = aes_ctr_cipher;
      break;
    default:
      c.cipher = aes_ofb_cipher;
      break;
  }
  return c;
}

// Index of each cipher in both record tables.
enum AesCipher {
  k128Ecb, k128Cbc, k128Ctr, k128Ofb, k128Gcm,
  k192Ecb, k192Cbc, k192Ctr, k192Gcm,
  k256Ecb, k256Cbc, k256Ctr, k256Ofb, k256Gcm,
  kAesCipherCount
};

struct RecordShape {
  int nid;
  unsigned block, key, iv;
  uint32_t mode;
};

constexpr RecordShape kShapes[kAesCipherCount] = {
    {NID_aes_128_ecb, 16, 16, 0, EVP_CIPH_ECB_MODE},
    {NID_aes_128_cbc, 16, 16, 16, EVP_CIPH_CBC_MODE},
    {NID_aes_128_ctr, 1, 16, 16, EVP_CIPH_CTR_MODE},
    {NID_aes_128_ofb128, 1, 16, 16, EVP_CIPH_OFB_MODE},
    {NID_aes_128_gcm, 1, 16, 12, EVP_CIPH_GCM_MODE},
    {NID_aes_192_ecb, 16, 24, 0, EVP_CIPH_ECB_MODE},
    {NID_aes_192_cbc, 16, 24, 16, EVP_CIPH_CBC_MODE},
    {NID_aes_192_ctr, 1, 24, 16, EVP_CIPH_CTR_MODE},
    {NID_aes_192_gcm, 1, 24, 12, EVP_CIPH_GCM_MODE},
    {NID_aes_256_ecb, 16, 32, 0, EVP_CIPH_ECB_MODE},
    {NID_aes_256_cbc, 16, 32, 16, EVP_CIPH_CBC_MODE},
    {NID_aes_256_ctr, 1, 32, 16, EVP_CIPH_CTR_MODE},
    {NID_aes_256_ofb128, 1, 32, 16, EVP_CIPH_OFB_MODE},
    {NID_aes_256_gcm, 1, 32, 12, EVP_CIPH_GCM_MODE},
};

struct RecordTable {
  EVP_CIPHER records[kAesCipherCount];
};

constexpr RecordTable MakeTable(bool aesni) {
  RecordTable t{};
  for (int i = 0; i < kAesCipherCount; ++i) {
    const RecordShape& s = kShapes[i];
    t.records[i] = Record(s.nid, s.block, s.key, s.iv, s.mode, aesni);
  }
  return t;
}

constexpr RecordTable kPortable = MakeTable(false);
constexpr RecordTable kAesni = MakeTable(true);

const EVP_CIPHER* Get(AesCipher which) {
  return aesni_capable() ? &kAesni.records[which] : &kPortable.records[which];
}

}  // namespace

extern "C" {

const EVP_CIPHER* EVP_aes_128_ecb(void) { return Get(k128Ecb); }
const EVP_CIPHER* EVP_aes_128_cbc(void) { return Get(k128Cbc); }
const EVP_CIPHER* EVP_aes_128_ctr(void) { return Get(k128Ctr); }
const EVP_CIPHER* EVP_aes_128_ofb(void) { return Get(k128Ofb); }
const EVP_CIPHER* EVP_aes_128_gcm(void) { return Get(k128Gcm); }
const EVP_CIPHER* EVP_aes_192_ecb(void) { return Get(k192Ecb); }
const EVP_CIPHER* EVP_aes_192_cbc(void) { return Get(k192Cbc); }
const EVP_CIPHER* EVP_aes_192_ctr(void) { return Get(k192Ctr); }
const EVP_CIPHER* EVP_aes_192_gcm(void) { return Get(k192Gcm); }
const EVP_CIPHER* EVP_aes_256_ecb(void) { return Get(k256Ecb); }
const EVP_CIPHER* EVP_aes_256_cbc(void) { return Get(k256Cbc); }
const EVP_CIPHER* EVP_aes_256_ctr(void) { return Get(k256Ctr); }
const EVP_CIPHER* EVP_aes_256_ofb(void) { return Get(k256Ofb); }
const EVP_CIPHER* EVP_aes_256_gcm(void) { return Get(k256Gcm); }

int EVP_has_aes_hardware(void) { return aesni_capable() && crypto_gcm_clmul_enabled(); }

}  // extern "C"
