#include <stdlib.h>
#include <string.h>

#include "crypto/cpu.h"
#include "crypto/mem.h"
#include "crypto/modes/block_xor.h"
#include "crypto/modes/ghash.h"
#include "crypto/modes/modes.h"

namespace {

// Bulk data is hashed in runs of this many bytes, alternating with the
// encryption of the same run.
constexpr size_t kChunk = 3 * 1024;
constexpr uint64_t kMaxAad = uint64_t{1} << 61;
constexpr uint64_t kMaxMessage = (uint64_t{1} << 36) - 32;

inline uint32_t GetCounter(const GCM128_CONTEXT* ctx) {
  return __builtin_bswap32(ctx->ctr_block.d[3]);
}
inline void SetCounter(GCM128_CONTEXT* ctx, uint32_t ctr) {
  ctx->ctr_block.d[3] = __builtin_bswap32(ctr);
}

// Folds a pending partial AAD block before the first data byte; checks and
// records the message length. False when the total would pass the limit.
bool StartData(GCM128_CONTEXT* ctx, size_t len) {
  const uint64_t mlen = ctx->len_msg + len;
  if (mlen > kMaxMessage || mlen < len) return false;
  ctx->len_msg = mlen;
  if (ctx->aad_tail != 0) {
    ctx->gmult(ctx->hash_acc.u, ctx->hash_table);
    ctx->aad_tail = 0;
  }
  return true;
}

// Continues a partial block from a previous call. Returns the bytes used;
// the block is complete (and hashed) when msg_tail comes back to 0.
size_t ContinueTail(GCM128_CONTEXT* ctx, const uint8_t* in, uint8_t* out, size_t len,
                    bool encrypting) {
  unsigned n = ctx->msg_tail;
  size_t used = 0;
  while (n != 0 && used < len) {
    const uint8_t c = in[used];
    out[used] = c ^ ctx->ks_block.c[n];
    ctx->hash_acc.c[n] ^= encrypting ? out[used] : c;
    used++;
    n = (n + 1) % 16;
  }
  if (ctx->msg_tail != 0 && n == 0) ctx->gmult(ctx->hash_acc.u, ctx->hash_table);
  ctx->msg_tail = n;
  return used;
}

// Encrypts and hashes the final 1-15 bytes with a fresh keystream block.
void StartTail(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in, uint8_t* out,
               size_t len, bool encrypting) {
  ctx->block(ctx->ctr_block.c, ctx->ks_block.c, key);
  SetCounter(ctx, GetCounter(ctx) + 1);
  for (size_t i = 0; i < len; i++) {
    const uint8_t c = in[i];
    out[i] = c ^ ctx->ks_block.c[i];
    ctx->hash_acc.c[i] ^= encrypting ? out[i] : c;
  }
  ctx->msg_tail = static_cast<unsigned>(len);
}

// Counter-mode encryption of whole blocks with the block function.
void CtrBlocks(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in, uint8_t* out,
               size_t len) {
  uint32_t ctr = GetCounter(ctx);
  for (size_t i = 0; i < len; i += 16) {
    ctx->block(ctx->ctr_block.c, ctx->ks_block.c, key);
    SetCounter(ctx, ++ctr);
    crypto_internal::Xor16(out + i, in + i, ctx->ks_block.c);
  }
}

int Crypt(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in, uint8_t* out, size_t len,
          ctr128_f stream, bool encrypting) {
  if (!StartData(ctx, len)) return 0;
  const size_t used = ContinueTail(ctx, in, out, len, encrypting);
  in += used;
  out += used;
  len -= used;
  if (ctx->msg_tail != 0) return 1;

  while (len >= 16) {
    const size_t run = len >= kChunk ? kChunk : len & ~size_t{15};
    // Decryption hashes the ciphertext before it is overwritten in place.
    if (!encrypting) ctx->ghash(ctx->hash_acc.u, ctx->hash_table, in, run);
    if (stream != nullptr) {
      const size_t blocks = run / 16;
      stream(in, out, blocks, key, ctx->ctr_block.c);
      SetCounter(ctx, GetCounter(ctx) + static_cast<uint32_t>(blocks));
    } else {
      CtrBlocks(ctx, key, in, out, run);
    }
    if (encrypting) ctx->ghash(ctx->hash_acc.u, ctx->hash_table, out, run);
    in += run;
    out += run;
    len -= run;
  }
  if (len > 0) StartTail(ctx, key, in, out, len, encrypting);
  return 1;
}

}  // namespace

