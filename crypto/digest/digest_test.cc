#include "crypto/digest/digest.h"

#include <string.h>

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "crypto/md5/md5.h"
#include "crypto/obj/obj.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;

std::string DigestHex(const EVP_MD* md, const std::string& msg) {
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  REQUIRE(EVP_Digest(msg.data(), msg.size(), out, &len, md, nullptr) == 1);
  return Hex(out, len);
}

TEST_CASE("digest lookup by name takes exact short or long names of digests and signatures") {
  struct Case {
    const char* name;
    const EVP_MD* want;
  };
  const Case cases[] = {
      {"RSA-SHA256", EVP_sha256()},       {"sha256WithRSAEncryption", EVP_sha256()},
      {"SHA256", EVP_sha256()},           {"sha256", EVP_sha256()},
      {"MD5-SHA1", EVP_md5_sha1()},       {"md5-sha1", EVP_md5_sha1()},
      {"ecdsa-with-SHA1", EVP_sha1()},    {"dsaWithSHA1", EVP_sha1()},
      {"RSA-SHA384", EVP_sha384()},       {"sha224WithRSAEncryption", EVP_sha224()},
      {"md4", EVP_md4()},                 {"RSA-MD5", EVP_md5()},
      {"Sha256", nullptr},                {"SHA-256", nullptr},
      {"rsa-sha256", nullptr},            {"sha256 ", nullptr},
      {"", nullptr},                      {"ECDSA-WITH-SHA1", nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(EVP_get_digestbyname(c.name), c.want);
  }
}

TEST_CASE("digest lookup by id resolves signature algorithms to their digest") {
  EXPECT_EQ(EVP_get_digestbynid(416), EVP_sha1());
  EXPECT_EQ(EVP_get_digestbynid(113), EVP_sha1());
  EXPECT_EQ(EVP_get_digestbynid(66), EVP_sha1());
  EXPECT_EQ(EVP_get_digestbynid(668), EVP_sha256());
  EXPECT_EQ(EVP_get_digestbynid(114), EVP_md5_sha1());
  EXPECT_EQ(EVP_get_digestbynid(675), EVP_sha224());
  EXPECT_EQ(EVP_get_digestbynid(6), nullptr);
  EXPECT_EQ(EVP_get_digestbynid(0), nullptr);
  EXPECT_EQ(EVP_MD_type(EVP_get_digestbynid(670)), 674);
}

TEST_CASE("digest lookup by object goes through the object's NID") {
  EXPECT_EQ(EVP_get_digestbyobj(OBJ_nid2obj(672)), EVP_sha256());
  ASN1_OBJECT* decoded = OBJ_txt2obj("1.2.840.113549.1.1.11", 1);
  REQUIRE(decoded != nullptr);
  EXPECT_EQ(EVP_get_digestbyobj(decoded), EVP_sha256());
  ASN1_OBJECT_free(decoded);
  ASN1_OBJECT* unknown = OBJ_txt2obj("1.2.3.4", 1);
  REQUIRE(unknown != nullptr);
  EXPECT_EQ(EVP_get_digestbyobj(unknown), nullptr);
  ASN1_OBJECT_free(unknown);
  EXPECT_EQ(EVP_get_digestbyobj(nullptr), nullptr);
}

TEST_CASE("digest methods carry their sizes, ids and no flags") {
  struct Case {
    const EVP_MD* md;
    int type;
    size_t size, block;
  };
  const Case cases[] = {{EVP_md4(), 257, 16, 64},     {EVP_md5(), 4, 16, 64},
                        {EVP_sha1(), 64, 20, 64},     {EVP_sha224(), 675, 28, 64},
                        {EVP_sha256(), 672, 32, 64},  {EVP_sha384(), 673, 48, 128},
                        {EVP_sha512(), 674, 64, 128}, {EVP_md5_sha1(), 114, 36, 64}};
  for (const Case& c : cases) {
    CAPTURE(c.type);
    EXPECT_EQ(EVP_MD_type(c.md), c.type);
    EXPECT_EQ(EVP_MD_size(c.md), c.size);
    EXPECT_EQ(EVP_MD_block_size(c.md), c.block);
    EXPECT_EQ(EVP_MD_flags(c.md), 0u);
  }
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  REQUIRE(EVP_DigestInit_ex(&ctx, EVP_sha384(), nullptr));
  EXPECT_EQ(EVP_MD_CTX_size(&ctx), 48u);
  EXPECT_EQ(EVP_MD_CTX_block_size(&ctx), 128u);
  EXPECT_EQ(EVP_MD_CTX_type(&ctx), 673);
  EVP_MD_CTX_cleanup(&ctx);
}

TEST_CASE("EVP_Digest gives the FIPS 180-4 value and its length") {
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  REQUIRE(EVP_Digest("abc", 3, out, &len, EVP_sha256(), nullptr) == 1);
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(Hex(out, len), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_CASE("MD5+SHA-1 is the MD5 value followed by the SHA-1 value") {
  const std::string msg = "The quick brown fox jumps over the lazy dog";
  uint8_t md5[16], sha1[20];
  MD5(Bytes(msg), msg.size(), md5);
  SHA1(Bytes(msg), msg.size(), sha1);
  EXPECT_EQ(DigestHex(EVP_md5_sha1(), msg), Hex(md5, 16) + Hex(sha1, 20));
  EXPECT_EQ(Hex(sha1, 20), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

TEST_CASE("a finished context restarts on the same state buffer") {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  REQUIRE(EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr));
  void* state = ctx.md_data;
  EVP_DigestUpdate(&ctx, "xyz", 3);
  uint8_t out[32];
  EVP_DigestFinal_ex(&ctx, out, nullptr);
  EXPECT_EQ(ctx.digest, EVP_sha256());
  REQUIRE(EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr));
  EXPECT_EQ(ctx.md_data, state);
  EVP_DigestUpdate(&ctx, "abc", 3);
  unsigned len = 0;
  EXPECT_EQ(EVP_DigestFinal(&ctx, out, &len), 1);
  EXPECT_EQ(Hex(out, len), DigestHex(EVP_sha256(), "abc"));
  // EVP_DigestFinal cleaned up: the context is empty again.
  EXPECT_EQ(ctx.digest, nullptr);
  EXPECT_EQ(ctx.md_data, nullptr);
  EXPECT_EQ(EVP_MD_CTX_cleanup(&ctx), 1);
  EXPECT_EQ(EVP_MD_CTX_cleanup(&ctx), 1);
}

TEST_CASE("copying a context: an empty source fails, a same-method destination keeps its buffer") {
  EVP_MD_CTX src, dst;
  EVP_MD_CTX_init(&src);
  EVP_MD_CTX_init(&dst);
  REQUIRE(EVP_DigestInit_ex(&dst, EVP_sha1(), nullptr));
  void* dst_state = dst.md_data;
  ERR_clear_error();
  EXPECT_EQ(EVP_MD_CTX_copy_ex(&dst, &src), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_DIGEST, DIGEST_R_INPUT_NOT_INITIALIZED));
  EXPECT_EQ(dst.digest, EVP_sha1());
  EXPECT_EQ(dst.md_data, dst_state);

  REQUIRE(EVP_DigestInit_ex(&src, EVP_sha1(), nullptr));
  EVP_DigestUpdate(&src, "ab", 2);
  REQUIRE(EVP_MD_CTX_copy_ex(&dst, &src) == 1);
  EXPECT_EQ(dst.md_data, dst_state);
  // The copy is independent of later updates of the source.
  EVP_DigestUpdate(&src, "zzz", 3);
  EVP_DigestUpdate(&dst, "c", 1);
  uint8_t out[20];
  EVP_DigestFinal_ex(&dst, out, nullptr);
  EXPECT_EQ(Hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");

  EVP_MD_CTX* heap = EVP_MD_CTX_create();
  REQUIRE(heap != nullptr);
  EXPECT_EQ(heap->digest, nullptr);
  REQUIRE(EVP_MD_CTX_copy(heap, &src) == 1);
  EVP_DigestFinal_ex(heap, out, nullptr);
  EXPECT_EQ(Hex(out, 20), DigestHex(EVP_sha1(), "abzzz"));
  EVP_MD_CTX_destroy(heap);
  EVP_MD_CTX_destroy(nullptr);
  EVP_MD_CTX_cleanup(&src);
  EVP_MD_CTX_cleanup(&dst);
}

TEST_CASE("a context with a public-key context but no operations for it ends the process") {
  EXPECT_DEATH(
      {
        EVP_MD_CTX ctx;
        EVP_MD_CTX_init(&ctx);
        ctx.pctx = reinterpret_cast<EVP_PKEY_CTX*>(&ctx);
        EVP_MD_CTX_cleanup(&ctx);
      },
      "ctx->pctx == ((void*)0) || ctx->pctx_ops != ((void*)0)");
  EXPECT_DEATH(
      {
        EVP_MD_CTX src;
        EVP_MD_CTX dst;
        EVP_MD_CTX_init(&src);
        EVP_MD_CTX_init(&dst);
        EVP_DigestInit_ex(&src, EVP_sha1(), nullptr);
        src.pctx = reinterpret_cast<EVP_PKEY_CTX*>(&src);
        EVP_MD_CTX_copy_ex(&dst, &src);
      },
      "in->pctx == ((void*)0) || in->pctx_ops != ((void*)0)");
}

}  // namespace

namespace {

struct Listing {
  std::vector<std::string> names;
  std::vector<const EVP_MD*> methods;
  bool alias_null = true;
};

TEST_CASE("The digest list names seven digests in upper then lower case") {
  Listing listing;
  EVP_MD_do_all_sorted(
      [](const EVP_MD* md, const char* name, const char* alias, void* arg) {
        Listing* l = static_cast<Listing*>(arg);
        l->names.push_back(name);
        l->methods.push_back(md);
        l->alias_null = l->alias_null && alias == nullptr;
      },
      &listing);
  const std::vector<std::string> want = {"MD4",    "MD5",    "SHA1",   "SHA224", "SHA256",
                                         "SHA384", "SHA512", "md4",    "md5",    "sha1",
                                         "sha224", "sha256", "sha384", "sha512"};
  EXPECT(listing.names == want);
  EXPECT(listing.alias_null);
  REQUIRE(listing.methods.size() == 14);
  EXPECT(listing.methods[0] == EVP_md4());
  EXPECT(listing.methods[13] == EVP_sha512());
  for (size_t i = 0; i < 7; i++) EXPECT(listing.methods[i] == listing.methods[i + 7]);
}

}  // namespace
