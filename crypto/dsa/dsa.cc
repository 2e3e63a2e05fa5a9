#include "crypto/dsa/dsa.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/digest/digest.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/rand/rand.h"

namespace {

// Verification refuses larger moduli.
constexpr unsigned kMaxModulusBits = 10000;
// Candidates for p tried under one q before a new q is drawn.
constexpr int kMaxCounter = 4096;
constexpr int kPrimeRounds = 50;

CRYPTO_EX_DATA_CLASS g_ex_data_class = CRYPTO_EX_DATA_CLASS_INIT;

// The record's Montgomery form of p, made on first use. The cache is not
// part of the record's value, hence usable from const records.
const BN_MONT_CTX* MontP(const DSA* dsa, BN_CTX* ctx) {
  DSA* cache = const_cast<DSA*>(dsa);
  return BN_MONT_CTX_set_locked(&cache->mont_p, &cache->mont_p_lock, dsa->p, ctx);
}

// Adds one to the big-endian number in buf, wrapping.
void Increment(uint8_t* buf, size_t len) {
  for (size_t i = len; i-- > 0;) {
    if (++buf[i] != 0) break;
  }
}

bool Hash(const uint8_t* in, size_t len, uint8_t* out, const EVP_MD* md) {
  return EVP_Digest(in, len, out, nullptr, md, nullptr) != 0;
}

// Replaces *slot with a copy of from, or leaves it alone without memory.
bool Replace(BIGNUM** slot, const BIGNUM* from) {
  BIGNUM* copy = BN_dup(from);
  if (copy == nullptr) return false;
  BN_clear_free(*slot);
  *slot = copy;
  return true;
}

// 0 < v < q
bool InRange(const BIGNUM* v, const BIGNUM* q) {
  return !BN_is_zero(v) && !BN_is_negative(v) && BN_ucmp(v, q) < 0;
}

}  // namespace

