#include "crypto/digest/digest.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

// A public-key context without the operations that free and copy it would
// leak or be shared by two contexts: the process ends instead.
void CheckPctxOps(const EVP_MD_CTX* ctx, const char* assertion, const char* function) {
  if (ctx->pctx != nullptr && ctx->pctx_ops == nullptr) {
    __assert_fail(assertion, TESSEL_SOURCE_PATH, __LINE__, function);
  }
}

void FreeMdData(EVP_MD_CTX* ctx) {
  if (ctx->md_data != nullptr && ctx->digest != nullptr) {
    TESSEL_cleanse(ctx->md_data, ctx->digest->ctx_size);
  }
  free(ctx->md_data);
  ctx->md_data = nullptr;
}

}  // namespace

extern "C" {

const EVP_MD* EVP_MD_CTX_md(const EVP_MD_CTX* ctx) {
  return ctx == nullptr ? nullptr : ctx->digest;
}

size_t EVP_MD_CTX_size(const EVP_MD_CTX* ctx) { return ctx->digest->md_size; }
size_t EVP_MD_CTX_block_size(const EVP_MD_CTX* ctx) { return ctx->digest->block_size; }
int EVP_MD_CTX_type(const EVP_MD_CTX* ctx) { return ctx->digest->type; }

void EVP_MD_CTX_init(EVP_MD_CTX* ctx) { memset(ctx, 0, sizeof(*ctx)); }

EVP_MD_CTX* EVP_MD_CTX_create(void) {
  return static_cast<EVP_MD_CTX*>(calloc(1, sizeof(EVP_MD_CTX)));
}

void EVP_MD_CTX_destroy(EVP_MD_CTX* ctx) {
  if (ctx == nullptr) return;
  EVP_MD_CTX_cleanup(ctx);
  free(ctx);
}

int EVP_MD_CTX_cleanup(EVP_MD_CTX* ctx) {
  FreeMdData(ctx);
  CheckPctxOps(ctx, "ctx->pctx == ((void*)0) || ctx->pctx_ops != ((void*)0)", __PRETTY_FUNCTION__);
  if (ctx->pctx != nullptr && ctx->pctx_ops != nullptr) ctx->pctx_ops->free(ctx->pctx);
  EVP_MD_CTX_init(ctx);
  return 1;
}

int EVP_MD_CTX_copy_ex(EVP_MD_CTX* out, const EVP_MD_CTX* in) {
  if (in == nullptr || in->digest == nullptr) {
    TESSEL_PUT_ERROR(DIGEST, DIGEST_R_INPUT_NOT_INITIALIZED);
    return 0;
  }
  CheckPctxOps(in, "in->pctx == ((void*)0) || in->pctx_ops != ((void*)0)", __PRETTY_FUNCTION__);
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
  if (in->md_data != nullptr) {
    memcpy(md_data, in->md_data, in->digest->ctx_size);
  } else {
    memset(md_data, 0, in->digest->ctx_size);
  }
  EVP_MD_CTX_cleanup(out);
  out->digest = in->digest;
  out->md_data = md_data;
  out->pctx = pctx;
  out->pctx_ops = in->pctx_ops;
  return 1;
}

int EVP_MD_CTX_copy(EVP_MD_CTX* out, const EVP_MD_CTX* in) {
  EVP_MD_CTX_init(out);
  return EVP_MD_CTX_copy_ex(out, in);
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
  CheckPctxOps(ctx, "ctx->pctx == ((void*)0) || ctx->pctx_ops != ((void*)0)", __PRETTY_FUNCTION__);
  ctx->digest->init(ctx);
  return 1;
}

int EVP_DigestInit(EVP_MD_CTX* ctx, const EVP_MD* type) {
  EVP_MD_CTX_init(ctx);
  return EVP_DigestInit_ex(ctx, type, nullptr);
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

int EVP_DigestFinal(EVP_MD_CTX* ctx, uint8_t* out, unsigned* out_size) {
  const int ok = EVP_DigestFinal_ex(ctx, out, out_size);
  EVP_MD_CTX_cleanup(ctx);
  return ok;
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
