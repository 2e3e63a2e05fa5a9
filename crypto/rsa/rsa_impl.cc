// The default RSA operations: public operations with their size limits,
// the private transform with blinding and CRT (checked against the public
// operation), the blinding cache, and key generation with two or more
// primes.
#include <stdlib.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/rsa/internal.h"
#include "crypto/rsa/padding.h"

namespace {

// Public operations refuse larger moduli: their cost is the caller's
// choice of key, which may come from a peer.
constexpr unsigned kMaxModulusBits = 16384;
// Above this modulus size e must be small, for the same reason.
constexpr unsigned kSmallModulusBits = 3072;
constexpr unsigned kMaxExponentBits = 64;

int CheckModulusAndExponentSizes(const RSA* rsa) {
  const unsigned n_bits = BN_num_bits(rsa->n);
  if (n_bits > kMaxModulusBits) {
    TESSEL_PUT_ERROR(RSA, RSA_R_MODULUS_TOO_LARGE);
    return 0;
  }
  if (BN_ucmp(rsa->n, rsa->e) <= 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_E_VALUE);
    return 0;
  }
  if (n_bits > kSmallModulusBits && BN_num_bits(rsa->e) > kMaxExponentBits) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_E_VALUE);
    return 0;
  }
  return 1;
}

// The Montgomery context of n when the key caches it, else null (which
// the exponentiation accepts). Fails only when building it fails.
bool MontN(RSA* rsa, BN_CTX* ctx, const BN_MONT_CTX** out) {
  *out = nullptr;
  if ((rsa->flags & RSA_FLAG_CACHE_PUBLIC) == 0) return true;
  *out = BN_MONT_CTX_set_locked(&rsa->mont_n, &rsa->lock, rsa->n, ctx);
  return *out != nullptr;
}

