#include "crypto/cipher/cipher.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

bool IsCustomCipher(const EVP_CIPHER_CTX* ctx) {
  return (ctx->cipher->flags & EVP_CIPH_FLAG_CUSTOM_CIPHER) != 0;
}

// Runs the cipher's cleanup, wipes and frees the state and zeroes the
// context.
void ReleaseState(EVP_CIPHER_CTX* ctx) {
  if (ctx->cipher != nullptr) {
    if (ctx->cipher->cleanup != nullptr) ctx->cipher->cleanup(ctx);
    if (ctx->cipher_state != nullptr) TESSEL_cleanse(ctx->cipher_state, ctx->cipher->state_size);
  }
  free(ctx->cipher_state);
  memset(ctx, 0, sizeof(*ctx));
}

}  // namespace

extern "C" {

void EVP_CIPHER_CTX_init(EVP_CIPHER_CTX* ctx) { memset(ctx, 0, sizeof(*ctx)); }

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) {
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(malloc(sizeof(EVP_CIPHER_CTX)));
  if (ctx == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  EVP_CIPHER_CTX_init(ctx);
  return ctx;
}

int EVP_CIPHER_CTX_cleanup(EVP_CIPHER_CTX* ctx) {
  ReleaseState(ctx);
  return 1;
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  if (ctx == nullptr) return;
  EVP_CIPHER_CTX_cleanup(ctx);
  free(ctx);
}

int EVP_CIPHER_CTX_copy(EVP_CIPHER_CTX* out, const EVP_CIPHER_CTX* in) {
  if (in == nullptr || in->cipher == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INPUT_NOT_INITIALIZED);
    return 0;
  }
  EVP_CIPHER_CTX_cleanup(out);
  memcpy(out, in, sizeof(*out));
  if (in->cipher_state != nullptr && in->cipher->state_size != 0) {
    out->cipher_state = malloc(in->cipher->state_size);
    if (out->cipher_state == nullptr) {
      // Never leave the copy sharing the source's state.
      memset(out, 0, sizeof(*out));
      TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    memcpy(out->cipher_state, in->cipher_state, in->cipher->state_size);
  }
  if (in->cipher->flags & EVP_CIPH_CUSTOM_COPY) {
    return in->cipher->ctrl(const_cast<EVP_CIPHER_CTX*>(in), EVP_CTRL_COPY, 0, out);
  }
  return 1;
}

int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* /*engine*/,
                      const uint8_t* key, const uint8_t* iv, int enc) {
  if (enc != -1) ctx->encrypting = enc != 0 ? 1 : 0;

  if (cipher != nullptr) {
    if (ctx->cipher != nullptr) {
      const int encrypting = ctx->encrypting;
      EVP_CIPHER_CTX_cleanup(ctx);
      ctx->encrypting = encrypting;
    }
    ctx->cipher = cipher;
    if (cipher->state_size != 0) {
      ctx->cipher_state = malloc(cipher->state_size);
      if (ctx->cipher_state == nullptr) {
        ctx->cipher = nullptr;
        TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
        return 0;
      }
      memset(ctx->cipher_state, 0, cipher->state_size);
    } else {
      ctx->cipher_state = nullptr;
    }
    ctx->key_length = cipher->key_length;
    ctx->ctx_flags = 0;
    if ((cipher->flags & EVP_CIPH_CTRL_INIT) &&
        !EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_INIT, 0, nullptr)) {
      // Detached, the state block would be lost to the next attach.
      free(ctx->cipher_state);
      ctx->cipher_state = nullptr;
      ctx->cipher = nullptr;
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INITIALIZATION_ERROR);
      return 0;
    }
  } else if (ctx->cipher == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_NO_CIPHER_SET);
    return 0;
  }

  const EVP_CIPHER* c = ctx->cipher;
  assert(c->block_size == 1 || c->block_size == 8 || c->block_size == 16);

  if (!(c->flags & EVP_CIPH_CUSTOM_IV)) {
    switch (c->flags & EVP_CIPH_MODE_MASK) {
      case EVP_CIPH_STREAM_CIPHER:
      case EVP_CIPH_ECB_MODE:
        break;
      case EVP_CIPH_CFB_MODE:
        ctx->stream_pos = 0;
        [[fallthrough]];
      case EVP_CIPH_CBC_MODE:
        assert(c->iv_length <= sizeof(ctx->iv));
        if (iv != nullptr) memcpy(ctx->saved_iv, iv, c->iv_length);
        memcpy(ctx->iv, ctx->saved_iv, c->iv_length);
        break;
      case EVP_CIPH_CTR_MODE:
      case EVP_CIPH_OFB_MODE:
        ctx->stream_pos = 0;
        if (iv != nullptr) memcpy(ctx->iv, iv, c->iv_length);
        break;
      default:
        return 0;
    }
  }

  if (key != nullptr || (c->flags & EVP_CIPH_ALWAYS_CALL_INIT)) {
    if (!c->init(ctx, key, iv, ctx->encrypting)) return 0;
  }

  ctx->buf_used = 0;
  ctx->final_valid = 0;
  ctx->block_mask = static_cast<int>(c->block_size) - 1;
  return 1;
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* engine,
                       const uint8_t* key, const uint8_t* iv) {
  return EVP_CipherInit_ex(ctx, cipher, engine, key, iv, 1);
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* engine,
                       const uint8_t* key, const uint8_t* iv) {
  return EVP_CipherInit_ex(ctx, cipher, engine, key, iv, 0);
}

