// DSA (FIPS 186): the DSA record, parameter and key generation, signing
// with a fresh per-signature secret (or one precomputed by
// DSA_sign_setup), verification, and the DER forms of signatures, keys
// and parameters.
//
//   DSA* dsa = DSA_new();
//   DSA_generate_parameters_ex(dsa, 2048, nullptr, 0, nullptr, nullptr, nullptr);
//   DSA_generate_key(dsa);
//   std::vector<uint8_t> sig(DSA_size(dsa));
//   unsigned sig_len;
//   DSA_sign(0, digest, 32, sig.data(), &sig_len, dsa);
//   DSA_verify(0, digest, 32, sig.data(), sig_len, dsa);  // 1, 0 or -1
//   DSA_free(dsa);
//
// A record is shared through its atomic reference count. Several threads
// may sign and verify with one record at once (the Montgomery form of p is
// made once under the record's lock), except that a precomputed kinv/r
// pair in the record serves one signature, so whoever places one
// serialises signing; generation must not run concurrently with other
// use. Errors go to the calling thread's queue under ERR_LIB_DSA.
#ifndef CRYPTO_DSA_DSA_H_
#define CRYPTO_DSA_DSA_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/bn/bn.h"
#include "crypto/bn/montgomery.h"
#include "crypto/bn/prime.h"
#include "crypto/dh/dh.h"
#include "crypto/ex_data.h"
#include "crypto/refcount.h"
#include "crypto/thread.h"

extern "C" {

#define DSA_R_BAD_Q_VALUE 100
#define DSA_R_MISSING_PARAMETERS 101
#define DSA_R_MODULUS_TOO_LARGE 102
#define DSA_R_NEED_NEW_SETUP_VALUES 103

typedef struct dsa_st DSA;

struct dsa_st {
  int64_t version;  // written into the private-key form
  // The public-key form written: 0 the bare value, 1 with the parameters.
  int pub_key_form;
  BIGNUM* p;
  BIGNUM* q;
  BIGNUM* g;
  BIGNUM* pub_key;
  BIGNUM* priv_key;
  // A precomputed k^-1 mod q and its r for the next signature, or null.
  BIGNUM* kinv;
  BIGNUM* r;
  int flags;
  CRYPTO_MUTEX mont_p_lock;  // guards mont_p
  BN_MONT_CTX* mont_p;       // made on first use, then read-only
  CRYPTO_refcount_t references;
  CRYPTO_EX_DATA ex_data;
};

typedef struct DSA_SIG_st {
  BIGNUM* r;
  BIGNUM* s;
} DSA_SIG;

// An empty record with one reference (public-key form 1); null without
// memory.
DSA* DSA_new(void);
// Drops one reference; the last frees (numbers wiped). Null is ignored.
void DSA_free(DSA* dsa);
int DSA_up_ref(DSA* dsa);

// New p of bits bits (at least 512, rounded up to a multiple of 64) and q,
// g from the seed (seed_len at least the hash length; null: random). The
// counter and h found go to out_counter and out_h when given. 1 or 0.
int DSA_generate_parameters_ex(DSA* dsa, unsigned bits, const uint8_t* seed, size_t seed_len,
                               int* out_counter, unsigned long* out_h, BN_GENCB* cb);
// A new key pair under the record's parameters. 1 or 0.
int DSA_generate_key(DSA* dsa);

// Both numbers null; null without memory (nothing queued).
DSA_SIG* DSA_SIG_new(void);
void DSA_SIG_free(DSA_SIG* sig);

// The signature of a digest (cut to q's length from the left), or null.
DSA_SIG* DSA_do_sign(const uint8_t* digest, size_t digest_len, DSA* dsa);
// Draws a per-signature secret k and stores k^-1 mod q and its r in
// *out_kinv and *out_r (what they held is wiped and freed). ctx may be
// null. 1 or 0.
int DSA_sign_setup(const DSA* dsa, BN_CTX* ctx, BIGNUM** out_kinv, BIGNUM** out_r);
// 1 valid, 0 invalid, -1 when the check could not run.
int DSA_do_verify(const uint8_t* digest, size_t digest_len, const DSA_SIG* sig, const DSA* dsa);
// 1 when the check ran, with the verdict in *out_valid; else 0.
int DSA_do_check_signature(int* out_valid, const uint8_t* digest, size_t digest_len,
                           const DSA_SIG* sig, const DSA* dsa);
// The DER signature into out_sig (DSA_size bytes) and its length into
// *out_sig_len; type is ignored. 1, or 0 with the length 0.
int DSA_sign(int type, const uint8_t* digest, size_t digest_len, uint8_t* out_sig,
             unsigned* out_sig_len, DSA* dsa);
// Checks a signature accepted only in its exact DER form; type is ignored.
// 1 valid, 0 invalid, -1 when it is not DER or the check could not run.
int DSA_verify(int type, const uint8_t* digest, size_t digest_len, const uint8_t* sig,
               size_t sig_len, const DSA* dsa);
int DSA_check_signature(int* out_valid, const uint8_t* digest, size_t digest_len,
                        const uint8_t* sig, size_t sig_len, const DSA* dsa);
// The largest DER signature under the key's q.
int DSA_size(const DSA* dsa);

int DSA_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused* unused,
                         CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func);
int DSA_set_ex_data(DSA* dsa, int idx, void* arg);
void* DSA_get_ex_data(DSA* dsa, int idx);

// A DH record with copies of the group and keys (priv_length from q), or
// null.
DH* DSA_dup_DH(const DSA* dsa);

// DER forms: d2i reads one value into *out (or a new record), stores it
// there when out is given and advances *in; i2d writes at *out (allocating
// when *out is null) and returns the length, negative on failure.
DSA_SIG* d2i_DSA_SIG(DSA_SIG** out, const uint8_t** in, long len);
int i2d_DSA_SIG(const DSA_SIG* in, uint8_t** out);
DSA* d2i_DSAPrivateKey(DSA** out, const uint8_t** in, long len);
int i2d_DSAPrivateKey(const DSA* in, uint8_t** out);
DSA* d2i_DSAparams(DSA** out, const uint8_t** in, long len);
int i2d_DSAparams(const DSA* in, uint8_t** out);
// Reading keeps the form found in pub_key_form; writing follows it.
DSA* d2i_DSAPublicKey(DSA** out, const uint8_t** in, long len);
int i2d_DSAPublicKey(const DSA* in, uint8_t** out);
// A new record holding copies of p, q and g, or null.
DSA* DSAparams_dup(const DSA* dsa);

}  // extern "C"

#endif  // CRYPTO_DSA_DSA_H_
