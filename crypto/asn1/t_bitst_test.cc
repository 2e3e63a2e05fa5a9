#include "crypto/asn1/t_bitst.h"

#include <string>

#include "crypto/asn1/a_bitstr.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

const bit_name kUsage[] = {
    {0, "Digital Signature", "digitalSignature"},
    {1, "Non Repudiation", "nonRepudiation"},
    {2, "Key Encipherment", "keyEncipherment"},
    {8, "Decipher Only", "decipherOnly"},
    {-1, nullptr, nullptr},
};

std::string NamePrint(const ASN1_BIT_STRING* bs, int indent) {
  BIO* bio = BIO_new(BIO_s_mem());
  REQUIRE(bio != nullptr);
  EXPECT(ASN1_BIT_STRING_name_print(bio, bs, kUsage, indent) == 1);
  std::string text = crypto_test::MemText(bio);
  BIO_free(bio);
  return text;
}

TEST_CASE("the long names of the set bits print after the indent") {
  ASN1_BIT_STRING* bs = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  REQUIRE(bs != nullptr);
  EXPECT(NamePrint(bs, 2) == "  \n");
  REQUIRE(ASN1_BIT_STRING_set_bit(bs, 2, 1));
  EXPECT(NamePrint(bs, 0) == "Key Encipherment\n");
  REQUIRE(ASN1_BIT_STRING_set_bit(bs, 0, 1));
  REQUIRE(ASN1_BIT_STRING_set_bit(bs, 8, 1));
  // Bits without a row are not printed.
  REQUIRE(ASN1_BIT_STRING_set_bit(bs, 5, 1));
  EXPECT(NamePrint(bs, 4) == "    Digital Signature, Key Encipherment, Decipher Only\n");
  ASN1_STRING_free(bs);
}

TEST_CASE("bit names are found by short or long name") {
  struct Case {
    const char* name;
    int bit;
  } cases[] = {
      {"digitalSignature", 0}, {"Non Repudiation", 1}, {"decipherOnly", 8},
      {"keyencipherment", -1}, {"", -1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT(ASN1_BIT_STRING_num_asc(c.name, kUsage) == c.bit);
  }
}

TEST_CASE("set_asc sets and clears a named bit and refuses unknown names") {
  ASN1_BIT_STRING* bs = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  REQUIRE(bs != nullptr);
  EXPECT(ASN1_BIT_STRING_set_asc(bs, "decipherOnly", 1, kUsage) == 1);
  EXPECT(ASN1_BIT_STRING_set_asc(bs, "Digital Signature", 1, kUsage) == 1);
  EXPECT(crypto_test::Hex(bs->data, static_cast<size_t>(bs->length)) == "8080");
  EXPECT(ASN1_BIT_STRING_set_asc(bs, "decipherOnly", 0, kUsage) == 1);
  EXPECT(crypto_test::Hex(bs->data, static_cast<size_t>(bs->length)) == "80");
  EXPECT(ASN1_BIT_STRING_set_asc(bs, "keyAgreement", 1, kUsage) == 0);
  EXPECT(crypto_test::Hex(bs->data, static_cast<size_t>(bs->length)) == "80");
  EXPECT(ASN1_BIT_STRING_set_asc(nullptr, "nonRepudiation", 1, kUsage) == 1);
  EXPECT(ASN1_BIT_STRING_set_asc(nullptr, "keyAgreement", 1, kUsage) == 0);
  ASN1_STRING_free(bs);
}

}  // namespace
