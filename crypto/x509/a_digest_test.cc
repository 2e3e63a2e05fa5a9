#include "crypto/x509/a_digest.h"

#include <string>

#include "crypto/obj/obj.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "crypto/x509/x_algor.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::Unhex;

TEST_CASE("a value's digest is the digest of its DER encoding") {
  X509_ALGOR* alg = X509_ALGOR_new();
  REQUIRE(X509_ALGOR_set0(alg, OBJ_nid2obj(668), V_ASN1_NULL, nullptr));
  const std::string der = Unhex("300d06092a864886f70d01010b0500");
  uint8_t expected[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const uint8_t*>(der.data()), der.size(), expected);

  uint8_t md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  REQUIRE(ASN1_item_digest(&X509_ALGOR_it, EVP_sha256(), alg, md, &len) == 1);
  EXPECT(len == SHA256_DIGEST_LENGTH);
  EXPECT(Hex(md, len) == Hex(expected, sizeof(expected)));

  len = 0;
  REQUIRE(ASN1_digest(reinterpret_cast<i2d_of_void*>(i2d_X509_ALGOR), EVP_sha256(), alg, md,
                      &len) == 1);
  EXPECT(Hex(md, len) == Hex(expected, sizeof(expected)));
  X509_ALGOR_free(alg);
}

TEST_CASE("a value that does not encode has no digest") {
  X509_ALGOR* empty = X509_ALGOR_new();
  // An ANY without a value refuses to encode.
  empty->parameter = ASN1_TYPE_new();
  uint8_t md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EXPECT(ASN1_item_digest(&X509_ALGOR_it, EVP_sha256(), empty, md, &len) == 0);
  EXPECT(ASN1_digest(reinterpret_cast<i2d_of_void*>(i2d_X509_ALGOR), EVP_sha256(), empty, md,
                     &len) == 0);
  EXPECT(!crypto_test::JoinedErrorCodes().empty());
  X509_ALGOR_free(empty);
}

}  // namespace
