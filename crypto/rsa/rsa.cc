// The RSA key record: creation and release, dispatch of every operation
// to the key's method or the default, PKCS#1 v1.5 signatures over a
// digest, the consistency check and recovery of the CRT values.
#include "crypto/rsa/rsa.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/rsa/internal.h"

namespace {

CRYPTO_EX_DATA_CLASS g_ex_data_class = CRYPTO_EX_DATA_CLASS_INIT;

// The DER DigestInfo header of each digest, with NULL parameters, as the
// PKCS#1 standard lists them; the digest follows.
struct Pkcs1SigPrefix {
  int nid;
  uint8_t len;
  uint8_t bytes[19];
};

const Pkcs1SigPrefix kPKCS1SigPrefixes[] = {
    {NID_md5, 18, {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02,
                   0x05, 0x05, 0x00, 0x04, 0x10}},
    {NID_sha1, 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00,
                    0x04, 0x14}},
    {NID_sha224, 19, {0x30, 0x2d, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                      0x04, 0x02, 0x04, 0x05, 0x00, 0x04, 0x1c}},
    {NID_sha256, 19, {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                      0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20}},
    {NID_sha384, 19, {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                      0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30}},
    {NID_sha512, 19, {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,
                      0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40}},
    {0, 0, {0}},
};

constexpr size_t kMd5Sha1Length = 36;

// The int-returning wrappers: the output length, or -1.
int LengthOrFailure(int ok, size_t out_len) {
  if (!ok) return -1;
  if (out_len > INT_MAX) {
    TESSEL_PUT_ERROR(RSA, ERR_R_OVERFLOW);
    return -1;
  }
  return static_cast<int>(out_len);
}

void AdditionalPrimeFree(void* ap) {
  RSA_additional_prime_free(static_cast<RSA_additional_prime*>(ap));
}

}  // namespace

extern "C" {

RSA* RSA_new(void) { return RSA_new_method(nullptr); }

RSA* RSA_new_method(const ENGINE* engine) {
  auto* rsa = static_cast<RSA*>(calloc(1, sizeof(RSA)));
  if (rsa == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (engine != nullptr) rsa->method = ENGINE_get_RSA_method(engine);
  if (rsa->method == nullptr) rsa->method = &RSA_default_method;
  METHOD_ref(const_cast<RSA_METHOD*>(rsa->method));
  rsa->references = 1;
  rsa->flags = rsa->method->flags;
  CRYPTO_MUTEX_init(&rsa->lock);
  CRYPTO_new_ex_data(&rsa->ex_data);
  if (rsa->method->init != nullptr && !rsa->method->init(rsa)) {
    CRYPTO_free_ex_data(&g_ex_data_class, rsa, &rsa->ex_data);
    CRYPTO_MUTEX_cleanup(&rsa->lock);
    METHOD_unref(const_cast<RSA_METHOD*>(rsa->method));
    free(rsa);
    return nullptr;
  }
  return rsa;
}

void RSA_additional_prime_free(RSA_additional_prime* ap) {
  if (ap == nullptr) return;
  for (BIGNUM* bn : {ap->prime, ap->exp, ap->coeff, ap->r}) BN_clear_free(bn);
  BN_MONT_CTX_free(ap->mont);
  free(ap);
}

void RSA_free(RSA* rsa) {
  if (rsa == nullptr || !CRYPTO_refcount_dec_and_test_zero(&rsa->references)) return;
  if (rsa->method->finish != nullptr) rsa->method->finish(rsa);
  METHOD_unref(const_cast<RSA_METHOD*>(rsa->method));
  CRYPTO_free_ex_data(&g_ex_data_class, rsa, &rsa->ex_data);
  for (BIGNUM* bn : {rsa->n, rsa->e, rsa->d, rsa->p, rsa->q, rsa->dmp1, rsa->dmq1, rsa->iqmp}) {
    BN_clear_free(bn);
  }
  for (BN_MONT_CTX* mont : {rsa->mont_n, rsa->mont_p, rsa->mont_q}) BN_MONT_CTX_free(mont);
  for (unsigned i = 0; i < rsa->num_blindings; i++) BN_BLINDING_free(rsa->blindings[i]);
  free(rsa->blindings);
  free(rsa->blindings_inuse);
  sk_pop_free(reinterpret_cast<_STACK*>(rsa->additional_primes), AdditionalPrimeFree);
  CRYPTO_MUTEX_cleanup(&rsa->lock);
  free(rsa);
}

int RSA_up_ref(RSA* rsa) {
  CRYPTO_refcount_inc(&rsa->references);
  return 1;
}

int RSA_encrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                size_t in_len, int padding) {
  if (rsa->method->encrypt != nullptr) {
    return rsa->method->encrypt(rsa, out_len, out, max_out, in, in_len, padding);
  }
  return rsa_default_encrypt(rsa, out_len, out, max_out, in, in_len, padding);
}

int RSA_sign_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                 size_t in_len, int padding) {
  if (rsa->method->sign_raw != nullptr) {
    return rsa->method->sign_raw(rsa, out_len, out, max_out, in, in_len, padding);
  }
  return rsa_default_sign_raw(rsa, out_len, out, max_out, in, in_len, padding);
}

