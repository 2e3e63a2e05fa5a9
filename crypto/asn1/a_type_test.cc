#include "crypto/asn1/a_type.h"

#include <string.h>

#include "crypto/obj/obj.h"
#include "testing/test.h"

namespace {

ASN1_STRING* Octets(const char* text) {
  ASN1_STRING* s = ASN1_STRING_new();
  REQUIRE(s != nullptr);
  REQUIRE(ASN1_STRING_set(s, text, -1));
  return s;
}

TEST_CASE("ASN1_TYPE_set stores BOOLEANs in place and owns other values") {
  ASN1_TYPE t = {-1, {nullptr}};
  EXPECT(ASN1_TYPE_get(&t) == 0);
  ASN1_TYPE_set(&t, V_ASN1_BOOLEAN, &t);
  EXPECT(t.value.boolean == 0xff);
  EXPECT(ASN1_TYPE_get(&t) == V_ASN1_BOOLEAN);
  ASN1_TYPE_set(&t, V_ASN1_BOOLEAN, nullptr);
  EXPECT(t.value.boolean == 0);
  EXPECT(ASN1_TYPE_get(&t) == 0);  // FALSE reads as no value
  ASN1_TYPE_set(&t, V_ASN1_NULL, nullptr);
  EXPECT(ASN1_TYPE_get(&t) == V_ASN1_NULL);
  ASN1_TYPE_set(&t, V_ASN1_OCTET_STRING, nullptr);
  EXPECT(ASN1_TYPE_get(&t) == 0);
  // A held string is released before the next value is stored (the
  // sanitizers see a leak otherwise).
  ASN1_TYPE_set(&t, V_ASN1_OCTET_STRING, Octets("abc"));
  EXPECT(ASN1_TYPE_get(&t) == V_ASN1_OCTET_STRING);
  ASN1_TYPE_set(&t, V_ASN1_OBJECT, OBJ_txt2obj("1.2.3.4", 1));
  EXPECT(ASN1_TYPE_get(&t) == V_ASN1_OBJECT);
  ASN1_TYPE_set(&t, V_ASN1_NULL, nullptr);
}

TEST_CASE("ASN1_TYPE_set1 stores copies and ASN1_TYPE_cmp compares by type and value") {
  ASN1_TYPE a = {-1, {nullptr}};
  ASN1_TYPE b = {-1, {nullptr}};
  ASN1_STRING* abc = Octets("abc");
  REQUIRE(ASN1_TYPE_set1(&a, V_ASN1_OCTET_STRING, abc) == 1);
  EXPECT(a.value.asn1_string != abc);
  REQUIRE(ASN1_TYPE_set1(&b, V_ASN1_OCTET_STRING, abc) == 1);
  EXPECT(ASN1_TYPE_cmp(&a, &b) == 0);
  ASN1_STRING_free(abc);
  ASN1_TYPE_set(&b, V_ASN1_OCTET_STRING, Octets("abd"));
  EXPECT(ASN1_TYPE_cmp(&a, &b) < 0);
  ASN1_TYPE_set(&b, V_ASN1_UTF8STRING, Octets("abc"));
  EXPECT(ASN1_TYPE_cmp(&a, &b) == -1);
  EXPECT(ASN1_TYPE_cmp(&a, nullptr) == -1);

  ASN1_OBJECT* oid = OBJ_txt2obj("1.2.3.4", 1);
  REQUIRE(ASN1_TYPE_set1(&a, V_ASN1_OBJECT, oid) == 1);
  EXPECT(a.value.object != oid);
  REQUIRE(ASN1_TYPE_set1(&b, V_ASN1_OBJECT, oid) == 1);
  EXPECT(ASN1_TYPE_cmp(&a, &b) == 0);
  ASN1_OBJECT_free(oid);

  ASN1_TYPE_set(&a, V_ASN1_NULL, nullptr);
  ASN1_TYPE_set(&b, V_ASN1_NULL, nullptr);
  EXPECT(ASN1_TYPE_cmp(&a, &b) == 0);
  REQUIRE(ASN1_TYPE_set1(&a, V_ASN1_BOOLEAN, &a) == 1);
  REQUIRE(ASN1_TYPE_set1(&b, V_ASN1_BOOLEAN, nullptr) == 1);
  EXPECT(ASN1_TYPE_cmp(&a, &b) == 0xff);
  ASN1_TYPE_set(&a, V_ASN1_NULL, nullptr);
}

}  // namespace
