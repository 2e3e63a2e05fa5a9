// The digest layer: one method record per hash function (EVP_MD) and a
// context (EVP_MD_CTX) that runs any of them, so that HMAC, HKDF and the
// signature code work over every digest alike.
//
//   EVP_MD_CTX ctx;
//   EVP_MD_CTX_init(&ctx);
//   if (!EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr) ||
//       !EVP_DigestUpdate(&ctx, data, len) ||
//       !EVP_DigestFinal_ex(&ctx, out, &out_len)) { ... error queued }
//   EVP_MD_CTX_cleanup(&ctx);
//
// Methods are found by getter (EVP_sha256), by id or by name; the id or
// name of a signature algorithm (RSA-SHA256) finds the digest it uses.
// Method records are static and shared; a context belongs to its caller.
#ifndef CRYPTO_DIGEST_DIGEST_H_
#define CRYPTO_DIGEST_DIGEST_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define EVP_MAX_MD_SIZE 64
#define EVP_MAX_MD_BLOCK_SIZE 128

// Numeric identifiers of the digests.
#define NID_md4 257
#define NID_md5 4
#define NID_sha1 64
#define NID_sha224 675
#define NID_sha256 672
#define NID_sha384 673
#define NID_sha512 674
#define NID_md5_sha1 114
// Signature algorithms that name their digest.
#define NID_md5WithRSAEncryption 8
#define NID_sha1WithRSAEncryption 65
#define NID_dsaWithSHA 66
#define NID_dsaWithSHA1 113
#define NID_ecdsa_with_SHA1 416
#define NID_sha256WithRSAEncryption 668
#define NID_sha384WithRSAEncryption 669
#define NID_sha512WithRSAEncryption 670
#define NID_sha224WithRSAEncryption 671

// The digest library's reason: a context used before initialisation.
#define DIGEST_R_INPUT_NOT_INITIALIZED 100

typedef struct asn1_object_st ASN1_OBJECT;
typedef struct engine_st ENGINE;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;
typedef struct env_md_ctx_st EVP_MD_CTX;

typedef struct env_md_st {
  int type;              // numeric identifier
  unsigned md_size;      // digest bytes
  uint32_t flags;
  void (*init)(EVP_MD_CTX* ctx);
  void (*update)(EVP_MD_CTX* ctx, const void* data, size_t count);
  void (*final)(EVP_MD_CTX* ctx, uint8_t* out);
  unsigned block_size;  // bytes, at most EVP_MAX_MD_BLOCK_SIZE
  unsigned ctx_size;    // bytes of the hash state a context allocates
} EVP_MD;

// How a context releases or copies its public-key context.
typedef struct evp_md_pctx_ops {
  void (*free)(EVP_PKEY_CTX* pctx);
  EVP_PKEY_CTX* (*dup)(EVP_PKEY_CTX* pctx);
} EVP_MD_PCTX_OPS;

struct env_md_ctx_st {
  const EVP_MD* digest;  // null until initialised
  void* md_data;         // the hash state, owned
  EVP_PKEY_CTX* pctx;    // the signing context, owned; null for plain hashing
  const EVP_MD_PCTX_OPS* pctx_ops;
};

const EVP_MD* EVP_md4(void);
const EVP_MD* EVP_md5(void);
const EVP_MD* EVP_sha1(void);
const EVP_MD* EVP_sha224(void);
const EVP_MD* EVP_sha256(void);
const EVP_MD* EVP_sha384(void);
const EVP_MD* EVP_sha512(void);
// MD5 and SHA-1 side by side: the 16-byte MD5 value, then the SHA-1 value.
const EVP_MD* EVP_md5_sha1(void);

// For older callers: calls callback(md, name, null, arg) for MD4, MD5,
// SHA1, SHA224, SHA256, SHA384 and SHA512 under their upper-case names,
// then again under their lower-case names (14 calls).
void EVP_MD_do_all_sorted(void (*callback)(const EVP_MD* md, const char* name,
                                           const char* alias, void* arg),
                          void* arg);

// The method of the first built-in digest or signature algorithm with
// that id, or null.
const EVP_MD* EVP_get_digestbynid(int nid);
// The same by short or long name, matched exactly (case included).
const EVP_MD* EVP_get_digestbyname(const char* name);
// The same for the NID of an object identifier (OBJ_obj2nid).
const EVP_MD* EVP_get_digestbyobj(const ASN1_OBJECT* obj);
// Does nothing: the set of methods is fixed. 1.
int EVP_add_digest(const EVP_MD* md);

size_t EVP_MD_size(const EVP_MD* md);
size_t EVP_MD_block_size(const EVP_MD* md);
int EVP_MD_type(const EVP_MD* md);
uint32_t EVP_MD_flags(const EVP_MD* md);
// The context's digest; null for a null context.
const EVP_MD* EVP_MD_CTX_md(const EVP_MD_CTX* ctx);
// The running method's sizes and id; the context must have a method.
size_t EVP_MD_CTX_size(const EVP_MD_CTX* ctx);
size_t EVP_MD_CTX_block_size(const EVP_MD_CTX* ctx);
int EVP_MD_CTX_type(const EVP_MD_CTX* ctx);

// Zeroes a context.
void EVP_MD_CTX_init(EVP_MD_CTX* ctx);
// A new zeroed context on the heap, or null (no error queued).
EVP_MD_CTX* EVP_MD_CTX_create(void);
// Cleans up and frees a context from EVP_MD_CTX_create; null is ignored.
void EVP_MD_CTX_destroy(EVP_MD_CTX* ctx);
// Wipes and frees the hash state, releases the public-key context and
// zeroes the context; 1.
int EVP_MD_CTX_cleanup(EVP_MD_CTX* ctx);
// Makes out an independent copy of in: 1, or 0 with an error queued.
// A destination of the same method keeps its state buffer.
int EVP_MD_CTX_copy_ex(EVP_MD_CTX* out, const EVP_MD_CTX* in);
// As EVP_MD_CTX_copy_ex into a destination that holds nothing yet.
int EVP_MD_CTX_copy(EVP_MD_CTX* out, const EVP_MD_CTX* in);

// Starts a hash of type (the engine is unused): 1, or 0 with an error.
// A context already running type reuses its state buffer.
int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* engine);
// As EVP_DigestInit_ex on a context that holds nothing yet.
int EVP_DigestInit(EVP_MD_CTX* ctx, const EVP_MD* type);
int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t len);
// Writes the digest and its length (when out_size is non-null). The state
// is wiped but kept, so the context can be initialised again for free.
int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, uint8_t* out, unsigned* out_size);
// EVP_DigestFinal_ex, then EVP_MD_CTX_cleanup.
int EVP_DigestFinal(EVP_MD_CTX* ctx, uint8_t* out, unsigned* out_size);
// One-shot hash with a context of its own.
int EVP_Digest(const void* data, size_t len, uint8_t* out, unsigned* out_size,
               const EVP_MD* type, ENGINE* engine);

}  // extern "C"

#endif  // CRYPTO_DIGEST_DIGEST_H_