int RSA_decrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                size_t in_len, int padding) {
  if (rsa->method->decrypt != nullptr) {
    return rsa->method->decrypt(rsa, out_len, out, max_out, in, in_len, padding);
  }
  return rsa_default_decrypt(rsa, out_len, out, max_out, in, in_len, padding);
}

int RSA_verify_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                   size_t in_len, int padding) {
  if (rsa->method->verify_raw != nullptr) {
    return rsa->method->verify_raw(rsa, out_len, out, max_out, in, in_len, padding);
  }
  return rsa_default_verify_raw(rsa, out_len, out, max_out, in, in_len, padding);
}

int RSA_public_encrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding) {
  size_t out_len = 0;
  const int ok = RSA_encrypt(rsa, &out_len, to, RSA_size(rsa), from, flen, padding);
  return LengthOrFailure(ok, out_len);
}

int RSA_private_encrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding) {
  size_t out_len = 0;
  const int ok = RSA_sign_raw(rsa, &out_len, to, RSA_size(rsa), from, flen, padding);
  return LengthOrFailure(ok, out_len);
}

int RSA_private_decrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding) {
  size_t out_len = 0;
  const int ok = RSA_decrypt(rsa, &out_len, to, RSA_size(rsa), from, flen, padding);
  return LengthOrFailure(ok, out_len);
}

int RSA_public_decrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding) {
  size_t out_len = 0;
  const int ok = RSA_verify_raw(rsa, &out_len, to, RSA_size(rsa), from, flen, padding);
  return LengthOrFailure(ok, out_len);
}

int RSA_private_transform(RSA* rsa, uint8_t* out, const uint8_t* in, size_t len) {
  if (rsa->method->private_transform != nullptr) {
    return rsa->method->private_transform(rsa, out, in, len);
  }
  return rsa_default_private_transform(rsa, out, in, len);
}

int RSA_generate_key_ex(RSA* rsa, int bits, BIGNUM* e, BN_GENCB* cb) {
  if (rsa->method->keygen != nullptr) return rsa->method->keygen(rsa, bits, e, cb);
  return rsa_default_keygen(rsa, bits, e, cb);
}

int RSA_generate_multi_prime_key(RSA* rsa, int bits, int num_primes, BIGNUM* e, BN_GENCB* cb) {
  if (rsa->method->multi_prime_keygen != nullptr) {
    return rsa->method->multi_prime_keygen(rsa, bits, num_primes, e, cb);
  }
  return rsa_default_multi_prime_keygen(rsa, bits, num_primes, e, cb);
}

int RSA_blinding_on(RSA*, BN_CTX*) { return 1; }

