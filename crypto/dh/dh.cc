#include "crypto/dh/dh.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

// Key generation and computation refuse larger moduli.
constexpr int kMaxModulusBits = 10000;

CRYPTO_EX_DATA_CLASS g_ex_data_class = CRYPTO_EX_DATA_CLASS_INIT;

// a^x mod p with x treated as secret.
bool ExpSecret(BIGNUM* r, const BIGNUM* a, const BIGNUM* x, const BIGNUM* p, BN_CTX* ctx,
               const BN_MONT_CTX* mont) {
  BIGNUM local_x;
  BN_with_flags(&local_x, x, BN_FLAG_CONSTANT_TIME);
  return BN_mod_exp_mont_consttime(r, a, &local_x, p, ctx, mont) != 0;
}

}  // namespace

extern "C" {

DH* DH_new(void) {
  auto* dh = static_cast<DH*>(malloc(sizeof(DH)));
  if (dh == nullptr) {
    TESSEL_PUT_ERROR(DH, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memset(dh, 0, sizeof(DH));
  CRYPTO_MUTEX_init(&dh->mont_p_lock);
  dh->references = 1;
  CRYPTO_new_ex_data(&dh->ex_data);
  return dh;
}

void DH_free(DH* dh) {
  if (dh == nullptr || !CRYPTO_refcount_dec_and_test_zero(&dh->references)) return;
  CRYPTO_free_ex_data(&g_ex_data_class, dh, &dh->ex_data);
  BN_MONT_CTX_free(dh->mont_p);
  BN_clear_free(dh->p);
  BN_clear_free(dh->g);
  BN_clear_free(dh->q);
  BN_clear_free(dh->j);
  free(dh->seed);
  BN_clear_free(dh->counter);
  BN_clear_free(dh->pub_key);
  BN_clear_free(dh->priv_key);
  CRYPTO_MUTEX_cleanup(&dh->mont_p_lock);
  free(dh);
}

int DH_up_ref(DH* dh) {
  CRYPTO_refcount_inc(&dh->references);
  return 1;
}

int DH_generate_parameters_ex(DH* dh, int prime_bits, int generator, BN_GENCB* cb) {
  BN_CTX* ctx = BN_CTX_new();
  bool ok = false;
  if (ctx != nullptr) {
    BN_CTX_start(ctx);
    BIGNUM* add = BN_CTX_get(ctx);
    BIGNUM* rem = BN_CTX_get(ctx);
    if (dh->p == nullptr) dh->p = BN_new();
    if (dh->g == nullptr) dh->g = BN_new();
    if (add != nullptr && dh->p != nullptr && dh->g != nullptr) {
      if (generator <= 1) {
        TESSEL_PUT_ERROR(DH, DH_R_BAD_GENERATOR);
      } else {
        // The congruence that makes g a suitable generator.
        bool set;
        if (generator == 2) {
          set = BN_set_word(add, 24) && BN_set_word(rem, 11);
        } else if (generator == 5) {
          set = BN_set_word(add, 10) && BN_set_word(rem, 3);
        } else {
          set = BN_set_word(add, 2) && BN_set_word(rem, 1);
        }
        ok = set && BN_generate_prime_ex(dh->p, prime_bits, 1, add, rem, cb) &&
             BN_GENCB_call(cb, 3, 0) &&
             BN_set_word(dh->g, static_cast<BN_ULONG>(generator));
      }
    }
    BN_CTX_end(ctx);
    BN_CTX_free(ctx);
  }
  if (!ok) TESSEL_PUT_ERROR(DH, ERR_R_BN_LIB);
  return ok;
}

int DH_check(const DH* dh, int* out_flags) {
  *out_flags = 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  BN_CTX_start(ctx);
  bool ok = false;
  BIGNUM* t1 = BN_CTX_get(ctx);
  BIGNUM* t2 = BN_CTX_get(ctx);
  do {
    if (t2 == nullptr) break;
    if (dh->q != nullptr) {
      if (BN_cmp(dh->g, BN_value_one()) <= 0 || BN_cmp(dh->g, dh->p) >= 0) {
        *out_flags |= DH_FLAW_GENERATOR_UNSUITABLE;
      } else {
        // g must generate the subgroup of order q.
        if (!BN_mod_exp(t1, dh->g, dh->q, dh->p, ctx)) break;
        if (!BN_is_one(t1)) *out_flags |= DH_FLAW_GENERATOR_UNSUITABLE;
      }
      const int q_prime = BN_is_prime_ex(dh->q, 0, ctx, nullptr);
      if (q_prime < 0) break;
      if (q_prime == 0) *out_flags |= DH_FLAW_Q_NOT_PRIME;
      if (!BN_div(t1, t2, dh->p, dh->q, ctx)) break;
      if (!BN_is_one(t2)) *out_flags |= DH_FLAW_Q_INVALID;
      if (dh->j != nullptr && BN_cmp(dh->j, t1) != 0) *out_flags |= DH_FLAW_J_INVALID;
    } else if (BN_is_word(dh->g, 2)) {
      if (BN_mod_word(dh->p, 24) != 11) *out_flags |= DH_FLAW_GENERATOR_UNSUITABLE;
    } else if (BN_is_word(dh->g, 5)) {
      const BN_ULONG r = BN_mod_word(dh->p, 10);
      if (r != 3 && r != 7) *out_flags |= DH_FLAW_GENERATOR_UNSUITABLE;
    } else {
      *out_flags |= DH_FLAW_GENERATOR_UNCHECKABLE;
    }
    const int p_prime = BN_is_prime_ex(dh->p, 0, ctx, nullptr);
    if (p_prime < 0) break;
    if (p_prime == 0) {
      *out_flags |= DH_FLAW_P_NOT_PRIME;
    } else if (dh->q == nullptr) {
      if (!BN_rshift1(t1, dh->p)) break;
      const int half_prime = BN_is_prime_ex(t1, 0, ctx, nullptr);
      if (half_prime < 0) break;
      if (half_prime == 0) *out_flags |= DH_FLAW_P_NOT_SAFE_PRIME;
    }
    ok = true;
  } while (false);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ok;
}

int DH_check_pub_key(const DH* dh, const BIGNUM* pub_key, int* out_flags) {
  *out_flags = 0;
  BIGNUM* p_minus_1 = BN_dup(dh->p);
  if (p_minus_1 == nullptr || !BN_sub_word(p_minus_1, 1)) {
    BN_free(p_minus_1);
    return 0;
  }
  if (BN_cmp(pub_key, BN_value_one()) <= 0) *out_flags |= DH_FLAW_PUBKEY_TOO_SMALL;
  if (BN_cmp(pub_key, p_minus_1) >= 0) *out_flags |= DH_FLAW_PUBKEY_TOO_LARGE;
  BN_free(p_minus_1);
  return 1;
}

int DH_generate_key(DH* dh) {
  if (BN_num_bits(dh->p) > kMaxModulusBits) {
    TESSEL_PUT_ERROR(DH, DH_R_MODULUS_TOO_LARGE);
    TESSEL_PUT_ERROR(DH, ERR_R_BN_LIB);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* priv_key = dh->priv_key != nullptr ? dh->priv_key : BN_new();
  BIGNUM* pub_key = dh->pub_key != nullptr ? dh->pub_key : BN_new();
  const bool generate_new_key = dh->priv_key == nullptr;
  bool ok = false;
  do {
    if (ctx == nullptr || priv_key == nullptr || pub_key == nullptr) break;
    const BN_MONT_CTX* mont = BN_MONT_CTX_set_locked(&dh->mont_p, &dh->mont_p_lock, dh->p, ctx);
    if (mont == nullptr) break;
    if (generate_new_key) {
      if (dh->q != nullptr) {
        bool drawn = true;
        do {
          drawn = BN_rand_range(priv_key, dh->q);
        } while (drawn && (BN_is_zero(priv_key) || BN_is_one(priv_key)));
        if (!drawn) break;
      } else {
        DH_check_standard_parameters(dh);
        const unsigned bits =
            dh->priv_length != 0 ? dh->priv_length : BN_num_bits(dh->p) - 1;
        if (!BN_rand(priv_key, static_cast<int>(bits), 0, 0)) break;
      }
    }
    if (!ExpSecret(pub_key, dh->g, priv_key, dh->p, ctx, mont)) break;
    dh->pub_key = pub_key;
    dh->priv_key = priv_key;
    ok = true;
  } while (false);
  if (!ok) {
    TESSEL_PUT_ERROR(DH, ERR_R_BN_LIB);
    if (dh->pub_key != pub_key) BN_free(pub_key);
    if (dh->priv_key != priv_key) BN_clear_free(priv_key);
  }
  BN_CTX_free(ctx);
  return ok;
}

int DH_compute_key(uint8_t* out, const BIGNUM* peers_key, DH* dh) {
  if (BN_num_bits(dh->p) > kMaxModulusBits) {
    TESSEL_PUT_ERROR(DH, DH_R_MODULUS_TOO_LARGE);
    return -1;
  }
  if (dh->priv_key == nullptr) {
    TESSEL_PUT_ERROR(DH, DH_R_NO_PRIVATE_VALUE);
    return -1;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return -1;
  BN_CTX_start(ctx);
  int ret = -1;
  BIGNUM* shared = BN_CTX_get(ctx);
  do {
    if (shared == nullptr) break;
    const BN_MONT_CTX* mont = BN_MONT_CTX_set_locked(&dh->mont_p, &dh->mont_p_lock, dh->p, ctx);
    if (mont == nullptr) break;
    int flags;
    if (!DH_check_pub_key(dh, peers_key, &flags) || flags != 0) {
      TESSEL_PUT_ERROR(DH, DH_R_INVALID_PUBKEY);
      break;
    }
    if (!ExpSecret(shared, peers_key, dh->priv_key, dh->p, ctx, mont)) {
      TESSEL_PUT_ERROR(DH, ERR_R_BN_LIB);
      break;
    }
    ret = static_cast<int>(BN_bn2bin(shared, out));
  } while (false);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  return ret;
}

int DH_size(const DH* dh) { return static_cast<int>(BN_num_bytes(dh->p)); }

unsigned DH_num_bits(const DH* dh) { return BN_num_bits(dh->p); }

DH* DHparams_dup(const DH* dh) {
  DH* ret = DH_new();
  if (ret == nullptr) return nullptr;
  if (!int_dh_param_copy(ret, dh, -1)) {
    DH_free(ret);
    return nullptr;
  }
  return ret;
}

int DH_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused* /*unused*/,
                        CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func) {
  int index;
  if (!CRYPTO_get_ex_new_index(&g_ex_data_class, &index, argl, argp, dup_func, free_func)) {
    return -1;
  }
  return index;
}

int DH_set_ex_data(DH* dh, int idx, void* arg) { return CRYPTO_set_ex_data(&dh->ex_data, idx, arg); }

void* DH_get_ex_data(DH* dh, int idx) { return CRYPTO_get_ex_data(&dh->ex_data, idx); }

}  // extern "C"