// out (k bytes) = in^e mod n, for the two public operations.
int PublicExp(RSA* rsa, uint8_t* out, size_t k, const uint8_t* in, size_t in_len, BN_CTX* ctx) {
  BN_CTX_start(ctx);
  int ret = 0;
  BIGNUM* f = BN_CTX_get(ctx);
  BIGNUM* result = BN_CTX_get(ctx);
  const BN_MONT_CTX* mont;
  if (result == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (BN_bin2bn(in, in_len, f) == nullptr) goto err;
  if (BN_ucmp(f, rsa->n) >= 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE_FOR_MODULUS);
    goto err;
  }
  if (!MontN(rsa, ctx, &mont) ||
      !rsa->method->bn_mod_exp(result, f, rsa->e, rsa->n, ctx, mont)) {
    goto err;
  }
  if (!BN_bn2bin_padded(out, k, result)) {
    TESSEL_PUT_ERROR(RSA, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  ret = 1;
err:
  BN_CTX_end(ctx);
  return ret;
}

void FreeWiped(uint8_t* buf, size_t len) {
  if (buf == nullptr) return;
  TESSEL_cleanse(buf, len);
  free(buf);
}

// r0 = I^d mod n through the primes, checked by raising it to e; a wrong
// result (bad CRT values, or a fault) is replaced by the plain I^d mod n.
int CrtModExp(BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* r1 = BN_CTX_get(ctx);
  BIGNUM* m1 = BN_CTX_get(ctx);
  BIGNUM* vrfy = BN_CTX_get(ctx);
  const BN_MONT_CTX* mont_p = nullptr;
  const BN_MONT_CTX* mont_q = nullptr;
  const BN_MONT_CTX* mont_n = nullptr;
  BIGNUM c, p, q, dmp1, dmq1, product;
  const size_t num_additional =
      sk_RSA_additional_prime_num(rsa->additional_primes);
  if (vrfy == nullptr) goto err;

  BN_with_flags(&p, rsa->p, BN_FLAG_CONSTANT_TIME);
  BN_with_flags(&q, rsa->q, BN_FLAG_CONSTANT_TIME);
  if ((rsa->flags & RSA_FLAG_CACHE_PRIVATE) != 0) {
    mont_p = BN_MONT_CTX_set_locked(&rsa->mont_p, &rsa->lock, &p, ctx);
    mont_q = BN_MONT_CTX_set_locked(&rsa->mont_q, &rsa->lock, &q, ctx);
    if (mont_p == nullptr || mont_q == nullptr) goto err;
  }
  if (!MontN(rsa, ctx, &mont_n)) goto err;

  BN_with_flags(&c, I, BN_FLAG_CONSTANT_TIME);
  // m1 = c^dmq1 mod q, r0 = c^dmp1 mod p.
  BN_with_flags(&dmq1, rsa->dmq1, BN_FLAG_CONSTANT_TIME);
  if (!BN_div(nullptr, r1, &c, &q, ctx) ||
      !rsa->method->bn_mod_exp(m1, r1, &dmq1, rsa->q, ctx, mont_q)) {
    goto err;
  }
  BN_with_flags(&dmp1, rsa->dmp1, BN_FLAG_CONSTANT_TIME);
  if (!BN_div(nullptr, r1, &c, &p, ctx) ||
      !rsa->method->bn_mod_exp(r0, r1, &dmp1, rsa->p, ctx, mont_p)) {
    goto err;
  }
  // r0 = ((r0 - m1) iqmp mod p) q + m1.
  if (!BN_sub(r0, r0, m1)) goto err;
  if (BN_is_negative(r0) && !BN_add(r0, r0, rsa->p)) goto err;
  if (!BN_mul(r1, r0, rsa->iqmp, ctx)) goto err;
  BN_with_flags(&product, r1, BN_FLAG_CONSTANT_TIME);
  if (!BN_div(nullptr, r0, &product, &p, ctx)) goto err;
  if (BN_is_negative(r0) && !BN_add(r0, r0, rsa->p)) goto err;
  if (!BN_mul(r1, r0, rsa->q, ctx) || !BN_add(r0, r1, m1)) goto err;

  // Each further prime P: r0 += ((c^exp mod P - r0) coeff mod P) r.
  for (size_t i = 0; i < num_additional; i++) {
    RSA_additional_prime* ap = sk_RSA_additional_prime_value(rsa->additional_primes, i);
    BIGNUM prime, exp;
    BN_with_flags(&prime, ap->prime, BN_FLAG_CONSTANT_TIME);
    BN_with_flags(&exp, ap->exp, BN_FLAG_CONSTANT_TIME);
    const BN_MONT_CTX* mont = nullptr;
    if ((rsa->flags & RSA_FLAG_CACHE_PRIVATE) != 0) {
      mont = BN_MONT_CTX_set_locked(&ap->mont, &rsa->lock, &prime, ctx);
      if (mont == nullptr) goto err;
    }
    if (!BN_div(nullptr, r1, &c, &prime, ctx) ||
        !rsa->method->bn_mod_exp(m1, r1, &exp, ap->prime, ctx, mont)) {
      goto err;
    }
    BN_set_flags(m1, BN_FLAG_CONSTANT_TIME);
    if (!BN_sub(m1, m1, r0) || !BN_mul(m1, m1, ap->coeff, ctx) ||
        !BN_div(nullptr, m1, m1, &prime, ctx)) {
      goto err;
    }
    if (BN_is_negative(m1) && !BN_add(m1, m1, ap->prime)) goto err;
    if (!BN_mul(m1, m1, ap->r, ctx) || !BN_add(r0, r0, m1)) goto err;
  }

  if (rsa->e != nullptr && rsa->n != nullptr) {
    if (!rsa->method->bn_mod_exp(vrfy, r0, rsa->e, rsa->n, ctx, mont_n) ||
        !BN_sub(vrfy, vrfy, I) || !BN_div(nullptr, vrfy, vrfy, rsa->n, ctx)) {
      goto err;
    }
    if (BN_is_negative(vrfy) && !BN_add(vrfy, vrfy, rsa->n)) goto err;
    if (!BN_is_zero(vrfy)) {
      BIGNUM d;
      BN_with_flags(&d, rsa->d, BN_FLAG_CONSTANT_TIME);
      if (!rsa->method->bn_mod_exp(r0, I, &d, rsa->n, ctx, mont_n)) goto err;
    }
  }
  ret = 1;
err:
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace

extern "C" {

const RSA_METHOD RSA_default_method = {
    {0, 1},  // static
    nullptr,  // app_data
    nullptr,  // init
    nullptr,  // finish
    nullptr,  // size
    nullptr,  // sign
    nullptr,  // verify
    nullptr,  // encrypt
    nullptr,  // sign_raw
    nullptr,  // decrypt
    nullptr,  // verify_raw
    nullptr,  // private_transform
    CrtModExp,
    BN_mod_exp_mont,
    RSA_FLAG_CACHE_PUBLIC | RSA_FLAG_CACHE_PRIVATE,
    nullptr,  // keygen
    nullptr,  // multi_prime_keygen
    nullptr,  // supports_digest
};

int rsa_default_encrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                        const uint8_t* in, size_t in_len, int padding) {
  const unsigned k = RSA_size(rsa);
  if (max_out < k) {
    TESSEL_PUT_ERROR(RSA, RSA_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  if (!CheckModulusAndExponentSizes(rsa)) return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  int ret = 0, ok;
  auto* buf = static_cast<uint8_t*>(malloc(k));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  switch (padding) {
    case RSA_PKCS1_PADDING:
      ok = RSA_padding_add_PKCS1_type_2(buf, k, in, static_cast<unsigned>(in_len));
      break;
    case RSA_PKCS1_OAEP_PADDING:
      ok = RSA_padding_add_PKCS1_OAEP_mgf1(buf, k, in, in_len, nullptr, 0, nullptr, nullptr);
      break;
    case RSA_NO_PADDING:
      ok = RSA_padding_add_none(buf, k, in, static_cast<unsigned>(in_len));
      break;
    default:
      TESSEL_PUT_ERROR(RSA, RSA_R_UNKNOWN_PADDING_TYPE);
      goto err;
  }
  if (!ok || !PublicExp(rsa, out, k, buf, k, ctx)) goto err;
  *out_len = k;
  ret = 1;
err:
  BN_CTX_free(ctx);
  FreeWiped(buf, k);
  return ret;
}

int rsa_default_verify_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                           const uint8_t* in, size_t in_len, int padding) {
  const unsigned k = RSA_size(rsa);
  if (max_out < k) {
    TESSEL_PUT_ERROR(RSA, RSA_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  if (!CheckModulusAndExponentSizes(rsa)) return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  int ret = 0, n;
  uint8_t* buf = out;
  if (padding != RSA_NO_PADDING) {
    buf = static_cast<uint8_t*>(malloc(k));
    if (buf == nullptr) {
      TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
      goto err;
    }
  }
  if (in_len != k) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_LEN_NOT_EQUAL_TO_MOD_LEN);
    goto err;
  }
  if (!PublicExp(rsa, buf, k, in, in_len, ctx)) goto err;
  switch (padding) {
    case RSA_PKCS1_PADDING:
      n = RSA_padding_check_PKCS1_type_1(out, k, buf, k);
      break;
    case RSA_NO_PADDING:
      n = static_cast<int>(k);
      break;
    default:
      TESSEL_PUT_ERROR(RSA, RSA_R_UNKNOWN_PADDING_TYPE);
      goto err;
  }
  if (n < 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_PADDING_CHECK_FAILED);
    goto err;
  }
  *out_len = static_cast<size_t>(n);
  ret = 1;
err:
  BN_CTX_free(ctx);
  if (buf != out) FreeWiped(buf, k);
  return ret;
}

int rsa_default_sign_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                         const uint8_t* in, size_t in_len, int padding) {
  const unsigned k = RSA_size(rsa);
  if (max_out < k) {
    TESSEL_PUT_ERROR(RSA, RSA_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  auto* buf = static_cast<uint8_t*>(malloc(k));
  if (buf == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0, ok;
  switch (padding) {
    case RSA_PKCS1_PADDING:
      ok = RSA_padding_add_PKCS1_type_1(buf, k, in, static_cast<unsigned>(in_len));
      break;
    case RSA_NO_PADDING:
      ok = RSA_padding_add_none(buf, k, in, static_cast<unsigned>(in_len));
      break;
    default:
      TESSEL_PUT_ERROR(RSA, RSA_R_UNKNOWN_PADDING_TYPE);
      goto err;
  }
  if (!ok || !RSA_private_transform(rsa, out, buf, k)) goto err;
  *out_len = k;
  ret = 1;
err:
  FreeWiped(buf, k);
  return ret;
}

int rsa_default_decrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out,
                        const uint8_t* in, size_t in_len, int padding) {
  const unsigned k = RSA_size(rsa);
  if (max_out < k) {
    TESSEL_PUT_ERROR(RSA, RSA_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  uint8_t* buf = out;
  if (padding != RSA_NO_PADDING) {
    buf = static_cast<uint8_t*>(malloc(k));
    if (buf == nullptr) {
      TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  int ret = 0, n;
  if (in_len != k) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_LEN_NOT_EQUAL_TO_MOD_LEN);
    goto err;
  }
  if (!RSA_private_transform(rsa, buf, in, k)) goto err;
  switch (padding) {
    case RSA_PKCS1_PADDING:
      n = RSA_padding_check_PKCS1_type_2(out, k, buf, k);
      break;
    case RSA_PKCS1_OAEP_PADDING:
      n = RSA_padding_check_PKCS1_OAEP_mgf1(out, k, buf, k, nullptr, 0, nullptr, nullptr);
      break;
    case RSA_NO_PADDING:
      n = static_cast<int>(k);
      break;
    default:
      TESSEL_PUT_ERROR(RSA, RSA_R_UNKNOWN_PADDING_TYPE);
      goto err;
  }
  if (n < 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_PADDING_CHECK_FAILED);
    goto err;
  }
  *out_len = static_cast<size_t>(n);
  ret = 1;
err:
  if (buf != out) FreeWiped(buf, k);
  return ret;
}

int rsa_default_private_transform(RSA* rsa, uint8_t* out, const uint8_t* in, size_t len) {
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  int ret = 0;
  BN_BLINDING* blinding = nullptr;
  unsigned blinding_index = 0;
  BIGNUM* f = BN_CTX_get(ctx);
  BIGNUM* result = BN_CTX_get(ctx);
  if (result == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (BN_bin2bn(in, len, f) == nullptr) goto err;
  if (BN_ucmp(f, rsa->n) >= 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_DATA_TOO_LARGE_FOR_MODULUS);
    goto err;
  }
  if ((rsa->flags & RSA_FLAG_NO_BLINDING) == 0) {
    blinding = rsa_blinding_get(rsa, &blinding_index, ctx);
    if (blinding == nullptr) {
      TESSEL_PUT_ERROR(RSA, ERR_R_INTERNAL_ERROR);
      goto err;
    }
    if (!BN_BLINDING_convert_ex(f, nullptr, blinding, ctx)) goto err;
  }
  if ((rsa->flags & RSA_FLAG_EXT_PKEY) != 0 ||
      (rsa->p != nullptr && rsa->q != nullptr && rsa->dmp1 != nullptr && rsa->dmq1 != nullptr &&
       rsa->iqmp != nullptr)) {
    if (!rsa->method->mod_exp(result, f, rsa, ctx)) goto err;
  } else {
    BIGNUM d;
    BN_with_flags(&d, rsa->d, BN_FLAG_CONSTANT_TIME);
    const BN_MONT_CTX* mont;
    if (!MontN(rsa, ctx, &mont) ||
        !rsa->method->bn_mod_exp(result, f, &d, rsa->n, ctx, mont)) {
      goto err;
    }
  }
  if (blinding != nullptr && !BN_BLINDING_invert_ex(result, nullptr, blinding, ctx)) goto err;
  if (!BN_bn2bin_padded(out, len, result)) {
    TESSEL_PUT_ERROR(RSA, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  ret = 1;
err:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  if (blinding != nullptr) rsa_blinding_release(rsa, blinding, blinding_index);
  return ret;
}

BN_BLINDING* rsa_blinding_get(RSA* rsa, unsigned* index_used, BN_CTX* ctx) {
  CRYPTO_MUTEX_lock_write(&rsa->lock);
  for (unsigned i = 0; i < rsa->num_blindings; i++) {
    if (rsa->blindings_inuse[i] == 0) {
      rsa->blindings_inuse[i] = 1;
      *index_used = i;
      BN_BLINDING* ret = rsa->blindings[i];
      CRYPTO_MUTEX_unlock(&rsa->lock);
      return ret;
    }
  }
  const bool cache_full = rsa->num_blindings >= RSA_MAX_CACHED_BLINDINGS;
  CRYPTO_MUTEX_unlock(&rsa->lock);

  // Made outside the lock: drawing a blinding costs an exponentiation.
  BN_BLINDING* ret = rsa_setup_blinding(rsa, ctx);
  if (ret == nullptr) return nullptr;
  if (cache_full) {
    *index_used = RSA_MAX_CACHED_BLINDINGS;
    return ret;
  }

  CRYPTO_MUTEX_lock_write(&rsa->lock);
  // Other threads may have grown the cache meanwhile: count again.
  const unsigned num = rsa->num_blindings;
  auto** new_blindings = static_cast<BN_BLINDING**>(malloc(sizeof(BN_BLINDING*) * (num + 1)));
  auto* new_inuse = static_cast<uint8_t*>(malloc(num + 1));
  if (new_blindings == nullptr || new_inuse == nullptr) {
    CRYPTO_MUTEX_unlock(&rsa->lock);
    free(new_blindings);
    free(new_inuse);
    BN_BLINDING_free(ret);
    return nullptr;
  }
  if (num > 0) {
    memcpy(new_blindings, rsa->blindings, sizeof(BN_BLINDING*) * num);
    memcpy(new_inuse, rsa->blindings_inuse, num);
  }
  new_blindings[num] = ret;
  new_inuse[num] = 1;
  *index_used = num;
  free(rsa->blindings);
  free(rsa->blindings_inuse);
  rsa->blindings = new_blindings;
  rsa->blindings_inuse = new_inuse;
  rsa->num_blindings++;
  CRYPTO_MUTEX_unlock(&rsa->lock);
  return ret;
}

void rsa_blinding_release(RSA* rsa, BN_BLINDING* blinding, unsigned blinding_index) {
  if (blinding_index == RSA_MAX_CACHED_BLINDINGS) {
    BN_BLINDING_free(blinding);
    return;
  }
  CRYPTO_MUTEX_lock_write(&rsa->lock);
  rsa->blindings_inuse[blinding_index] = 0;
  CRYPTO_MUTEX_unlock(&rsa->lock);
}

int rsa_default_keygen(RSA* rsa, int bits, BIGNUM* e_value, BN_GENCB* cb) {
  return rsa_default_multi_prime_keygen(rsa, bits, 2, e_value, cb);
}

}  // extern "C"

namespace {

// Sets *bn to a new number unless it has one.
bool Ensure(BIGNUM** bn) {
  if (*bn == nullptr) *bn = BN_new();
  return *bn != nullptr;
}

// Draws a prime of bits bits whose p - 1 is prime to e: 1, or 0 on a
// failure or when the progress callback stops the search.
int DrawPrimeCoprime(BIGNUM* prime, int bits, const BIGNUM* e, BIGNUM* scratch, BN_CTX* ctx,
                     BN_GENCB* cb, int* counter) {
  for (;;) {
    if (!BN_generate_prime_ex(prime, bits, 0, nullptr, nullptr, cb) ||
        !BN_sub(scratch, prime, BN_value_one()) || !BN_gcd(scratch, scratch, e, ctx)) {
      return 0;
    }
    if (BN_is_one(scratch)) return 1;
    if (!BN_GENCB_call(cb, 2, (*counter)++)) return 0;
  }
}

}  // namespace

extern "C" {

int rsa_default_multi_prime_keygen(RSA* rsa, int bits, int num_primes, BIGNUM* e_value,
                                   BN_GENCB* cb) {
  if (num_primes < 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_MUST_HAVE_AT_LEAST_TWO_PRIMES);
    return 0;
  }
  // With an even e no prime p has p - 1 prime to e: the search would never
  // end.
  if (!BN_is_odd(e_value) || BN_is_negative(e_value)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_E_VALUE);
    return 0;
  }
  int ok = 0, counter = 0, same_as_p = 0;
  bool reported = false;
  stack_st_RSA_additional_prime* additional = nullptr;
  BIGNUM *r0, *r1, *r2, *r3;
  int prime_bits, bits_done;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) goto err;
  BN_CTX_start(ctx);
  r0 = BN_CTX_get(ctx);
  r1 = BN_CTX_get(ctx);
  r2 = BN_CTX_get(ctx);
  r3 = BN_CTX_get(ctx);
  if (r3 == nullptr) goto err;

  if (num_primes > 2) {
    additional = sk_RSA_additional_prime_new_null();
    if (additional == nullptr) goto err;
    for (int i = 2; i < num_primes; i++) {
      auto* ap = static_cast<RSA_additional_prime*>(calloc(1, sizeof(RSA_additional_prime)));
      if (ap == nullptr) goto err;
      ap->prime = BN_new();
      ap->exp = BN_new();
      ap->coeff = BN_new();
      ap->r = BN_new();
      if (ap->r == nullptr || ap->coeff == nullptr || ap->exp == nullptr ||
          ap->prime == nullptr || !sk_RSA_additional_prime_push(additional, ap)) {
        RSA_additional_prime_free(ap);
        goto err;
      }
    }
  }
  if (!Ensure(&rsa->n) || !Ensure(&rsa->d) || !Ensure(&rsa->e) || !Ensure(&rsa->p) ||
      !Ensure(&rsa->q) || !Ensure(&rsa->dmp1) || !Ensure(&rsa->dmq1) || !Ensure(&rsa->iqmp) ||
      !BN_copy(rsa->e, e_value)) {
    goto err;
  }

  // The bits are spread evenly, the first primes taking any rounding up.
  prime_bits = (bits + num_primes - 1) / num_primes;
  if (!DrawPrimeCoprime(rsa->p, prime_bits, rsa->e, r2, ctx, cb, &counter) ||
      !BN_GENCB_call(cb, 3, 0)) {
    goto err;
  }
  bits_done = prime_bits;
  prime_bits = ((bits - bits_done) + (num_primes - 2)) / (num_primes - 1);
  for (;;) {
    // Equal primes happen only when the size leaves no room for two.
    do {
      if (!BN_generate_prime_ex(rsa->q, prime_bits, 0, nullptr, nullptr, cb)) goto err;
      if (BN_cmp(rsa->p, rsa->q) != 0) break;
      if (++same_as_p >= 3) {
        TESSEL_PUT_ERROR(RSA, RSA_R_KEY_SIZE_TOO_SMALL);
        reported = true;
        goto err;
      }
    } while (true);
    same_as_p = 0;
    if (!BN_sub(r2, rsa->q, BN_value_one()) || !BN_gcd(r1, r2, rsa->e, ctx)) goto err;
    if (BN_is_one(r1)) break;
    if (!BN_GENCB_call(cb, 2, counter++)) goto err;
  }
  if (!BN_GENCB_call(cb, 3, 1) || !BN_mul(rsa->n, rsa->p, rsa->q, ctx)) goto err;

  for (int i = 2; i < num_primes; i++) {
    RSA_additional_prime* ap = sk_RSA_additional_prime_value(additional, i - 2);
    prime_bits = static_cast<int>(((static_cast<unsigned>(bits) - BN_num_bits(rsa->n)) +
                                   static_cast<unsigned>(num_primes - (i + 1))) /
                                  static_cast<unsigned>(num_primes - i));
    for (;;) {
      if (!BN_generate_prime_ex(ap->prime, prime_bits, 0, nullptr, nullptr, cb)) goto err;
      bool repeated = BN_cmp(rsa->p, ap->prime) == 0 || BN_cmp(rsa->q, ap->prime) == 0;
      for (int j = 0; j < i - 2 && !repeated; j++) {
        repeated = BN_cmp(sk_RSA_additional_prime_value(additional, j)->prime, ap->prime) == 0;
      }
      if (repeated) continue;
      if (!BN_sub(r2, ap->prime, BN_value_one()) || !BN_gcd(r1, r2, rsa->e, ctx)) goto err;
      if (!BN_is_one(r1)) continue;
      if (i != num_primes - 1) break;
      // The last prime must make the modulus exactly bits long.
      if (!BN_mul(r1, rsa->n, ap->prime, ctx)) goto err;
      if (BN_num_bits(r1) == static_cast<unsigned>(bits)) break;
      if (!BN_GENCB_call(cb, 2, counter++)) goto err;
    }
    if (!BN_copy(ap->r, rsa->n) || !BN_mul(rsa->n, rsa->n, ap->prime, ctx) ||
        !BN_GENCB_call(cb, 3, 1)) {
      goto err;
    }
  }

  if (BN_cmp(rsa->p, rsa->q) < 0) {
    BIGNUM* tmp = rsa->p;
    rsa->p = rsa->q;
    rsa->q = tmp;
  }

  // d = e^-1 mod phi, phi = (p - 1)(q - 1)(r_i - 1)...
  if (!BN_sub(r1, rsa->p, BN_value_one()) || !BN_sub(r2, rsa->q, BN_value_one()) ||
      !BN_mul(r0, r1, r2, ctx)) {
    goto err;
  }
  for (int i = 0; i < num_primes - 2; i++) {
    RSA_additional_prime* ap = sk_RSA_additional_prime_value(additional, i);
    if (!BN_sub(r3, ap->prime, BN_value_one()) || !BN_mul(r0, r0, r3, ctx)) goto err;
  }
  {
    BIGNUM phi, d, p;
    BN_with_flags(&phi, r0, BN_FLAG_CONSTANT_TIME);
    if (BN_mod_inverse(rsa->d, rsa->e, &phi, ctx) == nullptr) goto err;
    BN_with_flags(&d, rsa->d, BN_FLAG_CONSTANT_TIME);
    if (!BN_div(nullptr, rsa->dmp1, &d, r1, ctx) || !BN_div(nullptr, rsa->dmq1, &d, r2, ctx)) {
      goto err;
    }
    BN_with_flags(&p, rsa->p, BN_FLAG_CONSTANT_TIME);
    if (BN_mod_inverse(rsa->iqmp, rsa->q, &p, ctx) == nullptr) goto err;
    for (int i = 0; i < num_primes - 2; i++) {
      RSA_additional_prime* ap = sk_RSA_additional_prime_value(additional, i);
      if (!BN_sub(ap->exp, ap->prime, BN_value_one()) ||
          !BN_div(nullptr, ap->exp, &d, ap->exp, ctx) ||
          BN_mod_inverse(ap->coeff, ap->r, ap->prime, ctx) == nullptr) {
        goto err;
      }
    }
  }
  sk_pop_free(reinterpret_cast<_STACK*>(rsa->additional_primes),
              [](void* ap) { RSA_additional_prime_free(static_cast<RSA_additional_prime*>(ap)); });
  rsa->additional_primes = additional;
  additional = nullptr;
  ok = 1;
err:
  if (!ok && !reported) TESSEL_PUT_ERROR(RSA, ERR_LIB_BN);
  if (ctx != nullptr) {
    BN_CTX_end(ctx);
    BN_CTX_free(ctx);
  }
  sk_pop_free(reinterpret_cast<_STACK*>(additional),
              [](void* ap) { RSA_additional_prime_free(static_cast<RSA_additional_prime*>(ap)); });
  return ok;
}

}  // extern "C"