int RSA_add_pkcs1_prefix(uint8_t** out_msg, size_t* out_msg_len, int* is_alloced, int hash_nid,
                         const uint8_t* msg, size_t msg_len) {
  if (hash_nid == NID_md5_sha1) {
    // TLS 1.0 and 1.1 sign the bare pair of digests.
    if (msg_len != kMd5Sha1Length) {
      TESSEL_PUT_ERROR(RSA, RSA_R_INVALID_MESSAGE_LENGTH);
      return 0;
    }
    *out_msg = const_cast<uint8_t*>(msg);
    *out_msg_len = kMd5Sha1Length;
    *is_alloced = 0;
    return 1;
  }
  for (const Pkcs1SigPrefix* sig_prefix = kPKCS1SigPrefixes; sig_prefix->nid != 0;
       sig_prefix++) {
    if (sig_prefix->nid != hash_nid) continue;
    const size_t prefix_len = sig_prefix->len;
    const size_t signed_msg_len = prefix_len + msg_len;
    if (signed_msg_len < prefix_len || signed_msg_len > UINT32_MAX) {
      TESSEL_PUT_ERROR(RSA, RSA_R_TOO_LONG);
      return 0;
    }
    auto* signed_msg = static_cast<uint8_t*>(malloc(signed_msg_len));
    if (signed_msg == nullptr) {
      TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    memcpy(signed_msg, sig_prefix->bytes, prefix_len);
    memcpy(signed_msg + prefix_len, msg, msg_len);
    *out_msg = signed_msg;
    *out_msg_len = signed_msg_len;
    *is_alloced = 1;
    return 1;
  }
  TESSEL_PUT_ERROR(RSA, RSA_R_UNKNOWN_ALGORITHM_TYPE);
  return 0;
}

int RSA_sign(int hash_nid, const uint8_t* in, unsigned in_len, uint8_t* out, unsigned* out_len,
             RSA* rsa) {
  if (rsa->method->sign != nullptr) {
    return rsa->method->sign(hash_nid, in, in_len, out, out_len, rsa);
  }
  const unsigned rsa_size = RSA_size(rsa);
  uint8_t* signed_msg = nullptr;
  size_t signed_msg_len = 0, size_t_out_len = 0;
  int signed_msg_is_alloced = 0, ret = 0;
  if (!RSA_add_pkcs1_prefix(&signed_msg, &signed_msg_len, &signed_msg_is_alloced, hash_nid, in,
                            in_len)) {
    return 0;
  }
  if (rsa_size < 11 || signed_msg_len > rsa_size - 11) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY);
  } else if (RSA_sign_raw(rsa, &size_t_out_len, out, rsa_size, signed_msg, signed_msg_len,
                          RSA_PKCS1_PADDING)) {
    *out_len = static_cast<unsigned>(size_t_out_len);
    ret = 1;
  }
  if (signed_msg_is_alloced) free(signed_msg);
  return ret;
}

int RSA_verify(int hash_nid, const uint8_t* msg, size_t msg_len, const uint8_t* sig,
               size_t sig_len, RSA* rsa) {
  if (rsa->method->verify != nullptr) {
    return rsa->method->verify(hash_nid, msg, static_cast<unsigned>(msg_len), sig,
                               static_cast<unsigned>(sig_len), rsa);
  }
  const size_t rsa_size = RSA_size(rsa);
  if (sig_len != rsa_size) {
    TESSEL_PUT_ERROR(RSA, RSA_R_WRONG_SIGNATURE_LENGTH);
    return 0;
  }
  if (hash_nid == NID_md5_sha1 && msg_len != kMd5Sha1Length) {
    TESSEL_PUT_ERROR(RSA, RSA_R_INVALID_MESSAGE_LENGTH);
    return 0;
  }
  auto* buf = static_cast<uint8_t*>(malloc(rsa_size));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0, signed_msg_is_alloced = 0;
  uint8_t* signed_msg = nullptr;
  size_t signed_msg_len = 0, len = 0;
  if (RSA_verify_raw(rsa, &len, buf, rsa_size, sig, sig_len, RSA_PKCS1_PADDING) &&
      RSA_add_pkcs1_prefix(&signed_msg, &signed_msg_len, &signed_msg_is_alloced, hash_nid, msg,
                           msg_len)) {
    if (len != signed_msg_len || CRYPTO_memcmp(buf, signed_msg, len) != 0) {
      TESSEL_PUT_ERROR(RSA, RSA_R_BAD_SIGNATURE);
    } else {
      ret = 1;
    }
  }
  free(buf);
  if (signed_msg_is_alloced) free(signed_msg);
  return ret;
}

