#include "crypto/x509/x_algor.h"

#include <stdlib.h>

#include <string>

#include "crypto/obj/obj.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;

std::string Encode(const X509_ALGOR* alg) {
  unsigned char* out = nullptr;
  const int len = i2d_X509_ALGOR(alg, &out);
  if (len <= 0) return std::to_string(len);
  std::string hex = Hex(out, static_cast<size_t>(len));
  free(out);
  return hex;
}

TEST_CASE("an algorithm identifier's parameter is set, kept, replaced or removed") {
  X509_ALGOR* alg = X509_ALGOR_new();
  REQUIRE(alg != nullptr);
  EXPECT(X509_ALGOR_set0(nullptr, nullptr, -1, nullptr) == 0);
  // sha256WithRSAEncryption with an explicit NULL.
  REQUIRE(X509_ALGOR_set0(alg, OBJ_nid2obj(668), V_ASN1_NULL, nullptr));
  EXPECT(Encode(alg) == "300d06092a864886f70d01010b0500");
  ASN1_OBJECT* obj;
  int type;
  void* value;
  X509_ALGOR_get0(&obj, &type, &value, alg);
  EXPECT(OBJ_obj2nid(obj) == 668);
  EXPECT(type == V_ASN1_NULL);
  // Type 0 keeps the parameter.
  REQUIRE(X509_ALGOR_set0(alg, OBJ_nid2obj(672), 0, nullptr));
  EXPECT(Encode(alg) == "300d06096086480165030402010500");
  REQUIRE(X509_ALGOR_set0(alg, OBJ_nid2obj(672), -1, nullptr));
  EXPECT(Encode(alg) == "300b0609608648016503040201");
  X509_ALGOR_get0(nullptr, &type, nullptr, alg);
  EXPECT(type == -1);

  X509_ALGOR* with_null = X509_ALGOR_new();
  X509_ALGOR_set_md(with_null, EVP_sha256());
  EXPECT(Encode(with_null) == "300d06096086480165030402010500");
  // Only the explicit NULL tells them apart.
  EXPECT(X509_ALGOR_cmp(alg, with_null) != 0);
  X509_ALGOR* copy = X509_ALGOR_dup(with_null);
  REQUIRE(copy != nullptr);
  EXPECT(X509_ALGOR_cmp(copy, with_null) == 0);
  X509_ALGOR_free(copy);
  X509_ALGOR_free(with_null);
  X509_ALGOR_free(alg);
}

}  // namespace