extern "C" {

DSA* DSA_new(void) {
  auto* dsa = static_cast<DSA*>(malloc(sizeof(DSA)));
  if (dsa == nullptr) {
    TESSEL_PUT_ERROR(DSA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memset(dsa, 0, sizeof(DSA));
  dsa->pub_key_form = 1;
  dsa->references = 1;
  CRYPTO_MUTEX_init(&dsa->mont_p_lock);
  CRYPTO_new_ex_data(&dsa->ex_data);
  return dsa;
}

void DSA_free(DSA* dsa) {
  if (dsa == nullptr || !CRYPTO_refcount_dec_and_test_zero(&dsa->references)) return;
  CRYPTO_free_ex_data(&g_ex_data_class, dsa, &dsa->ex_data);
  BN_clear_free(dsa->p);
  BN_clear_free(dsa->q);
  BN_clear_free(dsa->g);
  BN_clear_free(dsa->pub_key);
  BN_clear_free(dsa->priv_key);
  BN_clear_free(dsa->kinv);
  BN_clear_free(dsa->r);
  BN_MONT_CTX_free(dsa->mont_p);
  CRYPTO_MUTEX_cleanup(&dsa->mont_p_lock);
  free(dsa);
}

int DSA_up_ref(DSA* dsa) {
  CRYPTO_refcount_inc(&dsa->references);
  return 1;
}

int DSA_generate_parameters_ex(DSA* dsa, unsigned bits, const uint8_t* seed_in, size_t seed_len,
                               int* out_counter, unsigned long* out_h, BN_GENCB* cb) {
  // The hash follows the size asked for, before it is adjusted.
  const EVP_MD* md = bits >= 2048 ? EVP_sha256() : EVP_sha1();
  const size_t qsize = EVP_MD_size(md);
  if (bits < 512) bits = 512;
  bits = (bits + 63) / 64 * 64;
  uint8_t seed[EVP_MAX_MD_SIZE], buf[EVP_MAX_MD_SIZE], buf2[EVP_MAX_MD_SIZE];
  uint8_t u[EVP_MAX_MD_SIZE];
  bool use_caller_seed = seed_in != nullptr;
  if (use_caller_seed) {
    if (seed_len < qsize) return 0;
    memcpy(seed, seed_in, qsize);
  }

  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  bool ok = false;
  int counter = 0;
  unsigned long h = 2;
  BIGNUM *w, *x, *c, *t, *scratch, *p, *q, *g;
  if (ctx == nullptr || mont == nullptr) goto done;
  BN_CTX_start(ctx);
  w = BN_CTX_get(ctx);
  x = BN_CTX_get(ctx);
  c = BN_CTX_get(ctx);
  t = BN_CTX_get(ctx);
  scratch = BN_CTX_get(ctx);
  p = BN_CTX_get(ctx);
  q = BN_CTX_get(ctx);
  g = BN_CTX_get(ctx);
  if (g == nullptr || !BN_lshift(t, BN_value_one(), static_cast<int>(bits) - 1)) goto end;

  for (;;) {
    // q from the seed: H(seed) xor H(seed + 1), top and bottom bits set.
    for (int attempt = 0;; attempt++) {
      if (!BN_GENCB_call(cb, 0, attempt)) goto end;
      const bool random_seed = !use_caller_seed;
      if (random_seed && !RAND_bytes(seed, qsize)) goto end;
      use_caller_seed = false;
      memcpy(buf, seed, qsize);
      Increment(buf, qsize);
      if (!Hash(seed, qsize, u, md) || !Hash(buf, qsize, buf2, md)) goto end;
      for (size_t i = 0; i < qsize; i++) u[i] ^= buf2[i];
      u[0] |= 0x80;
      u[qsize - 1] |= 0x01;
      if (BN_bin2bn(u, qsize, q) == nullptr) goto end;
      const int prime = BN_is_prime_fasttest_ex(q, kPrimeRounds, ctx, random_seed, cb);
      if (prime < 0) goto end;
      if (prime > 0) break;
    }
    if (!BN_GENCB_call(cb, 2, 0) || !BN_GENCB_call(cb, 3, 0)) goto end;

    // p from the hashes of the following seed values, made 1 mod 2q.
    const unsigned n = (bits - 1) / 160;
    for (counter = 0; counter < kMaxCounter; counter++) {
      if (counter != 0 && !BN_GENCB_call(cb, 0, counter)) goto end;
      BN_zero(w);
      for (unsigned k = 0; k <= n; k++) {
        Increment(buf, qsize);
        if (!Hash(buf, qsize, u, md) || BN_bin2bn(u, qsize, scratch) == nullptr ||
            !BN_lshift(scratch, scratch, static_cast<int>(8 * qsize * k)) ||
            !BN_add(w, w, scratch)) {
          goto end;
        }
      }
      if (!BN_mask_bits(w, static_cast<int>(bits) - 1) || !BN_add(x, w, t) ||
          !BN_lshift1(scratch, q) || !BN_div(nullptr, c, x, scratch, ctx) ||
          !BN_sub(scratch, c, BN_value_one()) || !BN_sub(p, x, scratch)) {
        goto end;
      }
      if (BN_cmp(p, t) >= 0) {
        const int prime = BN_is_prime_fasttest_ex(p, kPrimeRounds, ctx, 1, cb);
        if (prime < 0) goto end;
        if (prime > 0) goto found;
      }
    }
  }

found:
  if (!BN_GENCB_call(cb, 2, 1)) goto end;
  // g = h^((p - 1)/q) mod p for the first h from 2 that gives g != 1.
  if (!BN_sub(scratch, p, BN_value_one()) || !BN_div(w, nullptr, scratch, q, ctx) ||
      !BN_set_word(scratch, h) || !BN_MONT_CTX_set(mont, p, ctx)) {
    goto end;
  }
  for (;;) {
    if (!BN_mod_exp_mont(g, scratch, w, p, ctx, mont)) goto end;
    if (!BN_is_one(g)) break;
    if (!BN_add(scratch, scratch, BN_value_one())) goto end;
    h++;
  }
  if (!BN_GENCB_call(cb, 3, 1)) goto end;
  ok = Replace(&dsa->p, p) && Replace(&dsa->q, q) && Replace(&dsa->g, g);
  if (ok) {
    if (out_counter != nullptr) *out_counter = counter;
    if (out_h != nullptr) *out_h = h;
  }

end:
  BN_CTX_end(ctx);
done:
  BN_CTX_free(ctx);
  BN_MONT_CTX_free(mont);
  return ok;
}

int DSA_generate_key(DSA* dsa) {
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BIGNUM* priv = dsa->priv_key != nullptr ? dsa->priv_key : BN_new();
  BIGNUM* pub = dsa->pub_key != nullptr ? dsa->pub_key : BN_new();
  bool ok = false;
  if (priv != nullptr && pub != nullptr) {
    do {
      ok = BN_rand_range(priv, dsa->q);
    } while (ok && BN_is_zero(priv));
    if (ok) {
      BIGNUM secret;
      BN_with_flags(&secret, priv, BN_FLAG_CONSTANT_TIME);
      ok = BN_mod_exp(pub, dsa->g, &secret, dsa->p, ctx);
    }
  }
  if (ok) {
    dsa->priv_key = priv;
    dsa->pub_key = pub;
  } else {
    if (priv != dsa->priv_key) BN_clear_free(priv);
    if (pub != dsa->pub_key) BN_free(pub);
  }
  BN_CTX_free(ctx);
  return ok;
}

DSA_SIG* DSA_SIG_new(void) { return static_cast<DSA_SIG*>(calloc(1, sizeof(DSA_SIG))); }

void DSA_SIG_free(DSA_SIG* sig) {
  if (sig == nullptr) return;
  BN_free(sig->r);
  BN_free(sig->s);
  free(sig);
}

int DSA_sign_setup(const DSA* dsa, BN_CTX* ctx_in, BIGNUM** out_kinv, BIGNUM** out_r) {
  if (dsa->p == nullptr || dsa->q == nullptr || dsa->g == nullptr) {
    TESSEL_PUT_ERROR(DSA, DSA_R_MISSING_PARAMETERS);
    return 0;
  }
  BN_CTX* ctx = ctx_in != nullptr ? ctx_in : BN_CTX_new();
  BIGNUM* k = BN_new();
  BIGNUM* kq = BN_new();
  BIGNUM* r = BN_new();
  BIGNUM* kinv = nullptr;
  bool ok = false;
  do {
    if (ctx == nullptr || k == nullptr || kq == nullptr || r == nullptr) break;
    // The secret comes from the generator alone, whatever the message.
    bool drawn;
    do {
      drawn = BN_rand_range(k, dsa->q);
    } while (drawn && BN_is_zero(k));
    if (!drawn) break;
    BN_set_flags(k, BN_FLAG_CONSTANT_TIME);
    const BN_MONT_CTX* mont = MontP(dsa, ctx);
    if (mont == nullptr) break;
    // g^(k + q) = g^k, and k + q (or k + 2q) always has one bit more than
    // q, so the exponentiation's length does not reveal k's.
    if (!BN_add(kq, k, dsa->q)) break;
    if (BN_num_bits(kq) <= BN_num_bits(dsa->q) && !BN_add(kq, kq, dsa->q)) break;
    BN_set_flags(kq, BN_FLAG_CONSTANT_TIME);
    if (!BN_mod_exp_mont_consttime(r, dsa->g, kq, dsa->p, ctx, mont) ||
        !BN_nnmod(r, r, dsa->q, ctx)) {
      break;
    }
    kinv = BN_mod_inverse(nullptr, k, dsa->q, ctx);
    ok = kinv != nullptr;
  } while (false);
  if (ok) {
    BN_clear_free(*out_kinv);
    *out_kinv = kinv;
    BN_clear_free(*out_r);
    *out_r = r;
  } else {
    TESSEL_PUT_ERROR(DSA, ERR_R_BN_LIB);
    BN_clear_free(r);
  }
  BN_clear_free(k);
  BN_clear_free(kq);
  if (ctx_in == nullptr) BN_CTX_free(ctx);
  return ok;
}

DSA_SIG* DSA_do_sign(const uint8_t* digest, size_t digest_len, DSA* dsa) {
  if (dsa->p == nullptr || dsa->q == nullptr || dsa->g == nullptr) {
    TESSEL_PUT_ERROR(DSA, DSA_R_MISSING_PARAMETERS);
    return nullptr;
  }
  BIGNUM* kinv = nullptr;
  BIGNUM* r = nullptr;
  BIGNUM* s = BN_new();
  BIGNUM* m = BN_new();
  BIGNUM* xr = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  DSA_SIG* ret = nullptr;
  int reason = ERR_R_BN_LIB;
  bool precomputed = false;
  if (s == nullptr || m == nullptr || xr == nullptr || ctx == nullptr) goto err;
  if (digest_len > BN_num_bytes(dsa->q)) digest_len = BN_num_bytes(dsa->q);
  if (BN_bin2bn(digest, digest_len, m) == nullptr) goto err;
  for (;;) {
    if (dsa->kinv != nullptr && dsa->r != nullptr) {
      // A pair placed in the record serves exactly this signature.
      kinv = dsa->kinv;
      r = dsa->r;
      dsa->kinv = nullptr;
      dsa->r = nullptr;
      precomputed = true;
    } else if (!DSA_sign_setup(dsa, ctx, &kinv, &r)) {
      goto err;
    }
    // s = k^-1 (m + x r) mod q
    if (!BN_mod_mul(xr, dsa->priv_key, r, dsa->q, ctx) || !BN_add(s, xr, m) ||
        (BN_cmp(s, dsa->q) > 0 && !BN_sub(s, s, dsa->q)) ||
        !BN_mod_mul(s, s, kinv, dsa->q, ctx)) {
      goto err;
    }
    if (!BN_is_zero(r) && !BN_is_zero(s)) break;
    if (precomputed) {
      reason = DSA_R_NEED_NEW_SETUP_VALUES;
      goto err;
    }
  }
  ret = DSA_SIG_new();
  if (ret == nullptr) goto err;
  ret->r = r;
  ret->s = s;
  r = s = nullptr;

err:
  if (ret == nullptr) ERR_put_error(ERR_LIB_DSA, 0, reason, TESSEL_SOURCE_PATH, __LINE__);
  BN_free(r);
  BN_free(s);
  BN_clear_free(m);
  BN_clear_free(xr);
  BN_clear_free(kinv);
  BN_CTX_free(ctx);
  return ret;
}

int DSA_do_check_signature(int* out_valid, const uint8_t* digest, size_t digest_len,
                           const DSA_SIG* sig, const DSA* dsa) {
  *out_valid = 0;
  if (dsa->p == nullptr || dsa->q == nullptr || dsa->g == nullptr) {
    TESSEL_PUT_ERROR(DSA, DSA_R_MISSING_PARAMETERS);
    return 0;
  }
  const unsigned q_bits = BN_num_bits(dsa->q);
  if (q_bits != 160 && q_bits != 224 && q_bits != 256) {
    TESSEL_PUT_ERROR(DSA, DSA_R_BAD_Q_VALUE);
    return 0;
  }
  if (BN_num_bits(dsa->p) > kMaxModulusBits) {
    TESSEL_PUT_ERROR(DSA, DSA_R_MODULUS_TOO_LARGE);
    return 0;
  }
  // A value out of range is an invalid signature, not an error.
  if (!InRange(sig->r, dsa->q) || !InRange(sig->s, dsa->q)) return 1;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  BIGNUM* u1 = BN_CTX_get(ctx);
  BIGNUM* u2 = BN_CTX_get(ctx);
  BIGNUM* v = BN_CTX_get(ctx);
  bool ok = false;
  do {
    // w = s^-1; u1 = m w; u2 = r w; v = g^u1 y^u2 mod p mod q.
    if (v == nullptr || BN_mod_inverse(u2, sig->s, dsa->q, ctx) == nullptr) break;
    if (digest_len > q_bits / 8) digest_len = q_bits / 8;
    if (BN_bin2bn(digest, digest_len, u1) == nullptr || !BN_mod_mul(u1, u1, u2, dsa->q, ctx) ||
        !BN_mod_mul(u2, sig->r, u2, dsa->q, ctx)) {
      break;
    }
    const BN_MONT_CTX* mont = MontP(dsa, ctx);
    if (mont == nullptr ||
        !BN_mod_exp2_mont(v, dsa->g, u1, dsa->pub_key, u2, dsa->p, ctx, mont) ||
        !BN_div(nullptr, u1, v, dsa->q, ctx)) {
      break;
    }
    *out_valid = BN_ucmp(u1, sig->r) == 0;
    ok = true;
  } while (false);
  if (!ok) TESSEL_PUT_ERROR(DSA, ERR_R_BN_LIB);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

int DSA_do_verify(const uint8_t* digest, size_t digest_len, const DSA_SIG* sig, const DSA* dsa) {
  int valid;
  if (!DSA_do_check_signature(&valid, digest, digest_len, sig, dsa)) return -1;
  return valid;
}

int DSA_sign(int /*type*/, const uint8_t* digest, size_t digest_len, uint8_t* out_sig,
             unsigned* out_sig_len, DSA* dsa) {
  DSA_SIG* sig = DSA_do_sign(digest, digest_len, dsa);
  *out_sig_len = 0;
  if (sig == nullptr) return 0;
  uint8_t* p = out_sig;
  const int len = i2d_DSA_SIG(sig, &p);
  DSA_SIG_free(sig);
  if (len < 0) return 0;
  *out_sig_len = static_cast<unsigned>(len);
  return 1;
}

int DSA_check_signature(int* out_valid, const uint8_t* digest, size_t digest_len,
                        const uint8_t* sig, size_t sig_len, const DSA* dsa) {
  *out_valid = 0;
  if (sig_len > LONG_MAX) return 0;
  const uint8_t* p = sig;
  DSA_SIG* s = d2i_DSA_SIG(nullptr, &p, static_cast<long>(sig_len));
  uint8_t* der = nullptr;
  int ret = 0;
  // Only the DER form: no trailing bytes, no other lengths, no superfluous
  // leading zeros.
  if (s != nullptr && p == sig + sig_len) {
    const int der_len = i2d_DSA_SIG(s, &der);
    if (der_len >= 0 && static_cast<size_t>(der_len) == sig_len &&
        memcmp(der, sig, sig_len) == 0) {
      ret = DSA_do_check_signature(out_valid, digest, digest_len, s, dsa);
    }
  }
  free(der);
  DSA_SIG_free(s);
  return ret;
}

int DSA_verify(int /*type*/, const uint8_t* digest, size_t digest_len, const uint8_t* sig,
               size_t sig_len, const DSA* dsa) {
  int valid;
  if (!DSA_check_signature(&valid, digest, digest_len, sig, sig_len, dsa)) return -1;
  return valid;
}

int DSA_size(const DSA* dsa) {
  // r and s each as an INTEGER of q's bytes and a possible leading zero.
  const int integer = ASN1_object_size(0, static_cast<int>(BN_num_bytes(dsa->q)) + 1,
                                       V_ASN1_INTEGER);
  return ASN1_object_size(1, 2 * integer, V_ASN1_SEQUENCE);
}

int DSA_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused* /*unused*/,
                         CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func) {
  int index;
  if (!CRYPTO_get_ex_new_index(&g_ex_data_class, &index, argl, argp, dup_func, free_func)) {
    return -1;
  }
  return index;
}

int DSA_set_ex_data(DSA* dsa, int idx, void* arg) {
  return CRYPTO_set_ex_data(&dsa->ex_data, idx, arg);
}

void* DSA_get_ex_data(DSA* dsa, int idx) { return CRYPTO_get_ex_data(&dsa->ex_data, idx); }

DH* DSA_dup_DH(const DSA* dsa) {
  if (dsa == nullptr) return nullptr;
  DH* dh = DH_new();
  if (dh == nullptr) return nullptr;
  bool ok = true;
  if (dsa->q != nullptr) {
    dh->priv_length = BN_num_bits(dsa->q);
    ok = Replace(&dh->q, dsa->q);
  }
  const struct {
    BIGNUM* const* from;
    BIGNUM** to;
  } fields[] = {{&dsa->p, &dh->p},
                {&dsa->g, &dh->g},
                {&dsa->pub_key, &dh->pub_key},
                {&dsa->priv_key, &dh->priv_key}};
  for (const auto& f : fields) {
    if (ok && *f.from != nullptr) ok = Replace(f.to, *f.from);
  }
  if (!ok) {
    DH_free(dh);
    return nullptr;
  }
  return dh;
}

}  // extern "C"
