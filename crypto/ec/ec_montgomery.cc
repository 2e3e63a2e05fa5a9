// The Montgomery method: field elements kept as x R mod p with the group's
// Montgomery context; scalar multiplication by windowed NAF. The method of
// P-384, P-521 and groups from explicit parameters.
#include "crypto/ec/internal.h"

#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"

namespace {

void DropMont(EC_GROUP* group, bool wipe) {
  BN_MONT_CTX_free(group->mont);
  group->mont = nullptr;
  if (wipe) {
    BN_clear_free(group->one);
  } else {
    BN_free(group->one);
  }
  group->one = nullptr;
}

}  // namespace

extern "C" {

int ec_GFp_mont_group_init(EC_GROUP* group) {
  int ok = ec_GFp_simple_group_init(group);
  group->mont = nullptr;
  group->one = nullptr;
  return ok;
}

void ec_GFp_mont_group_finish(EC_GROUP* group) {
  DropMont(group, false);
  ec_GFp_simple_group_finish(group);
}

void ec_GFp_mont_group_clear_finish(EC_GROUP* group) {
  DropMont(group, true);
  ec_GFp_simple_group_clear_finish(group);
}

int ec_GFp_mont_group_copy(EC_GROUP* dest, const EC_GROUP* src) {
  DropMont(dest, true);
  if (!ec_GFp_simple_group_copy(dest, src)) return 0;
  if (src->mont != nullptr) {
    dest->mont = BN_MONT_CTX_new();
    if (dest->mont == nullptr || !BN_MONT_CTX_copy(dest->mont, src->mont)) goto err;
  }
  if (src->one != nullptr) {
    dest->one = BN_dup(src->one);
    if (dest->one == nullptr) goto err;
  }
  return 1;
err:
  DropMont(dest, true);
  return 0;
}

int ec_GFp_mont_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a,
                                const BIGNUM* b, BN_CTX* ctx) {
  DropMont(group, true);
  BN_CTX* new_ctx = nullptr;
  if (ctx == nullptr) {
    ctx = new_ctx = BN_CTX_new();
    if (ctx == nullptr) return 0;
  }
  int ok = 0;
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BIGNUM* one = BN_new();
  if (mont == nullptr || one == nullptr) goto err;
  if (!BN_MONT_CTX_set(mont, p, ctx)) {
    TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
    goto err;
  }
  if (!BN_to_montgomery(one, BN_value_one(), mont, ctx)) goto err;
  group->mont = mont;
  group->one = one;
  mont = nullptr;
  one = nullptr;
  ok = ec_GFp_simple_group_set_curve(group, p, a, b, ctx);
  if (!ok) DropMont(group, true);
err:
  BN_MONT_CTX_free(mont);
  BN_free(one);
  BN_CTX_free(new_ctx);
  return ok;
}

int ec_GFp_mont_check_pub_key_order(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx) {
  EC_POINT* product = EC_POINT_new(group);
  int ok = product != nullptr &&
           ec_wNAF_mul(group, product, nullptr, point, &group->order, ctx) &&
           EC_POINT_is_at_infinity(group, product);
  EC_POINT_free(product);
  return ok;
}

int ec_GFp_mont_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                          BN_CTX* ctx) {
  if (group->mont == nullptr) {
    TESSEL_PUT_ERROR(EC, EC_R_NOT_INITIALIZED);
    return 0;
  }
  return BN_mod_mul_montgomery(r, a, b, group->mont, ctx);
}

int ec_GFp_mont_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  return ec_GFp_mont_field_mul(group, r, a, a, ctx);
}

int ec_GFp_mont_field_encode(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  if (group->mont == nullptr) {
    TESSEL_PUT_ERROR(EC, EC_R_NOT_INITIALIZED);
    return 0;
  }
  return BN_to_montgomery(r, a, group->mont, ctx);
}

int ec_GFp_mont_field_decode(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  if (group->mont == nullptr) {
    TESSEL_PUT_ERROR(EC, EC_R_NOT_INITIALIZED);
    return 0;
  }
  return BN_from_montgomery(r, a, group->mont, ctx);
}

int ec_GFp_mont_field_set_to_one(const EC_GROUP* group, BIGNUM* r, BN_CTX*) {
  if (group->one == nullptr) {
    TESSEL_PUT_ERROR(EC, EC_R_NOT_INITIALIZED);
    return 0;
  }
  return BN_copy(r, group->one) != nullptr;
}

const EC_METHOD* EC_GFp_mont_method(void) {
  static const EC_METHOD kMethod = {
      ec_GFp_mont_group_init,           ec_GFp_mont_group_finish,
      ec_GFp_mont_group_clear_finish,   ec_GFp_mont_group_copy,
      ec_GFp_mont_group_set_curve,      ec_GFp_simple_point_get_affine_coordinates,
      ec_wNAF_mul,                      ec_GFp_mont_check_pub_key_order,
      ec_GFp_mont_field_mul,            ec_GFp_mont_field_sqr,
      ec_GFp_mont_field_encode,         ec_GFp_mont_field_decode,
      ec_GFp_mont_field_set_to_one,
  };
  return &kMethod;
}

}  // extern "C"