int RSA_check_key(const RSA* key) {
  if (RSA_is_opaque(key)) return 1;
  if ((key->p != nullptr) != (key->q != nullptr)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_ONLY_ONE_OF_P_Q_GIVEN);
    return 0;
  }
  if (key->n == nullptr || key->e == nullptr) {
    TESSEL_PUT_ERROR(RSA, RSA_R_VALUE_MISSING);
    return 0;
  }
  if (key->d == nullptr || key->p == nullptr) return 1;  // a public key

  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  BIGNUM n, pm1, qm1, lcm, gcd, de, dmp1, dmq1, iqmp;
  for (BIGNUM* bn : {&n, &pm1, &qm1, &lcm, &gcd, &de, &dmp1, &dmq1, &iqmp}) BN_init(bn);
  int ok = 0;
  const size_t num_additional = sk_RSA_additional_prime_num(key->additional_primes);
  if (!BN_mul(&n, key->p, key->q, ctx) || !BN_sub(&pm1, key->p, BN_value_one()) ||
      !BN_sub(&qm1, key->q, BN_value_one()) || !BN_mul(&lcm, &pm1, &qm1, ctx) ||
      !BN_gcd(&gcd, &pm1, &qm1, ctx)) {
    TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
    goto out;
  }
  for (size_t i = 0; i < num_additional; i++) {
    const RSA_additional_prime* ap = sk_RSA_additional_prime_value(key->additional_primes, i);
    if (!BN_mul(&n, &n, ap->prime, ctx) || !BN_sub(&pm1, ap->prime, BN_value_one()) ||
        !BN_mul(&lcm, &lcm, &pm1, ctx) || !BN_gcd(&gcd, &gcd, &pm1, ctx)) {
      TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
      goto out;
    }
  }
  // d e = 1 modulo the least common multiple of the (prime - 1).
  if (!BN_div(&lcm, nullptr, &lcm, &gcd, ctx) || !BN_mod_mul(&de, key->d, key->e, &lcm, ctx)) {
    TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
    goto out;
  }
  if (BN_cmp(&n, key->n) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_N_NOT_EQUAL_P_Q);
    goto out;
  }
  if (!BN_is_one(&de)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_D_E_NOT_CONGRUENT_TO_1);
    goto out;
  }
  {
    const bool has_crt = key->dmp1 != nullptr, dmq1_present = key->dmq1 != nullptr,
               iqmp_present = key->iqmp != nullptr;
    if (has_crt != dmq1_present || dmq1_present != iqmp_present) {
      TESSEL_PUT_ERROR(RSA, RSA_R_INCONSISTENT_SET_OF_CRT_VALUES);
      goto out;
    }
    if (has_crt && num_additional == 0) {
      if (!BN_div(nullptr, &dmp1, key->d, &pm1, ctx) ||
          !BN_div(nullptr, &dmq1, key->d, &qm1, ctx) ||
          BN_mod_inverse(&iqmp, key->q, key->p, ctx) == nullptr) {
        TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
        goto out;
      }
      if (BN_cmp(&dmp1, key->dmp1) != 0 || BN_cmp(&dmq1, key->dmq1) != 0 ||
          BN_cmp(&iqmp, key->iqmp) != 0) {
        TESSEL_PUT_ERROR(RSA, RSA_R_CRT_VALUES_INCORRECT);
        goto out;
      }
    }
  }
  ok = 1;
out:
  for (BIGNUM* bn : {&n, &pm1, &qm1, &lcm, &gcd, &de, &dmp1, &dmq1, &iqmp}) BN_free(bn);
  BN_CTX_free(ctx);
  return ok;
}

