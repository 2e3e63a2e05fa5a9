#include "crypto/hmac/hmac.h"

#include <string.h>

#include "crypto/mem.h"

namespace {

uint8_t static_out_buffer[EVP_MAX_MD_SIZE];

}  // namespace

extern "C" {

void HMAC_CTX_init(HMAC_CTX* ctx) {
  ctx->md = nullptr;
  EVP_MD_CTX_init(&ctx->running_ctx);
  EVP_MD_CTX_init(&ctx->inner_ctx);
  EVP_MD_CTX_init(&ctx->outer_ctx);
}

int HMAC_Init_ex(HMAC_CTX* ctx, const void* key, size_t key_len, const EVP_MD* md,
                 ENGINE* engine) {
  if (md == nullptr) md = ctx->md;

  if (md != ctx->md || key != nullptr) {
    uint8_t pad[EVP_MAX_MD_BLOCK_SIZE];
    uint8_t key_block[EVP_MAX_MD_BLOCK_SIZE];
    unsigned key_block_len;

    const size_t block_size = EVP_MD_block_size(md);
    if (block_size < key_len) {
      // Keys longer than a block are hashed first.
      if (!EVP_DigestInit_ex(&ctx->running_ctx, md, engine) ||
          !EVP_DigestUpdate(&ctx->running_ctx, key, key_len) ||
          !EVP_DigestFinal_ex(&ctx->running_ctx, key_block, &key_block_len)) {
        return 0;
      }
    } else {
      if (key_len > 0) memcpy(key_block, key, key_len);
      key_block_len = static_cast<unsigned>(key_len);
    }
    if (key_block_len != EVP_MAX_MD_BLOCK_SIZE) {
      memset(&key_block[key_block_len], 0, sizeof(key_block) - key_block_len);
    }

    bool ok = true;
    for (size_t i = 0; i < EVP_MAX_MD_BLOCK_SIZE; i++) pad[i] = 0x36 ^ key_block[i];
    ok = ok && EVP_DigestInit_ex(&ctx->inner_ctx, md, engine) &&
         EVP_DigestUpdate(&ctx->inner_ctx, pad, block_size);
    for (size_t i = 0; i < EVP_MAX_MD_BLOCK_SIZE; i++) pad[i] = 0x5c ^ key_block[i];
    ok = ok && EVP_DigestInit_ex(&ctx->outer_ctx, md, engine) &&
         EVP_DigestUpdate(&ctx->outer_ctx, pad, block_size);
    TESSEL_cleanse(pad, sizeof(pad));
    TESSEL_cleanse(key_block, sizeof(key_block));
    if (!ok) return 0;
    ctx->md = md;
  }

  return EVP_MD_CTX_copy_ex(&ctx->running_ctx, &ctx->inner_ctx);
}

int HMAC_Init(HMAC_CTX* ctx, const void* key, int key_len, const EVP_MD* md) {
  if (key != nullptr && md != nullptr) HMAC_CTX_init(ctx);
  return HMAC_Init_ex(ctx, key, static_cast<size_t>(key_len), md, nullptr);
}

int HMAC_Update(HMAC_CTX* ctx, const uint8_t* data, size_t len) {
  return EVP_DigestUpdate(&ctx->running_ctx, data, len);
}

int HMAC_Final(HMAC_CTX* ctx, uint8_t* out, unsigned* out_len) {
  uint8_t inner[EVP_MAX_MD_SIZE];
  unsigned inner_len;
  if (!EVP_DigestFinal_ex(&ctx->running_ctx, inner, &inner_len) ||
      !EVP_MD_CTX_copy_ex(&ctx->running_ctx, &ctx->outer_ctx) ||
      !EVP_DigestUpdate(&ctx->running_ctx, inner, inner_len) ||
      !EVP_DigestFinal_ex(&ctx->running_ctx, out, out_len)) {
    TESSEL_cleanse(inner, sizeof(inner));
    if (out_len != nullptr) *out_len = 0;
    return 0;
  }
  TESSEL_cleanse(inner, sizeof(inner));
  return 1;
}

void HMAC_CTX_cleanup(HMAC_CTX* ctx) {
  EVP_MD_CTX_cleanup(&ctx->running_ctx);
  EVP_MD_CTX_cleanup(&ctx->inner_ctx);
  EVP_MD_CTX_cleanup(&ctx->outer_ctx);
  TESSEL_cleanse(ctx, sizeof(*ctx));
}

size_t HMAC_size(const HMAC_CTX* ctx) { return EVP_MD_size(ctx->md); }

int HMAC_CTX_copy_ex(HMAC_CTX* dest, const HMAC_CTX* src) {
  if (!EVP_MD_CTX_copy_ex(&dest->inner_ctx, &src->inner_ctx) ||
      !EVP_MD_CTX_copy_ex(&dest->outer_ctx, &src->outer_ctx) ||
      !EVP_MD_CTX_copy_ex(&dest->running_ctx, &src->running_ctx)) {
    return 0;
  }
  dest->md = src->md;
  return 1;
}

int HMAC_CTX_copy(HMAC_CTX* dest, const HMAC_CTX* src) {
  HMAC_CTX_init(dest);
  return HMAC_CTX_copy_ex(dest, src);
}

uint8_t* HMAC(const EVP_MD* md, const void* key, size_t key_len, const uint8_t* data,
              size_t data_len, uint8_t* out, unsigned* out_len) {
  if (out == nullptr) out = static_out_buffer;
  HMAC_CTX ctx;
  HMAC_CTX_init(&ctx);
  const bool ok = HMAC_Init_ex(&ctx, key, key_len, md, nullptr) &&
                  HMAC_Update(&ctx, data, data_len) && HMAC_Final(&ctx, out, out_len);
  HMAC_CTX_cleanup(&ctx);
  return ok ? out : nullptr;
}

}  // extern "C"
