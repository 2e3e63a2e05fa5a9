// The RSA key record and its method table. A key holds its modulus,
// exponents, primes (two, or more for a multi-prime key) and CRT values,
// plus caches made on first use: Montgomery contexts and blinding values.
// Every operation asks the key's method first; an engine's method may
// replace any of them, and an empty slot runs the default implementation.
//
//   RSA* rsa = RSA_new();
//   rsa->n = BN_dup(n); rsa->e = BN_dup(e); ...
//   RSA_free(rsa);
//
// Keys are shared by reference count. The numbers are set before a key is
// shared; afterwards the caches are filled under the key's lock, so any
// number of threads may use one key at once.
#ifndef CRYPTO_RSA_RSA_H_
#define CRYPTO_RSA_RSA_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/bn/bn.h"
#include "crypto/bn/montgomery.h"
#include "crypto/bn/prime.h"
#include "crypto/digest/digest.h"
#include "crypto/engine/engine.h"
#include "crypto/ex_data.h"
#include "crypto/refcount.h"
#include "crypto/stack/stack.h"
#include "crypto/thread.h"

extern "C" {

// Reasons of library 4 ("RSA routines").
#define RSA_R_BAD_E_VALUE 100
#define RSA_R_BAD_FIXED_HEADER_DECRYPT 101
#define RSA_R_BAD_PAD_BYTE_COUNT 102
#define RSA_R_BAD_RSA_PARAMETERS 103
#define RSA_R_BAD_SIGNATURE 104
#define RSA_R_BLOCK_TYPE_IS_NOT_01 105
#define RSA_R_BN_NOT_INITIALIZED 106
#define RSA_R_CRT_PARAMS_ALREADY_GIVEN 107
#define RSA_R_CRT_VALUES_INCORRECT 108
#define RSA_R_DATA_LEN_NOT_EQUAL_TO_MOD_LEN 109
#define RSA_R_DATA_TOO_LARGE 110
#define RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE 111
#define RSA_R_DATA_TOO_LARGE_FOR_MODULUS 112
#define RSA_R_DATA_TOO_SMALL 113
#define RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE 114
#define RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY 115
#define RSA_R_D_E_NOT_CONGRUENT_TO_1 116
#define RSA_R_EMPTY_PUBLIC_KEY 117
#define RSA_R_FIRST_OCTET_INVALID 118
#define RSA_R_INCONSISTENT_SET_OF_CRT_VALUES 119
#define RSA_R_INTERNAL_ERROR 120
#define RSA_R_INVALID_MESSAGE_LENGTH 121
#define RSA_R_KEY_SIZE_TOO_SMALL 122
#define RSA_R_LAST_OCTET_INVALID 123
#define RSA_R_MODULUS_TOO_LARGE 124
#define RSA_R_NO_PUBLIC_EXPONENT 125
#define RSA_R_NULL_BEFORE_BLOCK_MISSING 126
#define RSA_R_N_NOT_EQUAL_P_Q 127
#define RSA_R_OAEP_DECODING_ERROR 128
#define RSA_R_ONLY_ONE_OF_P_Q_GIVEN 129
#define RSA_R_OUTPUT_BUFFER_TOO_SMALL 130
#define RSA_R_PADDING_CHECK_FAILED 131
#define RSA_R_PKCS_DECODING_ERROR 132
#define RSA_R_SLEN_CHECK_FAILED 133
#define RSA_R_SLEN_RECOVERY_FAILED 134
#define RSA_R_TOO_LONG 135
#define RSA_R_TOO_MANY_ITERATIONS 136
#define RSA_R_UNKNOWN_ALGORITHM_TYPE 137
#define RSA_R_UNKNOWN_PADDING_TYPE 138
#define RSA_R_VALUE_MISSING 139
#define RSA_R_WRONG_SIGNATURE_LENGTH 140
#define RSA_R_MUST_HAVE_AT_LEAST_TWO_PRIMES 141
#define RSA_R_CANNOT_RECOVER_MULTI_PRIME_KEY 142
#define RSA_R_BAD_ENCODING 143
#define RSA_R_ENCODE_ERROR 144
#define RSA_R_BAD_VERSION 145

// Flags of a method and of a key.
#define RSA_FLAG_OPAQUE 1           // (method) keys live outside the library
#define RSA_FLAG_CACHE_PUBLIC 2     // keep a Montgomery context for n
#define RSA_FLAG_CACHE_PRIVATE 4    // keep them for p, q and further primes
#define RSA_FLAG_NO_BLINDING 8      // private operations run unblinded
#define RSA_FLAG_EXT_PKEY 0x20      // private operations always use mod_exp

// Padding modes.
#define RSA_PKCS1_PADDING 1
#define RSA_NO_PADDING 3
#define RSA_PKCS1_OAEP_PADDING 4

typedef struct rsa_st RSA;

// A method table. Null function slots run the default implementation;
// a method used with the default operations must fill mod_exp and
// bn_mod_exp.
struct rsa_meth_st {
  struct tessel_method_common_st common;
  void* app_data;  // the owner's; not read here

  int (*init)(RSA* rsa);    // 0 fails the key's creation
  int (*finish)(RSA* rsa);  // at the last release; the result is ignored
  size_t (*size)(const RSA* rsa);

  int (*sign)(int type, const uint8_t* m, unsigned m_length, uint8_t* sigret, unsigned* siglen,
              const RSA* rsa);
  int (*verify)(int dtype, const uint8_t* m, unsigned m_length, const uint8_t* sigbuf,
                unsigned siglen, const RSA* rsa);

  int (*encrypt)(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                 size_t in_len, int padding);
  int (*sign_raw)(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                  size_t in_len, int padding);
  int (*decrypt)(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                 size_t in_len, int padding);
  int (*verify_raw)(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                    size_t in_len, int padding);

  // The raw private operation on len big-endian bytes.
  int (*private_transform)(RSA* rsa, uint8_t* out, const uint8_t* in, size_t len);
  // r0 = I^d mod n by CRT.
  int (*mod_exp)(BIGNUM* r0, const BIGNUM* I, RSA* rsa, BN_CTX* ctx);
  // r = a^p mod m, with m's Montgomery context when given.
  int (*bn_mod_exp)(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                    const BN_MONT_CTX* mont);

  int flags;  // RSA_FLAG_

  int (*keygen)(RSA* rsa, int bits, BIGNUM* e, BN_GENCB* cb);
  int (*multi_prime_keygen)(RSA* rsa, int bits, int num_primes, BIGNUM* e, BN_GENCB* cb);
  // Whether the key can sign with md; 1 when absent.
  int (*supports_digest)(const RSA* rsa, const EVP_MD* md);
};

// A prime of a multi-prime key beyond p and q.
typedef struct RSA_additional_prime_st {
  BIGNUM* prime;
  BIGNUM* exp;    // d mod (prime - 1)
  BIGNUM* coeff;  // r^-1 mod prime
  BIGNUM* r;      // product of the primes before this one; not encoded
  BN_MONT_CTX* mont;  // made on first use under the key's lock; not encoded
} RSA_additional_prime;

DEFINE_STACK_OF(RSA_additional_prime)

struct rsa_st {
  const RSA_METHOD* method;  // never null; one method reference held
  BIGNUM* n;
  BIGNUM* e;
  BIGNUM* d;
  BIGNUM* p;  // after generation the larger prime
  BIGNUM* q;
  BIGNUM* dmp1;  // d mod (p - 1)
  BIGNUM* dmq1;  // d mod (q - 1)
  BIGNUM* iqmp;  // q^-1 mod p
  stack_st_RSA_additional_prime* additional_primes;  // null for two primes
  CRYPTO_EX_DATA ex_data;
  CRYPTO_refcount_t references;
  int flags;  // RSA_FLAG_, from the method at creation

  CRYPTO_MUTEX lock;  // guards the caches below
  // Montgomery contexts, made once each under lock.
  BN_MONT_CTX* mont_n;
  BN_MONT_CTX* mont_p;
  BN_MONT_CTX* mont_q;
  // The blinding cache: num_blindings entries, blindings_inuse[i] set while
  // blindings[i] is lent to an operation. Guarded by lock (write).
  unsigned num_blindings;
  struct bn_blinding_st** blindings;
  uint8_t* blindings_inuse;
};

// The built-in method: the CRT exponentiation, BN_mod_exp_mont and both
// cache flags; every other slot runs the default.
extern const RSA_METHOD RSA_default_method;

// A new empty key with the default method, or null (error queued).
RSA* RSA_new(void);
// A new key with the engine's RSA method (the default when there is none).
// Null when memory runs out (error queued) or the method's init refuses.
RSA* RSA_new_method(const ENGINE* engine);
// Drops a reference; the last one frees the key and everything it holds.
void RSA_free(RSA* rsa);
// Adds a reference: 1.
int RSA_up_ref(RSA* rsa);
void RSA_additional_prime_free(RSA_additional_prime* ap);

// Operations on RSA_size blocks with a padding mode: out receives at
// most max_out bytes and *out_len is set. 1 or 0 (error queued). Each is
// the method's own when it has one.
int RSA_encrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                size_t in_len, int padding);
int RSA_decrypt(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                size_t in_len, int padding);
int RSA_sign_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                 size_t in_len, int padding);
int RSA_verify_raw(RSA* rsa, size_t* out_len, uint8_t* out, size_t max_out, const uint8_t* in,
                   size_t in_len, int padding);
