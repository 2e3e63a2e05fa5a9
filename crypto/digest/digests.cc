// The built-in digest methods and their lookup by id and by name.
#include <string.h>

#include "crypto/digest/digest.h"
#include "crypto/md4/md4.h"
#include "crypto/md5/md5.h"
#include "crypto/obj/obj.h"
#include "crypto/sha/sha.h"

namespace {

// Adapts a hash's Init, Update and Final to the method record.
template <typename Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t),
          int (*Final)(uint8_t*, Ctx*)>
struct Methods {
  static void init(EVP_MD_CTX* ctx) { Init(static_cast<Ctx*>(ctx->md_data)); }
  static void update(EVP_MD_CTX* ctx, const void* data, size_t count) {
    Update(static_cast<Ctx*>(ctx->md_data), data, count);
  }
  static void final(EVP_MD_CTX* ctx, uint8_t* out) { Final(out, static_cast<Ctx*>(ctx->md_data)); }
};

// The state of MD5+SHA-1, the digest of TLS 1.0 and 1.1 signatures: every
// byte goes to both, and the output is the MD5 value then the SHA-1 value.
struct Md5Sha1Ctx {
  MD5_CTX md5;
  SHA_CTX sha1;
};

int Md5Sha1Init(Md5Sha1Ctx* ctx) { return MD5_Init(&ctx->md5) && SHA1_Init(&ctx->sha1); }

int Md5Sha1Update(Md5Sha1Ctx* ctx, const void* data, size_t len) {
  return MD5_Update(&ctx->md5, data, len) && SHA1_Update(&ctx->sha1, data, len);
}

int Md5Sha1Final(uint8_t* out, Md5Sha1Ctx* ctx) {
  return MD5_Final(out, &ctx->md5) && SHA1_Final(out + MD5_DIGEST_LENGTH, &ctx->sha1);
}

template <typename M, typename Ctx>
constexpr EVP_MD MakeMd(int type, unsigned md_size, unsigned block_size) {
  return EVP_MD{type, md_size, 0, M::init, M::update, M::final, block_size, sizeof(Ctx)};
}

using Md4M = Methods<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>;
using Md5M = Methods<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>;
using Sha1M = Methods<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>;
using Sha224M = Methods<SHA256_CTX, SHA224_Init, SHA224_Update, SHA224_Final>;
using Sha256M = Methods<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>;
using Sha384M = Methods<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>;
using Sha512M = Methods<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>;
using Md5Sha1M = Methods<Md5Sha1Ctx, Md5Sha1Init, Md5Sha1Update, Md5Sha1Final>;

constexpr EVP_MD kMd4 = MakeMd<Md4M, MD4_CTX>(NID_md4, MD4_DIGEST_LENGTH, 64);
constexpr EVP_MD kMd5 = MakeMd<Md5M, MD5_CTX>(NID_md5, MD5_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha1 = MakeMd<Sha1M, SHA_CTX>(NID_sha1, SHA_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha224 = MakeMd<Sha224M, SHA256_CTX>(NID_sha224, SHA224_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha256 = MakeMd<Sha256M, SHA256_CTX>(NID_sha256, SHA256_DIGEST_LENGTH, 64);
constexpr EVP_MD kSha384 = MakeMd<Sha384M, SHA512_CTX>(NID_sha384, SHA384_DIGEST_LENGTH, 128);
constexpr EVP_MD kSha512 = MakeMd<Sha512M, SHA512_CTX>(NID_sha512, SHA512_DIGEST_LENGTH, 128);
constexpr EVP_MD kMd5Sha1 =
    MakeMd<Md5Sha1M, Md5Sha1Ctx>(NID_md5_sha1, MD5_DIGEST_LENGTH + SHA_DIGEST_LENGTH, 64);

// Digests and signature algorithms by id and name, searched in this order:
// a signature algorithm's id or name gives the digest it signs with.
struct NidToDigest {
  int nid;
  const EVP_MD* (*md_func)(void);
  const char* short_name;
  const char* long_name;  // null when the algorithm has none
};

const NidToDigest kNidToDigestMapping[] = {
    {NID_md4, EVP_md4, "MD4", "md4"},
    {NID_md5, EVP_md5, "MD5", "md5"},
    {NID_sha1, EVP_sha1, "SHA1", "sha1"},
    {NID_sha224, EVP_sha224, "SHA224", "sha224"},
    {NID_sha256, EVP_sha256, "SHA256", "sha256"},
    {NID_sha384, EVP_sha384, "SHA384", "sha384"},
    {NID_sha512, EVP_sha512, "SHA512", "sha512"},
    {NID_md5_sha1, EVP_md5_sha1, "MD5-SHA1", "md5-sha1"},
    {NID_dsaWithSHA, EVP_sha1, "DSA-SHA", "dsaWithSHA"},
    {NID_dsaWithSHA1, EVP_sha1, "DSA-SHA1", "dsaWithSHA1"},
    {NID_ecdsa_with_SHA1, EVP_sha1, "ecdsa-with-SHA1", nullptr},
    {NID_md5WithRSAEncryption, EVP_md5, "RSA-MD5", "md5WithRSAEncryption"},
    {NID_sha1WithRSAEncryption, EVP_sha1, "RSA-SHA1", "sha1WithRSAEncryption"},
    {NID_sha224WithRSAEncryption, EVP_sha224, "RSA-SHA224", "sha224WithRSAEncryption"},
    {NID_sha256WithRSAEncryption, EVP_sha256, "RSA-SHA256", "sha256WithRSAEncryption"},
    {NID_sha384WithRSAEncryption, EVP_sha384, "RSA-SHA384", "sha384WithRSAEncryption"},
    {NID_sha512WithRSAEncryption, EVP_sha512, "RSA-SHA512", "sha512WithRSAEncryption"},
};

}  // namespace

extern "C" {

const EVP_MD* EVP_md4(void) { return &kMd4; }
const EVP_MD* EVP_md5(void) { return &kMd5; }
const EVP_MD* EVP_sha1(void) { return &kSha1; }
const EVP_MD* EVP_sha224(void) { return &kSha224; }
const EVP_MD* EVP_sha256(void) { return &kSha256; }
const EVP_MD* EVP_sha384(void) { return &kSha384; }
const EVP_MD* EVP_sha512(void) { return &kSha512; }
const EVP_MD* EVP_md5_sha1(void) { return &kMd5Sha1; }

int EVP_MD_type(const EVP_MD* md) { return md->type; }
uint32_t EVP_MD_flags(const EVP_MD* md) { return md->flags; }
size_t EVP_MD_size(const EVP_MD* md) { return md->md_size; }
size_t EVP_MD_block_size(const EVP_MD* md) { return md->block_size; }

int EVP_add_digest(const EVP_MD*) { return 1; }

const EVP_MD* EVP_get_digestbynid(int nid) {
  for (const NidToDigest& row : kNidToDigestMapping) {
    if (row.nid == nid) return row.md_func();
  }
  return nullptr;
}

const EVP_MD* EVP_get_digestbyobj(const ASN1_OBJECT* obj) {
  return EVP_get_digestbynid(OBJ_obj2nid(obj));
}

const EVP_MD* EVP_get_digestbyname(const char* name) {
  for (const NidToDigest& row : kNidToDigestMapping) {
    if (strcmp(row.short_name, name) == 0 ||
        (row.long_name != nullptr && strcmp(row.long_name, name) == 0)) {
      return row.md_func();
    }
  }
  return nullptr;
}

}  // extern "C"
