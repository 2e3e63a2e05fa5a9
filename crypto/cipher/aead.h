// The AEAD interface: one-shot authenticated encryption. A context is set
// up once with a key (and, for the record AEADs, a direction); each message
// is then sealed (encrypted and tagged) or opened (verified and decrypted)
// in one call with its nonce and additional data.
//
//   EVP_AEAD_CTX ctx;
//   if (!EVP_AEAD_CTX_init(&ctx, EVP_aead_aes_128_gcm(), key, 16, 0)) ...;
//   size_t n;
//   if (!EVP_AEAD_CTX_seal(&ctx, out, &n, sizeof(out), nonce, 12, in, in_len,
//                          ad, ad_len)) ...;  // out zeroed, n == 0
//   EVP_AEAD_CTX_cleanup(&ctx);
//
// Records are constants. Seal and open of the AEADs usable in both
// directions do not modify the context: one initialised context serves
// any number of threads at once. Init and cleanup need exclusive use.
// Errors go to the calling thread's queue under ERR_LIB_CIPHER.
#ifndef CRYPTO_CIPHER_AEAD_H_
#define CRYPTO_CIPHER_AEAD_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/rc4/rc4.h"

extern "C" {

#define EVP_AEAD_DEFAULT_TAG_LENGTH 0

enum evp_aead_direction_t {
  evp_aead_open = 0,
  evp_aead_seal = 1,
};

typedef struct evp_aead_ctx_st EVP_AEAD_CTX;

typedef struct evp_aead_st {
  uint8_t key_len;
  uint8_t nonce_len;
  uint8_t overhead;
  uint8_t max_tag_len;
  // Exactly one of init (both directions) and init_with_direction is set.
  int (*init)(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len);
  int (*init_with_direction)(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len,
                             size_t tag_len, enum evp_aead_direction_t direction);
  void (*cleanup)(EVP_AEAD_CTX* ctx);
  int (*seal)(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
              const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
              const uint8_t* ad, size_t ad_len);
  int (*open)(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
              const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
              const uint8_t* ad, size_t ad_len);
  int (*get_rc4_state)(const EVP_AEAD_CTX* ctx, const RC4_KEY** out_key);
  int (*get_iv)(const EVP_AEAD_CTX* ctx, const uint8_t** out_iv, size_t* out_len);
} EVP_AEAD;

struct evp_aead_ctx_st {
  const EVP_AEAD* aead;  // null while empty
  void* aead_state;      // owned; layout per AEAD
};

size_t EVP_AEAD_key_length(const EVP_AEAD* aead);
size_t EVP_AEAD_nonce_length(const EVP_AEAD* aead);
size_t EVP_AEAD_max_overhead(const EVP_AEAD* aead);
size_t EVP_AEAD_max_tag_len(const EVP_AEAD* aead);

// Makes ctx empty.
void EVP_AEAD_CTX_zero(EVP_AEAD_CTX* ctx);
// For AEADs usable in both directions (NO_DIRECTION_SET otherwise). A
// tag_len of 0 selects the default; shorter tags are prefixes of the full
// tag. A failure leaves ctx empty.
int EVP_AEAD_CTX_init(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead, const uint8_t* key,
                      size_t key_len, size_t tag_len);
int EVP_AEAD_CTX_init_with_direction(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead,
                                     const uint8_t* key, size_t key_len, size_t tag_len,
                                     enum evp_aead_direction_t direction);
// Wipes and frees the state; an empty context is left alone.
void EVP_AEAD_CTX_cleanup(EVP_AEAD_CTX* ctx);

// Writes ciphertext and tag (at most max_out_len bytes) to out and their
// length to *out_len. out may equal in but must not start inside it. On
// failure out is zeroed up to max_out_len and *out_len is 0.
int EVP_AEAD_CTX_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len);
// Verifies and decrypts in (ciphertext then tag); the same rules.
int EVP_AEAD_CTX_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len);

// The RC4 state of an RC4 record AEAD, or the current CBC IV of a record
// AEAD with an implicit IV; 0 for AEADs without one.
int EVP_AEAD_CTX_get_rc4_state(const EVP_AEAD_CTX* ctx, const RC4_KEY** out_key);
int EVP_AEAD_CTX_get_iv(const EVP_AEAD_CTX* ctx, const uint8_t** out_iv, size_t* out_len);

const EVP_AEAD* EVP_aead_aes_128_gcm(void);
const EVP_AEAD* EVP_aead_aes_256_gcm(void);
const EVP_AEAD* EVP_aead_aes_128_key_wrap(void);
const EVP_AEAD* EVP_aead_aes_256_key_wrap(void);
const EVP_AEAD* EVP_aead_aes_128_ctr_hmac_sha256(void);
const EVP_AEAD* EVP_aead_aes_256_ctr_hmac_sha256(void);
const EVP_AEAD* EVP_aead_chacha20_poly1305(void);
const EVP_AEAD* EVP_aead_chacha20_poly1305_rfc7539(void);
const EVP_AEAD* EVP_aead_chacha20_poly1305_old(void);

// The SSL 3.0 and TLS 1.0-1.2 MAC-then-encrypt record protections. Keys are
// the MAC key, the cipher key and (implicit-IV and SSL 3.0 records) the
// IV; each context is bound to one direction and carries the RC4 stream or
// CBC chaining from record to record, so it serves one thread. Additional
// data is the MAC header without the length: 11 bytes for TLS, 9 for SSL
// 3.0.
const EVP_AEAD* EVP_aead_rc4_md5_ssl3(void);
const EVP_AEAD* EVP_aead_rc4_sha1_ssl3(void);
const EVP_AEAD* EVP_aead_aes_128_cbc_sha1_ssl3(void);
const EVP_AEAD* EVP_aead_aes_256_cbc_sha1_ssl3(void);
const EVP_AEAD* EVP_aead_des_ede3_cbc_sha1_ssl3(void);
const EVP_AEAD* EVP_aead_null_sha1_ssl3(void);
const EVP_AEAD* EVP_aead_rc4_md5_tls(void);
const EVP_AEAD* EVP_aead_rc4_sha1_tls(void);
const EVP_AEAD* EVP_aead_aes_128_cbc_sha1_tls(void);
const EVP_AEAD* EVP_aead_aes_128_cbc_sha1_tls_implicit_iv(void);
const EVP_AEAD* EVP_aead_aes_128_cbc_sha256_tls(void);
const EVP_AEAD* EVP_aead_aes_256_cbc_sha1_tls(void);
const EVP_AEAD* EVP_aead_aes_256_cbc_sha1_tls_implicit_iv(void);
const EVP_AEAD* EVP_aead_aes_256_cbc_sha256_tls(void);
const EVP_AEAD* EVP_aead_aes_256_cbc_sha384_tls(void);
const EVP_AEAD* EVP_aead_des_ede3_cbc_sha1_tls(void);
const EVP_AEAD* EVP_aead_des_ede3_cbc_sha1_tls_implicit_iv(void);
const EVP_AEAD* EVP_aead_null_sha1_tls(void);

}  // extern "C"

#endif  // CRYPTO_CIPHER_AEAD_H_