// The same with an output of RSA_size bytes: the output length or -1.
int RSA_public_encrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding);
int RSA_private_decrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding);
int RSA_private_encrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding);
int RSA_public_decrypt(size_t flen, const uint8_t* from, uint8_t* to, RSA* rsa, int padding);
// out = in^d mod n on len-byte big-endian numbers.
int RSA_private_transform(RSA* rsa, uint8_t* out, const uint8_t* in, size_t len);

// The signed block of PKCS#1 v1.5 for a digest of hash_nid: the DigestInfo
// prefix and the digest in a new buffer (*is_alloced 1, the caller frees
// it), or for MD5+SHA-1 (nid 114) the 36 digest bytes themselves.
int RSA_add_pkcs1_prefix(uint8_t** out_msg, size_t* out_msg_len, int* is_alloced, int hash_nid,
                         const uint8_t* msg, size_t msg_len);
// PKCS#1 v1.5 signatures over a digest: 1 or 0 (error queued).
int RSA_sign(int hash_nid, const uint8_t* in, unsigned in_len, uint8_t* out, unsigned* out_len,
             RSA* rsa);
int RSA_verify(int hash_nid, const uint8_t* msg, size_t msg_len, const uint8_t* sig,
               size_t sig_len, RSA* rsa);