int EVP_CipherInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const uint8_t* key,
                   const uint8_t* iv, int enc) {
  if (cipher != nullptr) EVP_CIPHER_CTX_init(ctx);
  return EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, enc);
}

int EVP_EncryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const uint8_t* key,
                    const uint8_t* iv) {
  return EVP_CipherInit(ctx, cipher, key, iv, 1);
}

int EVP_DecryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const uint8_t* key,
                    const uint8_t* iv) {
  return EVP_CipherInit(ctx, cipher, key, iv, 0);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len) {
  if (IsCustomCipher(ctx)) {
    const int r = ctx->cipher->cipher(ctx, out, in, static_cast<size_t>(in_len));
    if (r < 0) return 0;
    *out_len = r;
    return 1;
  }
  if (in_len <= 0) {
    *out_len = 0;
    return in_len == 0;
  }
  if (ctx->buf_used == 0 && (in_len & ctx->block_mask) == 0) {
    if (ctx->cipher->cipher(ctx, out, in, static_cast<size_t>(in_len))) {
      *out_len = in_len;
      return 1;
    }
    *out_len = 0;
    return 0;
  }

  int i = ctx->buf_used;
  const int bl = static_cast<int>(ctx->cipher->block_size);
  assert(bl <= static_cast<int>(sizeof(ctx->buf)));
  if (i != 0) {
    if (bl - i > in_len) {
      memcpy(&ctx->buf[i], in, static_cast<size_t>(in_len));
      ctx->buf_used += in_len;
      *out_len = 0;
      return 1;
    }
    const int j = bl - i;
    memcpy(&ctx->buf[i], in, static_cast<size_t>(j));
    if (!ctx->cipher->cipher(ctx, out, ctx->buf, static_cast<size_t>(bl))) return 0;
    in_len -= j;
    in += j;
    out += bl;
    *out_len = bl;
  } else {
    *out_len = 0;
  }

  i = in_len & ctx->block_mask;
  in_len -= i;
  if (in_len > 0) {
    if (!ctx->cipher->cipher(ctx, out, in, static_cast<size_t>(in_len))) return 0;
    *out_len += in_len;
  }
  if (i != 0) memcpy(ctx->buf, &in[in_len], static_cast<size_t>(i));
  ctx->buf_used = i;
  return 1;
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len) {
  if (IsCustomCipher(ctx)) {
    const int r = ctx->cipher->cipher(ctx, out, nullptr, 0);
    if (r < 0) return 0;
    *out_len = r;
    return 1;
  }
  const unsigned b = ctx->cipher->block_size;
  assert(b <= sizeof(ctx->buf));
  if (b == 1) {
    *out_len = 0;
    return 1;
  }
  const unsigned bl = static_cast<unsigned>(ctx->buf_used);
  if (ctx->ctx_flags & EVP_CIPH_NO_PADDING) {
    if (bl != 0) {
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH);
      return 0;
    }
    *out_len = 0;
    return 1;
  }
  const unsigned n = b - bl;
  for (unsigned i = bl; i < b; ++i) ctx->buf[i] = static_cast<uint8_t>(n);
  if (!ctx->cipher->cipher(ctx, out, ctx->buf, b)) return 0;
  *out_len = static_cast<int>(b);
  return 1;
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len) {
  if (IsCustomCipher(ctx)) {
    const int r = ctx->cipher->cipher(ctx, out, in, static_cast<size_t>(in_len));
    if (r < 0) {
      *out_len = 0;
      return 0;
    }
    *out_len = r;
    return 1;
  }
  if (in_len <= 0) {
    *out_len = 0;
    return in_len == 0;
  }
  if (ctx->ctx_flags & EVP_CIPH_NO_PADDING) {
    return EVP_EncryptUpdate(ctx, out, out_len, in, in_len);
  }

  const unsigned b = ctx->cipher->block_size;
  assert(b <= sizeof(ctx->final));
  bool fix_len = false;
  if (ctx->final_valid) {
    memcpy(out, ctx->final, b);
    out += b;
    fix_len = true;
  }
  if (!EVP_EncryptUpdate(ctx, out, out_len, in, in_len)) return 0;

  // The last whole block waits for the final call, which checks padding.
  if (b > 1 && ctx->buf_used == 0) {
    *out_len -= static_cast<int>(b);
    ctx->final_valid = 1;
    memcpy(ctx->final, &out[*out_len], b);
  } else {
    ctx->final_valid = 0;
  }
  if (fix_len) *out_len += static_cast<int>(b);
  return 1;
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len) {
  *out_len = 0;
  if (IsCustomCipher(ctx)) {
    const int r = ctx->cipher->cipher(ctx, out, nullptr, 0);
    if (r < 0) return 0;
    *out_len = r;
    return 1;
  }
  const unsigned b = ctx->cipher->block_size;
  if (ctx->ctx_flags & EVP_CIPH_NO_PADDING) {
    if (ctx->buf_used != 0) {
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH);
      return 0;
    }
    return 1;
  }
  if (b <= 1) return 1;
  if (ctx->buf_used != 0 || !ctx->final_valid) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_WRONG_FINAL_BLOCK_LENGTH);
    return 0;
  }
  assert(b <= sizeof(ctx->final));
  const unsigned n = ctx->final[b - 1];
  if (n == 0 || n > b) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  for (unsigned i = 0; i < n; ++i) {
    if (ctx->final[b - 1 - i] != n) {
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
      return 0;
    }
  }
  memcpy(out, ctx->final, b - n);
  *out_len = static_cast<int>(b - n);
  return 1;
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                     int in_len) {
  return ctx->encrypting ? EVP_EncryptUpdate(ctx, out, out_len, in, in_len)
                         : EVP_DecryptUpdate(ctx, out, out_len, in, in_len);
}