int RSA_recover_crt_params(RSA* rsa) {
  if (rsa->n == nullptr || rsa->e == nullptr || rsa->d == nullptr) {
    TESSEL_PUT_ERROR(RSA, RSA_R_EMPTY_PUBLIC_KEY);
    return 0;
  }
  if (rsa->p != nullptr || rsa->q != nullptr || rsa->dmp1 != nullptr || rsa->dmq1 != nullptr ||
      rsa->iqmp != nullptr) {
    TESSEL_PUT_ERROR(RSA, RSA_R_CRT_PARAMS_ALREADY_GIVEN);
    return 0;
  }
  if (sk_RSA_additional_prime_num(rsa->additional_primes) > 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_CANNOT_RECOVER_MULTI_PRIME_KEY);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  BN_CTX_start(ctx);
  int ok = 0;
  BIGNUM* totient = BN_CTX_get(ctx);
  BIGNUM* rem = BN_CTX_get(ctx);
  BIGNUM* multiple = BN_CTX_get(ctx);
  BIGNUM* p_plus_q = BN_CTX_get(ctx);
  BIGNUM* p_minus_q = BN_CTX_get(ctx);
  if (p_minus_q == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  // e d - 1 = k phi with k < e: k = floor((e d - 1) / n) + 1, as phi < n
  // and n - phi is small.
  if (!BN_mul(totient, rsa->e, rsa->d, ctx) || !BN_sub_word(totient, 1) ||
      !BN_div(multiple, nullptr, totient, rsa->n, ctx) || !BN_add_word(multiple, 1) ||
      !BN_div(totient, rem, totient, multiple, ctx)) {
    TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
    goto err;
  }
  if (!BN_is_zero(rem)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_RSA_PARAMETERS);
    goto err;
  }
  rsa->p = BN_new();
  rsa->q = BN_new();
  rsa->dmp1 = BN_new();
  rsa->dmq1 = BN_new();
  rsa->iqmp = BN_new();
  if (rsa->p == nullptr || rsa->q == nullptr || rsa->dmp1 == nullptr || rsa->dmq1 == nullptr ||
      rsa->iqmp == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  // p + q = n - phi + 1; p - q = sqrt((p + q)^2 - 4n).
  if (!BN_sub(p_plus_q, rsa->n, totient) || !BN_add_word(p_plus_q, 1) ||
      !BN_sqr(rem, p_plus_q, ctx) || !BN_lshift(multiple, rsa->n, 2) ||
      !BN_sub(rem, rem, multiple) || !BN_sqrt(p_minus_q, rem, ctx) ||
      !BN_sub(rsa->q, p_plus_q, p_minus_q) || !BN_rshift1(rsa->q, rsa->q) ||
      !BN_div(rsa->p, nullptr, rsa->n, rsa->q, ctx) || !BN_mul(multiple, rsa->p, rsa->q, ctx)) {
    TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
    goto err;
  }
  if (BN_cmp(multiple, rsa->n) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_INTERNAL_ERROR);
    goto err;
  }
  if (!BN_sub(rem, rsa->p, BN_value_one()) || !BN_div(nullptr, rsa->dmp1, rsa->d, rem, ctx) ||
      !BN_sub(rem, rsa->q, BN_value_one()) || !BN_div(nullptr, rsa->dmq1, rsa->d, rem, ctx) ||
      BN_mod_inverse(rsa->iqmp, rsa->q, rsa->p, ctx) == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
    goto err;
  }
  ok = 1;
err:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  if (!ok) {
    for (BIGNUM** bn : {&rsa->p, &rsa->q, &rsa->dmp1, &rsa->dmq1, &rsa->iqmp}) {
      BN_free(*bn);
      *bn = nullptr;
    }
  }
  return ok;
}

unsigned RSA_size(const RSA* rsa) {
  if (rsa->method->size != nullptr) return static_cast<unsigned>(rsa->method->size(rsa));
  return BN_num_bytes(rsa->n);
}

int RSA_is_opaque(const RSA* rsa) {
  return rsa->method != nullptr && (rsa->method->flags & RSA_FLAG_OPAQUE) != 0;
}

int RSA_supports_digest(const RSA* rsa, const EVP_MD* md) {
  if (rsa->method != nullptr && rsa->method->supports_digest != nullptr) {
    return rsa->method->supports_digest(rsa, md);
  }
  return 1;
}

int RSA_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused*, CRYPTO_EX_dup* dup_func,
                         CRYPTO_EX_free* free_func) {
  int index;
  if (!CRYPTO_get_ex_new_index(&g_ex_data_class, &index, argl, argp, dup_func, free_func)) {
    return -1;
  }
  return index;
}

int RSA_set_ex_data(RSA* rsa, int idx, void* arg) {
  return CRYPTO_set_ex_data(&rsa->ex_data, idx, arg);
}

void* RSA_get_ex_data(const RSA* rsa, int idx) { return CRYPTO_get_ex_data(&rsa->ex_data, idx); }

BIGNUM* rsa_get_public_exp(const BIGNUM* d, const BIGNUM* p, const BIGNUM* q, BN_CTX* ctx) {
  if (d == nullptr || p == nullptr || q == nullptr) return nullptr;
  BIGNUM* ret = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* r1 = BN_CTX_get(ctx);
  BIGNUM* r2 = BN_CTX_get(ctx);
  BIGNUM* phi = BN_CTX_get(ctx);
  if (phi != nullptr && BN_sub(r1, p, BN_value_one()) && BN_sub(r2, q, BN_value_one()) &&
      BN_mul(phi, r1, r2, ctx)) {
    ret = BN_mod_inverse(nullptr, d, phi, ctx);
  }
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