// A new key of bits bits with public exponent e: two primes, or
// num_primes. e must be odd. 1 or 0; a failure may leave partial values.
int RSA_generate_key_ex(RSA* rsa, int bits, BIGNUM* e, BN_GENCB* cb);
int RSA_generate_multi_prime_key(RSA* rsa, int bits, int num_primes, BIGNUM* e, BN_GENCB* cb);
// For older callers: a new key of bits bits with public exponent e_value,
// or null (the failing step's errors stay queued). Progress reporting is
// not offered: a non-null callback or cb_arg gives null.
RSA* RSA_generate_key(int bits, unsigned long e_value, void* callback, void* cb_arg);
// Whether the key's numbers agree (1), or an error and 0. Public and
// opaque keys pass.
int RSA_check_key(const RSA* rsa);
// Fills p, q and the CRT values of a key that has n, e and d only.
int RSA_recover_crt_params(RSA* rsa);
// Does nothing: blinding follows RSA_FLAG_NO_BLINDING alone. 1.
int RSA_blinding_on(RSA* rsa, BN_CTX* ctx);

// The modulus size in bytes (or the method's answer).
unsigned RSA_size(const RSA* rsa);
// Whether the key's method marks its keys opaque.
int RSA_is_opaque(const RSA* rsa);
int RSA_supports_digest(const RSA* rsa, const EVP_MD* md);

// Application data of keys: an index (0, 1, ...) or -1.
int RSA_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused* unused,
                         CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func);
int RSA_set_ex_data(RSA* rsa, int idx, void* arg);
void* RSA_get_ex_data(const RSA* rsa, int idx);

// A new number e = d^-1 mod (p - 1)(q - 1), or null when d, p or q is
// missing or no inverse exists.
BIGNUM* rsa_get_public_exp(const BIGNUM* d, const BIGNUM* p, const BIGNUM* q, BN_CTX* ctx);

}  // extern "C"

#endif  // CRYPTO_RSA_RSA_H_