int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len) {
  return ctx->encrypting ? EVP_EncryptFinal_ex(ctx, out, out_len)
                         : EVP_DecryptFinal_ex(ctx, out, out_len);
}

int EVP_Cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  return ctx->cipher->cipher(ctx, out, in, len);
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int command, int arg, void* ptr) {
  if (ctx->cipher == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_NO_CIPHER_SET);
    return 0;
  }
  if (ctx->cipher->ctrl == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_CTRL_NOT_IMPLEMENTED);
    return 0;
  }
  const int ret = ctx->cipher->ctrl(ctx, command, arg, ptr);
  if (ret == -1) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_CTRL_OPERATION_NOT_IMPLEMENTED);
    return 0;
  }
  return ret;
}

const EVP_CIPHER* EVP_CIPHER_CTX_cipher(const EVP_CIPHER_CTX* ctx) { return ctx->cipher; }
int EVP_CIPHER_CTX_nid(const EVP_CIPHER_CTX* ctx) { return ctx->cipher->nid; }
unsigned EVP_CIPHER_CTX_block_size(const EVP_CIPHER_CTX* ctx) {
  return ctx->cipher->block_size;
}
unsigned EVP_CIPHER_CTX_key_length(const EVP_CIPHER_CTX* ctx) { return ctx->key_length; }
unsigned EVP_CIPHER_CTX_iv_length(const EVP_CIPHER_CTX* ctx) { return ctx->cipher->iv_length; }
uint32_t EVP_CIPHER_CTX_flags(const EVP_CIPHER_CTX* ctx) {
  return ctx->cipher->flags & ~EVP_CIPH_MODE_MASK;
}
uint32_t EVP_CIPHER_CTX_mode(const EVP_CIPHER_CTX* ctx) {
  return ctx->cipher->flags & EVP_CIPH_MODE_MASK;
}
void* EVP_CIPHER_CTX_get_app_data(const EVP_CIPHER_CTX* ctx) { return ctx->app_data; }
void EVP_CIPHER_CTX_set_app_data(EVP_CIPHER_CTX* ctx, void* data) { ctx->app_data = data; }

int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX* ctx, int pad) {
  if (pad) {
    ctx->ctx_flags &= ~EVP_CIPH_NO_PADDING;
  } else {
    ctx->ctx_flags |= EVP_CIPH_NO_PADDING;
  }
  return 1;
}

int EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX* ctx, unsigned key_len) {
  if (ctx->key_length == key_len) return 1;
  if (key_len == 0 || !(ctx->cipher->flags & EVP_CIPH_VARIABLE_LENGTH)) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_KEY_LENGTH);
    return 0;
  }
  ctx->key_length = key_len;
  return 1;
}

int EVP_CIPHER_nid(const EVP_CIPHER* cipher) { return cipher->nid; }
unsigned EVP_CIPHER_block_size(const EVP_CIPHER* cipher) { return cipher->block_size; }
unsigned EVP_CIPHER_key_length(const EVP_CIPHER* cipher) { return cipher->key_length; }
unsigned EVP_CIPHER_iv_length(const EVP_CIPHER* cipher) { return cipher->iv_length; }
uint32_t EVP_CIPHER_flags(const EVP_CIPHER* cipher) {
  return cipher->flags & ~EVP_CIPH_MODE_MASK;
}
uint32_t EVP_CIPHER_mode(const EVP_CIPHER* cipher) { return cipher->flags & EVP_CIPH_MODE_MASK; }

}  // extern "C"
