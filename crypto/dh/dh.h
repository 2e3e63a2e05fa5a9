// Finite-field Diffie-Hellman (PKCS #3, with the public-value checks of
// SP 800-56A and RFC 2631): the DH record, parameter generation and
// checks, key generation and shared secrets.
//
//   DH* dh = DHparams_dup(params);
//   if (!DH_generate_key(dh)) ...;                  // dh->pub_key to the peer
//   int n = DH_compute_key(secret, peer_pub, dh);   // -1 on failure
//   DH_free(dh);
//
// A record is shared through its atomic reference count. Several threads
// may compute with one record at once (the Montgomery form of p is made
// once under the record's lock); key generation must not run concurrently
// with other use. Errors go to the calling thread's queue under ERR_LIB_DH.
#ifndef CRYPTO_DH_DH_H_
#define CRYPTO_DH_DH_H_

#include <stdint.h>

#include "crypto/bn/bn.h"
#include "crypto/bn/montgomery.h"
#include "crypto/bn/prime.h"
#include "crypto/ex_data.h"
#include "crypto/refcount.h"
#include "crypto/thread.h"

extern "C" {

#define DH_R_BAD_GENERATOR 100
#define DH_R_INVALID_PUBKEY 101
#define DH_R_MODULUS_TOO_LARGE 102
#define DH_R_NO_PRIVATE_VALUE 103

// Flags of DH_check.
#define DH_FLAW_P_NOT_PRIME 0x01
#define DH_FLAW_P_NOT_SAFE_PRIME 0x02
#define DH_FLAW_GENERATOR_UNCHECKABLE 0x04
#define DH_FLAW_GENERATOR_UNSUITABLE 0x08
#define DH_FLAW_Q_NOT_PRIME 0x10
#define DH_FLAW_Q_INVALID 0x20
#define DH_FLAW_J_INVALID 0x40
// Flags of DH_check_pub_key.
#define DH_FLAW_PUBKEY_TOO_SMALL 0x01
#define DH_FLAW_PUBKEY_TOO_LARGE 0x02

typedef struct dh_st DH;

struct dh_st {
  BIGNUM* p;
  BIGNUM* g;
  BIGNUM* pub_key;
  BIGNUM* priv_key;
  // Bits of private exponents to generate; 0: BN_num_bits(p) - 1.
  unsigned priv_length;
  CRYPTO_MUTEX mont_p_lock;  // guards mont_p
  BN_MONT_CTX* mont_p;       // made on first use, then read-only
  // X9.42 subgroup parameters, null when absent.
  BIGNUM* q;
  BIGNUM* j;
  uint8_t* seed;
  int seed_len;
  BIGNUM* counter;
  int flags;
  CRYPTO_refcount_t references;
  CRYPTO_EX_DATA ex_data;
};

// A zeroed record with one reference; null without memory.
DH* DH_new(void);
// Drops one reference; the last frees (numbers wiped). Null is ignored.
void DH_free(DH* dh);
int DH_up_ref(DH* dh);

// New p (a safe prime of prime_bits bits) and g = generator (at least 2).
int DH_generate_parameters_ex(DH* dh, int prime_bits, int generator, BN_GENCB* cb);
// The DH_FLAW_ bits of p, g (and q, j) in *out_flags; 0 when a check
// could not run.
int DH_check(const DH* dh, int* out_flags);
// DH_FLAW_PUBKEY_ bits of pub_key (at most 1, at least p - 1).
int DH_check_pub_key(const DH* dh, const BIGNUM* pub_key, int* out_flags);
// A new key pair, or the public value of an existing private key.
int DH_generate_key(DH* dh);
// The shared secret with peers_key in minimal big-endian form (out holds
// DH_size bytes): its length, or -1.
int DH_compute_key(uint8_t* out, const BIGNUM* peers_key, DH* dh);
int DH_size(const DH* dh);
unsigned DH_num_bits(const DH* dh);
// A new record with copies of p and g (and q, j, seed when present).
DH* DHparams_dup(const DH* dh);

int DH_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused* unused,
                        CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func);
int DH_set_ex_data(DH* dh, int idx, void* arg);
void* DH_get_ex_data(DH* dh, int idx);

// Sets priv_length to 161 when p is one of the built-in 1024-bit safe
// primes and g is 2.
void DH_check_standard_parameters(DH* dh);
// Copies p and g from from to to (duplicates, replacing to's); with
// subgroup 1, or -1 when from has q, also q, j and the seed. 1 or 0.
int int_dh_param_copy(DH* to, const DH* from, int subgroup);

}  // extern "C"

#endif  // CRYPTO_DH_DH_H_
