#include "crypto/ecdh/ecdh.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

extern "C" {

int ECDH_compute_key(void* out, size_t out_len, const EC_POINT* peer, EC_KEY* key,
                     void* (*kdf)(const void* in, size_t in_len, void* out, size_t* out_len)) {
  const BIGNUM* priv = EC_KEY_get0_private_key(key);
  if (priv == nullptr) {
    TESSEL_PUT_ERROR(ECDH, ECDH_R_NO_PRIVATE_VALUE);
    return -1;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return -1;
  const EC_GROUP* group = EC_KEY_get0_group(key);
  int ret = -1;
  uint8_t* buf = nullptr;
  size_t buf_len = 0;
  BN_CTX_start(ctx);
  BIGNUM* x = nullptr;
  EC_POINT* tmp = EC_POINT_new(group);
  if (tmp == nullptr) {
    TESSEL_PUT_ERROR(ECDH, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!EC_POINT_mul(group, tmp, nullptr, peer, priv, ctx)) {
    TESSEL_PUT_ERROR(ECDH, ECDH_R_POINT_ARITHMETIC_FAILURE);
    goto err;
  }
  x = BN_CTX_get(ctx);
  if (x == nullptr) {
    TESSEL_PUT_ERROR(ECDH, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!EC_POINT_get_affine_coordinates_GFp(group, tmp, x, nullptr, ctx)) {
    TESSEL_PUT_ERROR(ECDH, ECDH_R_POINT_ARITHMETIC_FAILURE);
    goto err;
  }
  buf_len = (EC_GROUP_get_degree(group) + 7) / 8;
  buf = static_cast<uint8_t*>(malloc(buf_len));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(ECDH, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!BN_bn2bin_padded(buf, buf_len, x)) {
    TESSEL_PUT_ERROR(ECDH, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  if (kdf != nullptr) {
    if (kdf(buf, buf_len, out, &out_len) == nullptr) {
      TESSEL_PUT_ERROR(ECDH, ECDH_R_KDF_FAILED);
      goto err;
    }
  } else {
    if (out_len > buf_len) out_len = buf_len;
    memcpy(out, buf, out_len);
  }
  ret = static_cast<int>(out_len);
err:
  if (buf != nullptr) {
    TESSEL_cleanse(buf, buf_len);
    free(buf);
  }
  EC_POINT_clear_free(tmp);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ret;
}

}  // extern "C"
