#include "crypto/digest/digest.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"
#include "crypto/md4/md4.h"
#include "crypto/md5/md5.h"
#include "crypto/mem.h"
#include "crypto/sha/sha.h"

namespace {

// Adapts a hash's Init, Update and Final to the method record.
template <typename Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t),
          int (*Final)(uint8_t*, Ctx*)>
struct Methods {
  static void init(EVP_MD_CTX* ctx) { Init(static_cast<Ctx*>(ctx->md_data)); }
  static void update(EVP_MD_CTX* ctx, const void* data, size_t count) {
    Update(static_cast<Ctx*>(ctx->md_data), data, count);
  }
  static void final(EVP_MD_CTX* ctx, uint8_t* out) { Final(out, static_cast<Ctx*>(ctx->md_data)); }
};

template <typename M, typename Ctx>
constexpr EVP_MD MakeMd(int type, unsigned md_size, unsigned block_size) {
  return EVP_MD{type, md_size, 0, M::init, M::update, M::final, block_size, sizeof(Ctx)};
}

using Md4M = Methods<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>;
using Md5M = Methods<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>;
using Sha1M = Methods<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>;
using Sha224M = Methods<SHA256_CTX, SHA224_Init, SHA224_Update, SHA224_Final>;
using Sha256M = Methods<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>;
using Sha384M = Methods<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>;
using Sha512M = Methods<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>;

constexpr EVP_MD kMd4 = MakeMd<Md4M, MD4_CTX>(NID_md4, MD4_DIGEST_LENGTH, 64);
constexpr EVP_MD kMd5 = MakeMd<Md5M, MD5_CTX>(NID_md5, MD5_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha1 = MakeMd<Sha1M, SHA_CTX>(NID_sha1, SHA_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha224 = MakeMd<Sha224M, SHA256_CTX>(NID_sha224, SHA224_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha256 = MakeMd<Sha256M, SHA256_CTX>(NID_sha256, SHA256_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha384 = MakeMd<Sha384M, SHA512_CTX>(NID_sha384, SHA384_DIGEST_LENGTH, 128);
constexpr EVP_MD kSha512 = MakeMd<Sha512M, SHA512_CTX>(NID_sha512, SHA512_DIGEST_LENGTH, 128);

void FreeMdData(EVP_MD_CTX* ctx) {
  if (ctx->md_data != nullptr && ctx->digest != nullptr) {
    TESSEL_cleanse(ctx->md_data, ctx->digest->ctx_size);
  }
  free(ctx->md_data);
  ctx->md_data = nullptr;
}

}  // namespace

extern "C" {

const EVP_MD* EVP_md4(void) { return &kMd4; }
const EVP_MD* EVP_md5(void) { return &kMd5; }
const EVP_MD* EVP_sha1(void) { return &kSha1; }
const EVP_MD* EVP_sha224(void) { return &kSha224; }
const EVP_MD* EVP_sha256(void) { return &kSha256; }
const EVP_MD* EVP_sha384(void) { return &kSha384; }
const EVP_MD* EVP_sha512(void) { return &kSha512; }

size_t EVP_MD_size(const EVP_MD* md) { return md->md_size; }
size_t EVP_MD_block_size(const EVP_MD* md) { return md->block_size; }
int EVP_MD_type(const EVP_MD* md) { return md->type; }

const EVP_MD* EVP_MD_CTX_md(const EVP_MD_CTX* ctx) {
  return ctx == nullptr ? nullptr : ctx->digest;
}

void EVP_MD_CTX_init(EVP_MD_CTX* ctx) { memset(ctx, 0, sizeof(*ctx)); }

int EVP_MD_CTX_cleanup(EVP_MD_CTX* ctx) {
  FreeMdData(ctx);
  if (ctx->pctx != nullptr && ctx->pctx_ops != nullptr) ctx->pctx_ops->free(ctx->pctx);
  EVP_MD_CTX_init(ctx);
  return 1;
}

int EVP_MD_CTX_copy_ex(EVP_MD_CTX* out, const EVP_MD_CTX* in) {
  if (in == nullptr || in->digest == nullptr) {
    TESSEL_PUT_ERROR(DIGEST, DIGEST_R_INPUT_NOT_INITIALIZED);
    return 0;
  }
  EVP_PKEY_CTX* pctx = nullptr;
  if (in->pctx != nullptr) {
    pctx = in->pctx_ops->dup(in->pctx);
    if (pctx == nullptr) {
      TESSEL_PUT_ERROR(DIGEST, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  // Reuses out's state when it is the same digest's.
  uint8_t* md_data = nullptr;
  if (out->digest == in->digest && out->md_data != nullptr) {
    md_data = static_cast<uint8_t*>(out->md_data);
    out->md_data = nullptr;
  } else {
    md_data = static_cast<uint8_t*>(malloc(in->digest->ctx_size));
    if (md_data == nullptr) {
      if (pctx != nullptr) in->pctx_ops->free(pctx);
      TESSEL_PUT_ERROR(DIGEST, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  memcpy(md_data, in->md_data, in->digest->ctx_size);
  EVP_MD_CTX_cleanup(out);
  out->digest = in->digest;
  out->md_data = md_data;
  out->pctx = pctx;
  out->pctx_ops = in->pctx_ops;
  return 1;
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE*) {
  if (ctx->digest != type) {
    void* md_data = malloc(type->ctx_size);
    if (md_data == nullptr) {
      TESSEL_PUT_ERROR(DIGEST, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    FreeMdData(ctx);
    ctx->digest = type;
    ctx->md_data = md_data;
  }
  ctx->digest->init(ctx);
  return 1;
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t len) {
  if (ctx->digest == nullptr) {
    TESSEL_PUT_ERROR(DIGEST, DIGEST_R_INPUT_NOT_INITIALIZED);
    return 0;
  }
  ctx->digest->update(ctx, data, len);
  return 1;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, uint8_t* out, unsigned* out_size) {
  if (ctx->digest == nullptr) {
    TESSEL_PUT_ERROR(DIGEST, DIGEST_R_INPUT_NOT_INITIALIZED);
    return 0;
  }
  ctx->digest->final(ctx, out);
  if (out_size != nullptr) *out_size = ctx->digest->md_size;
  TESSEL_cleanse(ctx->md_data, ctx->digest->ctx_size);
  return 1;
}

int EVP_Digest(const void* data, size_t len, uint8_t* out, unsigned* out_size,
               const EVP_MD* type, ENGINE* engine) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  const int ok = EVP_DigestInit_ex(&ctx, type, engine) && EVP_DigestUpdate(&ctx, data, len) &&
                 EVP_DigestFinal_ex(&ctx, out, out_size);
  EVP_MD_CTX_cleanup(&ctx);
  return ok;
}

}  // extern "C"