extern "C" {

void gcm_init_4bit(u128 Htable[16], const uint64_t H[2]) {
  Htable[0].hi = Htable[0].lo = 0;
  u128 v = {H[0], H[1]};
  Htable[8] = v;
  // Halving: one step along the reflected bit order, reducing as it goes.
  for (int i = 4; i > 0; i >>= 1) {
    const uint64_t odd = v.lo & 1;
    v.lo = (v.hi << 63) | (v.lo >> 1);
    v.hi = (v.hi >> 1) ^ (odd ? 0xE100000000000000 : 0);
    Htable[i] = v;
  }
  auto xor_entries = [&](int to, int a, int b) {
    Htable[to].hi = Htable[a].hi ^ Htable[b].hi;
    Htable[to].lo = Htable[a].lo ^ Htable[b].lo;
  };
  xor_entries(3, 1, 2);
  xor_entries(5, 4, 1);
  xor_entries(6, 4, 2);
  xor_entries(7, 6, 1);
  for (int j = 1; j < 8; j++) xor_entries(8 + j, 8, j);
}

GCM128_CONTEXT* CRYPTO_gcm128_new(const void* key, block128_f block) {
  GCM128_CONTEXT* ctx = static_cast<GCM128_CONTEXT*>(malloc(sizeof(GCM128_CONTEXT)));
  if (ctx != nullptr) CRYPTO_gcm128_init(ctx, key, block);
  return ctx;
}

int crypto_gcm_clmul_enabled(void) {
  return (TESSEL_ia32cap_P[0] & kTesselCap0Fxsr) != 0 &&
         (TESSEL_ia32cap_P[1] & kTesselCap1Pclmul) != 0;
}

void CRYPTO_gcm128_init(GCM128_CONTEXT* ctx, const void* key, block128_f block) {
  memset(ctx, 0, sizeof(*ctx));
  ctx->block = block;
  uint8_t h[16] = {0};
  block(h, h, key);
  uint64_t words[2];
  memcpy(words, h, 16);
  ctx->hash_key[0] = __builtin_bswap64(words[0]);
  ctx->hash_key[1] = __builtin_bswap64(words[1]);
  TESSEL_cleanse(h, sizeof(h));

  const bool clmul = crypto_gcm_clmul_enabled();
  const bool avx = (TESSEL_ia32cap_P[1] & (kTesselCap1Movbe | kTesselCap1Avx)) ==
                   (kTesselCap1Movbe | kTesselCap1Avx);
  if (clmul && avx) {
    gcm_init_avx(ctx->hash_table, ctx->hash_key);
    ctx->gmult = gcm_gmult_avx;
    ctx->ghash = gcm_ghash_avx;
  } else if (clmul) {
    gcm_init_clmul(ctx->hash_table, ctx->hash_key);
    ctx->gmult = gcm_gmult_clmul;
    ctx->ghash = gcm_ghash_clmul;
  } else {
    gcm_init_4bit(ctx->hash_table, ctx->hash_key);
    ctx->gmult = gcm_gmult_4bit;
    ctx->ghash = gcm_ghash_4bit;
  }
}

void CRYPTO_gcm128_setiv(GCM128_CONTEXT* ctx, const void* key, const uint8_t* iv, size_t len) {
  memset(&ctx->ctr_block, 0, sizeof(ctx->ctr_block));
  memset(&ctx->hash_acc, 0, sizeof(ctx->hash_acc));
  ctx->len_aad = 0;
  ctx->len_msg = 0;
  ctx->aad_tail = 0;
  ctx->msg_tail = 0;

  uint32_t ctr;
  if (len == 12) {
    memcpy(ctx->ctr_block.c, iv, 12);
    ctx->ctr_block.c[15] = 1;
    ctr = 1;
  } else {
    // Y0 = GHASH of the IV, zero-padded, and its bit length.
    const uint64_t bits = static_cast<uint64_t>(len) * 8;
    while (len >= 16) {
      for (size_t i = 0; i < 16; i++) ctx->ctr_block.c[i] ^= iv[i];
      ctx->gmult(ctx->ctr_block.u, ctx->hash_table);
      iv += 16;
      len -= 16;
    }
    if (len > 0) {
      for (size_t i = 0; i < len; i++) ctx->ctr_block.c[i] ^= iv[i];
      ctx->gmult(ctx->ctr_block.u, ctx->hash_table);
    }
    ctx->ctr_block.u[1] ^= __builtin_bswap64(bits);
    ctx->gmult(ctx->ctr_block.u, ctx->hash_table);
    ctr = GetCounter(ctx);
  }
  ctx->block(ctx->ctr_block.c, ctx->tag_mask.c, key);
  SetCounter(ctx, ctr + 1);
}

int CRYPTO_gcm128_aad(GCM128_CONTEXT* ctx, const uint8_t* aad, size_t len) {
  if (ctx->len_msg != 0) return 0;
  const uint64_t alen = ctx->len_aad + len;
  if (alen > kMaxAad || alen < len) return 0;
  ctx->len_aad = alen;

  unsigned n = ctx->aad_tail;
  if (n != 0) {
    while (n != 0 && len > 0) {
      ctx->hash_acc.c[n] ^= *aad++;
      --len;
      n = (n + 1) % 16;
    }
    if (n != 0) {
      ctx->aad_tail = n;
      return 1;
    }
    ctx->gmult(ctx->hash_acc.u, ctx->hash_table);
  }
  const size_t whole = len & ~size_t{15};
  if (whole != 0) {
    ctx->ghash(ctx->hash_acc.u, ctx->hash_table, aad, whole);
    aad += whole;
    len -= whole;
  }
  for (size_t i = 0; i < len; i++) ctx->hash_acc.c[i] ^= aad[i];
  ctx->aad_tail = static_cast<unsigned>(len);
  return 1;
}

int CRYPTO_gcm128_encrypt(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                          uint8_t* out, size_t len) {
  return Crypt(ctx, key, in, out, len, nullptr, true);
}

int CRYPTO_gcm128_decrypt(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                          uint8_t* out, size_t len) {
  return Crypt(ctx, key, in, out, len, nullptr, false);
}

int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream) {
  return Crypt(ctx, key, in, out, len, stream, true);
}

