// ECDSA signing and verification over a digest.
#include "crypto/ecdsa/ecdsa.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/ec/internal.h"
#include "crypto/err/err.h"

namespace {

// The digest as a number of at most the order's bit length: its leftmost
// bits, not reduced.
int DigestToBn(BIGNUM* out, const uint8_t* digest, size_t digest_len, const BIGNUM* order) {
  const size_t num_bits = BN_num_bits(order);
  if (8 * digest_len > num_bits) digest_len = (num_bits + 7) / 8;
  if (!BN_bin2bn(digest, digest_len, out)) return 0;
  if (8 * digest_len > num_bits && !BN_rshift(out, out, 8 - (num_bits & 7))) return 0;
  return 1;
}

bool HasSignHook(const EC_KEY* key) {
  return key->ecdsa_meth != nullptr && key->ecdsa_meth->sign != nullptr;
}

bool HasVerifyHook(const EC_KEY* key) {
  return key->ecdsa_meth != nullptr && key->ecdsa_meth->verify != nullptr;
}

// A nonce k (from the digest when one is given), r = x(kG) mod n and
// k^-1 mod n. k is padded to one bit more than the order so that the
// multiplication's length does not depend on it.
int SignSetup(const EC_KEY* key, BN_CTX* ctx_in, BIGNUM** kinvp, BIGNUM** rp,
              const uint8_t* digest, size_t digest_len) {
  if (key == nullptr || key->group == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const EC_GROUP* group = key->group;
  BN_CTX* ctx = ctx_in;
  if (ctx == nullptr) {
    ctx = BN_CTX_new();
    if (ctx == nullptr) {
      TESSEL_PUT_ERROR(ECDSA, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  int ok = 0;
  BIGNUM* k = BN_new();
  BIGNUM* kinv = BN_new();
  BIGNUM* r = BN_new();
  BIGNUM* x = BN_new();
  EC_POINT* point = nullptr;
  const BIGNUM* order = EC_GROUP_get0_order(group);
  if (k == nullptr || kinv == nullptr || r == nullptr || x == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  point = EC_POINT_new(group);
  if (point == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_EC_LIB);
    goto err;
  }
  BN_set_flags(k, BN_FLAG_CONSTANT_TIME);
  do {
    do {
      int got = digest_len > 0 ? BN_generate_dsa_nonce(k, order, key->private_scalar, digest,
                                                       digest_len, ctx)
                               : BN_rand_range(k, order);
      if (!got) {
        TESSEL_PUT_ERROR(ECDSA, ECDSA_R_RANDOM_NUMBER_GENERATION_FAILED);
        goto err;
      }
    } while (BN_is_zero(k));
    if (!BN_add(k, k, order)) goto err;
    if (BN_num_bits(k) <= BN_num_bits(order) && !BN_add(k, k, order)) goto err;
    if (!EC_POINT_mul(group, point, k, nullptr, nullptr, ctx) ||
        !EC_POINT_get_affine_coordinates_GFp(group, point, x, nullptr, ctx)) {
      TESSEL_PUT_ERROR(ECDSA, ERR_R_EC_LIB);
      goto err;
    }
    if (!BN_nnmod(r, x, order, ctx)) {
      TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
      goto err;
    }
  } while (BN_is_zero(r));
  if (group->scalar_field_mont != nullptr) {
    // Fermat: k^(n-2) mod n, in constant time.
    if (!BN_copy(x, order) || !BN_sub_word(x, 2)) goto err;
    BN_set_flags(x, BN_FLAG_CONSTANT_TIME);
    if (!BN_mod_exp_mont_consttime(kinv, k, x, order, ctx, group->scalar_field_mont)) {
      TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
      goto err;
    }
  } else if (!BN_mod_inverse(kinv, k, order, ctx)) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
    goto err;
  }
  BN_clear_free(*kinvp);
  BN_clear_free(*rp);
  *kinvp = kinv;
  *rp = r;
  kinv = nullptr;
  r = nullptr;
  ok = 1;
err:
  BN_clear_free(k);
  BN_clear_free(kinv);
  BN_clear_free(r);
  BN_clear_free(x);
  EC_POINT_free(point);
  if (ctx != ctx_in) BN_CTX_free(ctx);
  return ok;
}

}  // namespace

extern "C" {

int ECDSA_sign_setup(EC_KEY* key, BN_CTX* ctx, BIGNUM** kinv, BIGNUM** rp) {
  return SignSetup(key, ctx, kinv, rp, nullptr, 0);
}

ECDSA_SIG* ECDSA_do_sign_ex(const uint8_t* digest, size_t digest_len, const BIGNUM* in_kinv,
                            const BIGNUM* in_r, EC_KEY* key) {
  if (HasSignHook(key)) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (key->group == nullptr || key->private_scalar == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  const EC_GROUP* group = key->group;
  const BIGNUM* order = EC_GROUP_get0_order(group);
  ECDSA_SIG* sig = ECDSA_SIG_new();
  if (sig == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  bool ok = false;
  BIGNUM* kinv = nullptr;
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* tmp = BN_new();
  BIGNUM* m = BN_new();
  if (ctx == nullptr || tmp == nullptr || m == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!DigestToBn(m, digest, digest_len, order)) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
    goto err;
  }
  for (;;) {
    const BIGNUM* ckinv;
    if (in_kinv == nullptr || in_r == nullptr) {
      if (!SignSetup(key, ctx, &kinv, &sig->r, digest, digest_len)) {
        TESSEL_PUT_ERROR(ECDSA, ERR_R_ECDSA_LIB);
        goto err;
      }
      ckinv = kinv;
    } else {
      if (!BN_copy(sig->r, in_r)) {
        TESSEL_PUT_ERROR(ECDSA, ERR_R_MALLOC_FAILURE);
        goto err;
      }
      ckinv = in_kinv;
    }
    // s = k^-1 (m + priv r) mod n.
    if (!BN_mod_mul(tmp, key->private_scalar, sig->r, order, ctx) ||
        !BN_mod_add_quick(sig->s, tmp, m, order) ||
        !BN_mod_mul(sig->s, sig->s, ckinv, order, ctx)) {
      TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
      goto err;
    }
    if (!BN_is_zero(sig->s)) break;
    if (in_kinv != nullptr && in_r != nullptr) {
      TESSEL_PUT_ERROR(ECDSA, ECDSA_R_NEED_NEW_SETUP_VALUES);
      goto err;
    }
  }
  ok = true;
err:
  if (!ok) {
    ECDSA_SIG_free(sig);
    sig = nullptr;
  }
  BN_CTX_free(ctx);
  BN_clear_free(m);
  BN_clear_free(tmp);
  BN_clear_free(kinv);
  return sig;
}

ECDSA_SIG* ECDSA_do_sign(const uint8_t* digest, size_t digest_len, EC_KEY* key) {
  return ECDSA_do_sign_ex(digest, digest_len, nullptr, nullptr, key);
}

int ECDSA_do_verify(const uint8_t* digest, size_t digest_len, const ECDSA_SIG* sig,
                    EC_KEY* key) {
  if (HasVerifyHook(key)) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_NOT_IMPLEMENTED);
    return 0;
  }
  const EC_GROUP* group = key->group;
  const EC_POINT* pub = key->public_point;
  if (group == nullptr || pub == nullptr || sig == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_MISSING_PARAMETERS);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  EC_POINT* point = nullptr;
  const BIGNUM* order = EC_GROUP_get0_order(group);
  BN_CTX_start(ctx);
  BIGNUM* u1 = BN_CTX_get(ctx);
  BIGNUM* u2 = BN_CTX_get(ctx);
  BIGNUM* m = BN_CTX_get(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  if (x == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
    goto err;
  }
  if (BN_is_zero(sig->r) || BN_is_negative(sig->r) || BN_ucmp(sig->r, order) >= 0 ||
      BN_is_zero(sig->s) || BN_is_negative(sig->s) || BN_ucmp(sig->s, order) >= 0) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_BAD_SIGNATURE);
    goto err;
  }
  // w = s^-1 (in u2), u1 = m w, u2 = r w.
  if (!BN_mod_inverse(u2, sig->s, order, ctx) || !DigestToBn(m, digest, digest_len, order) ||
      !BN_mod_mul(u1, m, u2, order, ctx) || !BN_mod_mul(u2, sig->r, u2, order, ctx)) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
    goto err;
  }
  point = EC_POINT_new(group);
  if (point == nullptr) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!EC_POINT_mul(group, point, u1, pub, u2, ctx) ||
      !EC_POINT_get_affine_coordinates_GFp(group, point, x, nullptr, ctx)) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_EC_LIB);
    goto err;
  }
  if (!BN_nnmod(u1, x, order, ctx)) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_BN_LIB);
    goto err;
  }
  ret = BN_ucmp(u1, sig->r) == 0;
err:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  EC_POINT_free(point);
  return ret;
}

int ECDSA_sign_ex(int, const uint8_t* digest, size_t digest_len, uint8_t* sig,
                  unsigned* sig_len, const BIGNUM* kinv, const BIGNUM* r, EC_KEY* key) {
  *sig_len = 0;
  if (HasSignHook(key)) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_NOT_IMPLEMENTED);
    return 0;
  }
  ECDSA_SIG* s = ECDSA_do_sign_ex(digest, digest_len, kinv, r, key);
  if (s == nullptr) return 0;
  int ok = 0;
  CBB cbb;
  CBB_zero(&cbb);
  size_t len;
  if (!CBB_init_fixed(&cbb, sig, ECDSA_size(key)) || !ECDSA_SIG_marshal(&cbb, s) ||
      !CBB_finish(&cbb, nullptr, &len)) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_ENCODE_ERROR);
    CBB_cleanup(&cbb);
  } else {
    *sig_len = static_cast<unsigned>(len);
    ok = 1;
  }
  ECDSA_SIG_free(s);
  return ok;
}

int ECDSA_sign(int type, const uint8_t* digest, size_t digest_len, uint8_t* sig,
               unsigned* sig_len, EC_KEY* key) {
  if (HasSignHook(key)) return key->ecdsa_meth->sign(digest, digest_len, sig, sig_len, key);
  return ECDSA_sign_ex(type, digest, digest_len, sig, sig_len, nullptr, nullptr, key);
}

int ECDSA_verify(int, const uint8_t* digest, size_t digest_len, const uint8_t* sig,
                 size_t sig_len, EC_KEY* key) {
  if (HasVerifyHook(key)) return key->ecdsa_meth->verify(digest, digest_len, sig, sig_len, key);
  ECDSA_SIG* s = ECDSA_SIG_from_bytes(sig, sig_len);
  if (s == nullptr) return 0;
  int ret = 0;
  uint8_t* der = nullptr;
  size_t der_len;
  // Only the one DER encoding of the values is accepted.
  if (!ECDSA_SIG_to_bytes(&der, &der_len, s) || der_len != sig_len ||
      memcmp(der, sig, sig_len) != 0) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_INTERNAL_ERROR);
  } else {
    ret = ECDSA_do_verify(digest, digest_len, s, key);
  }
  free(der);
  ECDSA_SIG_free(s);
  return ret;
}

}  // extern "C"
