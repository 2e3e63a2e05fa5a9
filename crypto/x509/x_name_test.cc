#include "crypto/x509/x_name.h"

#include <stddef.h>
#include <stdlib.h>

#include <string>

#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

X509_NAME* Parse(const std::string& hex) {
  const std::string der = Unhex(hex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509_NAME* name = d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size()));
  if (name != nullptr) EXPECT(p == reinterpret_cast<const unsigned char*>(der.data()) + der.size());
  return name;
}

std::string Encode(const X509_NAME* name) {
  unsigned char* out = nullptr;
  const int len = i2d_X509_NAME(name, &out);
  if (len <= 0) return std::to_string(len);
  std::string hex = Hex(out, static_cast<size_t>(len));
  free(out);
  return hex;
}

// C=US, O=Org, CN=Name.
const char kName[] =
    "302a" "310b3009060355040613025553" "310c300a060355040a0c034f7267"
    "310d300b06035504030c044e616d65";

TEST_CASE("a parsed name keeps its entries by RDN and re-encodes byte for byte") {
  X509_NAME* name = Parse(kName);
  REQUIRE(name != nullptr);
  EXPECT(name->modified == 0);
  REQUIRE(X509_NAME_entry_count(name) == 3);
  const X509_NAME_ENTRY* cn = X509_NAME_get_entry(name, 2);
  REQUIRE(cn != nullptr);
  EXPECT(OBJ_obj2nid(cn->object) == 13);
  EXPECT(cn->rdn_index == 2);
  EXPECT(cn->value->type == V_ASN1_UTF8STRING);
  EXPECT(X509_NAME_get_entry(name, 3) == nullptr);
  EXPECT(X509_NAME_get_entry(name, -1) == nullptr);
  EXPECT(Encode(name) == kName);
  X509_NAME* copy = X509_NAME_dup(name);
  REQUIRE(copy != nullptr);
  EXPECT(Encode(copy) == kName);
  EXPECT(copy->canon_length == name->canon_length);
  X509_NAME_free(copy);
  X509_NAME_free(name);
}

TEST_CASE("a modified name re-encodes its entries, sorting the values of one RDN") {
  // One RDN of two values, CN=b then CN=a: not in DER SET OF order.
  X509_NAME* name = Parse("3016" "3114" "300806035504030c0162" "300806035504030c0161");
  REQUIRE(name != nullptr);
  EXPECT(X509_NAME_get_entry(name, 1)->rdn_index == 0);
  EXPECT(Encode(name) == "30163114300806035504030c0162300806035504030c0161");
  name->modified = 1;
  EXPECT(Encode(name) == "30163114300806035504030c0161300806035504030c0162");
  EXPECT(name->modified == 0);
  // The list keeps its order.
  EXPECT(X509_NAME_get_entry(name, 0)->value->data[0] == 'b');
  X509_NAME_free(name);
}

TEST_CASE("the canonical encoding folds case and white space of text values") {
  X509_NAME* spaced = Parse("3017" "3115" "3013" "0603550403" "0c0c2020466f6f20202042617220");
  X509_NAME* plain = Parse("3012" "3110" "300e0603550403" "1307666f6f20626172");
  REQUIRE(spaced != nullptr);
  REQUIRE(plain != nullptr);
  REQUIRE(spaced->canon_length == plain->canon_length);
  const std::string canon(reinterpret_cast<char*>(spaced->canon_bytes),
                          static_cast<size_t>(spaced->canon_length));
  EXPECT(Hex(canon.data(), canon.size()) == "3110300e06035504030c07666f6f20626172");
  EXPECT(canon == std::string(reinterpret_cast<char*>(plain->canon_bytes),
                              static_cast<size_t>(plain->canon_length)));
  X509_NAME_free(spaced);
  X509_NAME_free(plain);

  X509_NAME* empty = Parse("3000");
  REQUIRE(empty != nullptr);
  EXPECT(empty->canon_length == 0);
  EXPECT(empty->canon_bytes == nullptr);
  X509_NAME_free(empty);
}

TEST_CASE("a name whose text cannot be converted is refused") {
  // A UTF8String holding a cut sequence.
  EXPECT(Parse("300c" "310a" "30080603550403" "0c01c3") == nullptr);
  const std::string errors = JoinedErrorCodes();
  CAPTURE(errors);
  EXPECT(errors.find("11:12") != std::string::npos);
  EXPECT(Parse("3003" "3101") == nullptr);
  EXPECT(!JoinedErrorCodes().empty());
}

// A structure holding a name as certificates do, through the template
// engine's extern items.
struct Issued {
  X509_NAME* issuer;
  ASN1_INTEGER* serial;
};
const ASN1_TEMPLATE kIssuedFields[] = {
    {0, 0, offsetof(Issued, issuer), "issuer", &X509_NAME_it},
    {0, 0, offsetof(Issued, serial), "serial", &ASN1_INTEGER_it},
};
const ASN1_ITEM kIssued = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kIssuedFields, 2, nullptr,
                           sizeof(Issued),      "ISSUED"};

TEST_CASE("a name inside a structure decodes and encodes through its item") {
  const std::string hex = std::string("302f") + kName + "020105";
  const std::string der = Unhex(hex);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), &kIssued);
  REQUIRE(value != nullptr);
  auto* issued = reinterpret_cast<Issued*>(value);
  EXPECT(X509_NAME_entry_count(issued->issuer) == 3);
  unsigned char* out = nullptr;
  const int len = ASN1_item_i2d(value, &out, &kIssued);
  REQUIRE(len == static_cast<int>(der.size()));
  EXPECT(Hex(out, static_cast<size_t>(len)) == hex);
  free(out);
  ASN1_item_free(value, &kIssued);
}

TEST_CASE("an empty name with a long-form length keeps it") {
  // Found by fuzzing: copies go through the encoding, which then ends in
  // a long-form length the header reader reads only with a byte after it.
  const std::string der = Unhex("30880000000000000000ff");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509_NAME* name = d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size()));
  REQUIRE(name != nullptr);
  EXPECT(p == reinterpret_cast<const unsigned char*>(der.data()) + 10);
  EXPECT(Encode(name) == "30880000000000000000");
  EXPECT(X509_NAME_dup(name) == nullptr);
  ERR_clear_error();
  X509_NAME_free(name);
}

TEST_CASE("a new name encodes as an empty SEQUENCE") {
  X509_NAME* name = X509_NAME_new();
  REQUIRE(name != nullptr);
  EXPECT(name->modified == 1);
  EXPECT(Encode(name) == "3000");
  X509_NAME_free(name);
}

}  // namespace
