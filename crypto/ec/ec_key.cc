#include "crypto/ec/ec_key.h"

#include <stdlib.h>

#include "crypto/bn/ctx.h"
#include "crypto/ec/internal.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

CRYPTO_EX_DATA_CLASS g_ex_data_class = CRYPTO_EX_DATA_CLASS_INIT;

}  // namespace

extern "C" {

EC_KEY* EC_KEY_new(void) { return EC_KEY_new_method(nullptr); }

EC_KEY* EC_KEY_new_method(const ENGINE* engine) {
  EC_KEY* key = static_cast<EC_KEY*>(calloc(1, sizeof(EC_KEY)));
  if (key == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (engine != nullptr) {
    key->ecdsa_meth = ENGINE_get_ECDSA_method(engine);
    if (key->ecdsa_meth != nullptr) METHOD_ref(key->ecdsa_meth);
  }
  key->version = 1;
  key->conversion_form = POINT_CONVERSION_UNCOMPRESSED;
  key->ref_count = 1;
  CRYPTO_new_ex_data(&key->ex_data);
  if (key->ecdsa_meth != nullptr && key->ecdsa_meth->init != nullptr &&
      !key->ecdsa_meth->init(key)) {
    CRYPTO_free_ex_data(&g_ex_data_class, key, &key->ex_data);
    METHOD_unref(key->ecdsa_meth);
    free(key);
    return nullptr;
  }
  return key;
}

EC_KEY* EC_KEY_new_by_curve_name(int nid) {
  EC_KEY* key = EC_KEY_new();
  if (key == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  key->group = EC_GROUP_new_by_curve_name(nid);
  if (key->group == nullptr) {
    EC_KEY_free(key);
    return nullptr;
  }
  return key;
}

void EC_KEY_free(EC_KEY* key) {
  if (key == nullptr || !CRYPTO_refcount_dec_and_test_zero(&key->ref_count)) return;
  if (key->ecdsa_meth != nullptr) {
    if (key->ecdsa_meth->finish != nullptr) key->ecdsa_meth->finish(key);
    METHOD_unref(key->ecdsa_meth);
  }
  EC_GROUP_free(key->group);
  EC_POINT_free(key->public_point);
  BN_clear_free(key->private_scalar);
  CRYPTO_free_ex_data(&g_ex_data_class, key, &key->ex_data);
  TESSEL_cleanse(key, sizeof(EC_KEY));
  free(key);
}

int EC_KEY_up_ref(EC_KEY* key) {
  CRYPTO_refcount_inc(&key->ref_count);
  return 1;
}

EC_KEY* EC_KEY_copy(EC_KEY* dest, const EC_KEY* src) {
  if (dest == nullptr || src == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  if (src->group != nullptr) {
    EC_GROUP_free(dest->group);
    dest->group = EC_GROUP_dup(src->group);
    if (dest->group == nullptr) return nullptr;
    if (src->public_point != nullptr) {
      EC_POINT_free(dest->public_point);
      dest->public_point = EC_POINT_dup(src->public_point, src->group);
      if (dest->public_point == nullptr) return nullptr;
    }
  }
  if (src->private_scalar != nullptr) {
    if (dest->private_scalar == nullptr) {
      dest->private_scalar = BN_new();
      if (dest->private_scalar == nullptr) return nullptr;
    }
    if (!BN_copy(dest->private_scalar, src->private_scalar)) return nullptr;
  }
  if (src->ecdsa_meth != nullptr) {
    METHOD_unref(dest->ecdsa_meth);
    dest->ecdsa_meth = src->ecdsa_meth;
    METHOD_ref(dest->ecdsa_meth);
  }
  CRYPTO_free_ex_data(&g_ex_data_class, dest, &dest->ex_data);
  if (!CRYPTO_dup_ex_data(&g_ex_data_class, &dest->ex_data, &src->ex_data)) return nullptr;
  dest->encoding_flags = src->encoding_flags;
  dest->conversion_form = src->conversion_form;
  dest->version = src->version;
  dest->flags = src->flags;
  return dest;
}

EC_KEY* EC_KEY_dup(const EC_KEY* src) {
  EC_KEY* key = EC_KEY_new();
  if (key == nullptr) return nullptr;
  if (EC_KEY_copy(key, src) == nullptr) {
    EC_KEY_free(key);
    return nullptr;
  }
  return key;
}

int EC_KEY_is_opaque(const EC_KEY* key) {
  return key->ecdsa_meth != nullptr && (key->ecdsa_meth->flags & ECDSA_FLAG_OPAQUE);
}

const EC_GROUP* EC_KEY_get0_group(const EC_KEY* key) { return key->group; }

int EC_KEY_set_group(EC_KEY* key, const EC_GROUP* group) {
  EC_GROUP_free(key->group);
  key->group = EC_GROUP_dup(group);
  if (key->group == nullptr) return 0;
  // The group is kept, but a stored private key must lie below its order.
  return key->private_scalar == nullptr ||
         BN_cmp(key->private_scalar, EC_GROUP_get0_order(key->group)) < 0;
}

const BIGNUM* EC_KEY_get0_private_key(const EC_KEY* key) { return key->private_scalar; }

int EC_KEY_set_private_key(EC_KEY* key, const BIGNUM* priv) {
  if (key->group != nullptr && BN_cmp(priv, EC_GROUP_get0_order(key->group)) >= 0) {
    TESSEL_PUT_ERROR(EC, EC_R_WRONG_ORDER);
    return 0;
  }
  BN_clear_free(key->private_scalar);
  key->private_scalar = BN_dup(priv);
  return key->private_scalar != nullptr;
}

const EC_POINT* EC_KEY_get0_public_key(const EC_KEY* key) { return key->public_point; }

int EC_KEY_set_public_key(EC_KEY* key, const EC_POINT* pub) {
  EC_POINT_free(key->public_point);
  key->public_point = EC_POINT_dup(pub, key->group);
  return key->public_point != nullptr;
}

unsigned EC_KEY_get_enc_flags(const EC_KEY* key) { return key->encoding_flags; }

void EC_KEY_set_enc_flags(EC_KEY* key, unsigned flags) { key->encoding_flags = flags; }

point_conversion_form_t EC_KEY_get_conv_form(const EC_KEY* key) { return key->conversion_form; }

void EC_KEY_set_conv_form(EC_KEY* key, point_conversion_form_t form) {
  key->conversion_form = form;
}

void EC_KEY_set_asn1_flag(EC_KEY*, int) {}

int EC_KEY_check_key(const EC_KEY* key) {
  if (key == nullptr || key->group == nullptr || key->public_point == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const EC_GROUP* group = key->group;
  if (EC_POINT_is_at_infinity(group, key->public_point)) {
    TESSEL_PUT_ERROR(EC, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  EC_POINT* point = nullptr;
  int ok = 0;
  if (EC_POINT_is_on_curve(group, key->public_point, ctx) != 1) {
    TESSEL_PUT_ERROR(EC, EC_R_POINT_IS_NOT_ON_CURVE);
    goto err;
  }
  if (group->method->check_pub_key_order != nullptr &&
      !group->method->check_pub_key_order(group, key->public_point, ctx)) {
    TESSEL_PUT_ERROR(EC, EC_R_WRONG_ORDER);
    goto err;
  }
  if (key->private_scalar != nullptr) {
    if (BN_cmp(key->private_scalar, EC_GROUP_get0_order(group)) >= 0) {
      TESSEL_PUT_ERROR(EC, EC_R_WRONG_ORDER);
      goto err;
    }
    point = EC_POINT_new(group);
    if (point == nullptr ||
        !EC_POINT_mul(group, point, key->private_scalar, nullptr, nullptr, ctx)) {
      TESSEL_PUT_ERROR(EC, ERR_R_EC_LIB);
      goto err;
    }
    if (EC_POINT_cmp(group, point, key->public_point, ctx) != 0) {
      TESSEL_PUT_ERROR(EC, EC_R_INVALID_PRIVATE_KEY);
      goto err;
    }
  }
  ok = 1;
err:
  BN_CTX_free(ctx);
  EC_POINT_free(point);
  return ok;
}

int EC_KEY_set_public_key_affine_coordinates(EC_KEY* key, BIGNUM* x, BIGNUM* y) {
  if (key == nullptr || key->group == nullptr || x == nullptr || y == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  EC_POINT* point = ctx == nullptr ? nullptr : EC_POINT_new(key->group);
  int ok = 0;
  if (point != nullptr) {
    BN_CTX_start(ctx);
    BIGNUM* tx = BN_CTX_get(ctx);
    BIGNUM* ty = BN_CTX_get(ctx);
    if (ty != nullptr && EC_POINT_set_affine_coordinates_GFp(key->group, point, x, y, ctx) &&
        EC_POINT_get_affine_coordinates_GFp(key->group, point, tx, ty, ctx)) {
      // Setting reduces modulo p: anything else than what was read back is
      // out of range.
      if (BN_cmp(x, tx) != 0 || BN_cmp(y, ty) != 0) {
        TESSEL_PUT_ERROR(EC, EC_R_COORDINATES_OUT_OF_RANGE);
      } else {
        ok = EC_KEY_set_public_key(key, point) && EC_KEY_check_key(key);
      }
    }
    BN_CTX_end(ctx);
  }
  EC_POINT_free(point);
  BN_CTX_free(ctx);
  return ok;
}

int EC_KEY_generate_key(EC_KEY* key) {
  if (key == nullptr || key->group == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BIGNUM* priv = key->private_scalar != nullptr ? key->private_scalar : BN_new();
  EC_POINT* pub = nullptr;
  const BIGNUM* order = EC_GROUP_get0_order(key->group);
  if (priv == nullptr) return 0;
  do {
    if (!BN_rand_range(priv, order)) goto err;
  } while (BN_is_zero(priv));
  pub = key->public_point != nullptr ? key->public_point : EC_POINT_new(key->group);
  if (pub == nullptr || !EC_POINT_mul(key->group, pub, priv, nullptr, nullptr, nullptr)) goto err;
  key->private_scalar = priv;
  key->public_point = pub;
  return 1;
err:
  if (pub != key->public_point) EC_POINT_free(pub);
  if (priv != key->private_scalar) BN_clear_free(priv);
  return 0;
}

int EC_KEY_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused*, CRYPTO_EX_dup* dup_func,
                            CRYPTO_EX_free* free_func) {
  int index;
  if (!CRYPTO_get_ex_new_index(&g_ex_data_class, &index, argl, argp, dup_func, free_func)) {
    return -1;
  }
  return index;
}

int EC_KEY_set_ex_data(EC_KEY* key, int index, void* arg) {
  return CRYPTO_set_ex_data(&key->ex_data, index, arg);
}

void* EC_KEY_get_ex_data(const EC_KEY* key, int index) {
  return CRYPTO_get_ex_data(&key->ex_data, index);
}

}  // extern "C"