int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream) {
  return Crypt(ctx, key, in, out, len, stream, false);
}

int CRYPTO_gcm128_finish(GCM128_CONTEXT* ctx, const uint8_t* tag, size_t len) {
  if (ctx->msg_tail != 0 || ctx->aad_tail != 0) ctx->gmult(ctx->hash_acc.u, ctx->hash_table);
  ctx->hash_acc.u[0] ^= __builtin_bswap64(ctx->len_aad * 8);
  ctx->hash_acc.u[1] ^= __builtin_bswap64(ctx->len_msg * 8);
  ctx->gmult(ctx->hash_acc.u, ctx->hash_table);
  ctx->hash_acc.u[0] ^= ctx->tag_mask.u[0];
  ctx->hash_acc.u[1] ^= ctx->tag_mask.u[1];
  if (tag != nullptr && len <= 16) return CRYPTO_memcmp(ctx->hash_acc.c, tag, len) == 0;
  return 0;
}

void CRYPTO_gcm128_tag(GCM128_CONTEXT* ctx, uint8_t* tag, size_t len) {
  CRYPTO_gcm128_finish(ctx, nullptr, 0);
  memcpy(tag, ctx->hash_acc.c, len <= 16 ? len : 16);
}

void CRYPTO_gcm128_release(GCM128_CONTEXT* ctx) {
  if (ctx == nullptr) return;
  TESSEL_cleanse(ctx, sizeof(*ctx));
  free(ctx);
}

}  // extern "C"
