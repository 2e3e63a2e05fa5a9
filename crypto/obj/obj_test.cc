#include "crypto/obj/obj.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "crypto/bytestring/bytestring.h"
#include "crypto/obj/obj_dat.h"
#include "crypto/test_util.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::Unhex;

std::string Numeric(const ASN1_OBJECT* obj) {
  char buf[128];
  const int n = OBJ_obj2txt(buf, sizeof(buf), obj, 1);
  return n < 0 ? "error" : std::string(buf);
}

TEST_CASE("the built-in table: 949 slots, eight empty, 876 encodings of at most 11 octets") {
  REQUIRE(kObjectsLen == 949);
  std::vector<int> empty;
  size_t named = 0, encoded = 0, longest = 0;
  for (size_t i = 0; i < kObjectsLen; i++) {
    const ASN1_OBJECT& o = kObjects[i];
    EXPECT(o.flags == 0);
    if (o.short_name == nullptr) {
      EXPECT(o.long_name == nullptr);
      EXPECT(o.nid == 0);
      EXPECT(o.length == 0);
      EXPECT(o.data == nullptr);
      if (i != 0) empty.push_back(static_cast<int>(i));
      continue;
    }
    EXPECT(o.long_name != nullptr);
    EXPECT(o.nid == static_cast<int>(i));
    named++;
    if (o.length > 0) {
      encoded++;
      longest = std::max(longest, static_cast<size_t>(o.length));
    }
  }
  EXPECT(empty == std::vector<int>{102, 118, 124, 350, 511, 772, 774, 775});
  EXPECT(named == 941);
  EXPECT(encoded == 876);
  EXPECT(named - encoded == 65);
  EXPECT(longest == 11);
}

TEST_CASE("the three indexes hold their slots in the orders the searches need") {
  REQUIRE(kNIDsInShortNameOrderLen == 941);
  REQUIRE(kNIDsInLongNameOrderLen == 941);
  REQUIRE(kNIDsInOIDOrderLen == 882);
  for (size_t i = 1; i < 941; i++) {
    CAPTURE(i);
    EXPECT(strcmp(kObjects[kNIDsInShortNameOrder[i - 1]].short_name,
                 kObjects[kNIDsInShortNameOrder[i]].short_name) <= 0);
    EXPECT(strcmp(kObjects[kNIDsInLongNameOrder[i - 1]].long_name,
                 kObjects[kNIDsInLongNameOrder[i]].long_name) <= 0);
  }
  for (size_t i = 1; i < 882; i++) {
    CAPTURE(i);
    EXPECT(OBJ_cmp(&kObjects[kNIDsInOIDOrder[i - 1]], &kObjects[kNIDsInOIDOrder[i]]) <= 0);
  }
  // The six named objects with an empty encoding come first.
  EXPECT(std::vector<uint32_t>(kNIDsInOIDOrder, kNIDsInOIDOrder + 6) ==
        std::vector<uint32_t>{0, 181, 393, 404, 645, 646});
  for (size_t i = 6; i < 882; i++) EXPECT(kObjects[kNIDsInOIDOrder[i]].length > 0);
}

TEST_CASE("telling rows of the table: names and identifiers") {
  struct Row {
    int nid;
    const char* short_name;
    const char* long_name;
    const char* oid;  // empty: no encoding
  } rows[] = {
      {0, "UNDEF", "undefined", ""},
      {4, "MD5", "md5", "1.2.840.113549.2.5"},
      {6, "rsaEncryption", "rsaEncryption", "1.2.840.113549.1.1.1"},
      {13, "CN", "commonName", "2.5.4.3"},
      {19, "RSA", "rsa", "2.5.8.1.1"},
      {28, "dhKeyAgreement", "dhKeyAgreement", "1.2.840.113549.1.3.1"},
      {64, "SHA1", "sha1", "1.3.14.3.2.26"},
      {65, "RSA-SHA1", "sha1WithRSAEncryption", "1.2.840.113549.1.1.5"},
      {67, "DSA-old", "dsaEncryption-old", "1.3.14.3.2.12"},
      {95, "MDC2", "mdc2", "2.5.8.3.101"},
      {114, "MD5-SHA1", "md5-sha1", ""},
      {116, "DSA", "dsaEncryption", "1.2.840.10040.4.1"},
      {181, "ISO", "iso", ""},
      {393, "NULL", "NULL", ""},
      {404, "NULL", "NULL", ""},
      {408, "id-ecPublicKey", "id-ecPublicKey", "1.2.840.10045.2.1"},
      {415, "prime256v1", "prime256v1", "1.2.840.10045.3.1.7"},
      {416, "ecdsa-with-SHA1", "ecdsa-with-SHA1", "1.2.840.10045.4.1"},
      {645, "ITU-T", "itu-t", ""},
      {646, "JOINT-ISO-ITU-T", "joint-iso-itu-t", ""},
      {668, "RSA-SHA256", "sha256WithRSAEncryption", "1.2.840.113549.1.1.11"},
      {672, "SHA256", "sha256", "2.16.840.1.101.3.4.2.1"},
      {673, "SHA384", "sha384", "2.16.840.1.101.3.4.2.2"},
      {674, "SHA512", "sha512", "2.16.840.1.101.3.4.2.3"},
      {675, "SHA224", "sha224", "2.16.840.1.101.3.4.2.4"},
      {713, "secp224r1", "secp224r1", "1.3.132.0.33"},
      {715, "secp384r1", "secp384r1", "1.3.132.0.34"},
      {716, "secp521r1", "secp521r1", "1.3.132.0.35"},
      {794, "ecdsa-with-SHA256", "ecdsa-with-SHA256", "1.2.840.10045.4.3.2"},
      {855, "HMAC", "hmac", ""},
      {911, "MGF1", "mgf1", "1.2.840.113549.1.1.8"},
      {912, "RSASSA-PSS", "rsassaPss", "1.2.840.113549.1.1.10"},
      {919, "RSAES-OAEP", "rsaesOaep", "1.2.840.113549.1.1.7"},
      {948, "X25519", "x25519", ""},
  };
  for (const Row& r : rows) {
    CAPTURE(r.nid);
    const ASN1_OBJECT* obj = OBJ_nid2obj(r.nid);
    REQUIRE(obj != nullptr);
    EXPECT(obj == &kObjects[r.nid]);
    EXPECT(std::string(OBJ_nid2sn(r.nid)) == r.short_name);
    EXPECT(std::string(OBJ_nid2ln(r.nid)) == r.long_name);
    if (*r.oid == 0) {
      EXPECT(obj->length == 0);
    } else {
      EXPECT(Numeric(obj) == r.oid);
      EXPECT(OBJ_obj2nid(obj) == r.nid);
      EXPECT(OBJ_txt2nid(r.oid) == r.nid);
    }
  }
}

TEST_CASE("name lookups are exact and case-sensitive; UNDEF never resolves") {
  struct Case {
    const char* name;
    int by_short;
    int by_long;
  } cases[] = {
      {"CN", 13, 0},          {"commonName", 0, 13}, {"cn", 0, 0},
      {"SHA256", 672, 0},     {"sha256", 0, 672},    {"RSA-SHA256", 668, 0},
      {"UNDEF", 0, 0},        {"undefined", 0, 0},   {"", 0, 0},
      {"X25519", 948, 0},     {"x25519", 0, 948},    {"zzzz", 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT(OBJ_sn2nid(c.name) == c.by_short);
    EXPECT(OBJ_ln2nid(c.name) == c.by_long);
  }
  const int null_nid = OBJ_sn2nid("NULL");
  EXPECT((null_nid == 393 || null_nid == 404));
  EXPECT(ErrorCodes().empty());
}

TEST_CASE("unknown and empty NIDs fail with OBJ 100 UNKNOWN_NID") {
  for (int nid : {102, 118, 775, -1, 1 << 30}) {
    CAPTURE(nid);
    EXPECT(OBJ_nid2obj(nid) == nullptr);
    EXPECT(ErrorCodes() == std::vector<std::string>{"8:100"});
    EXPECT(OBJ_nid2sn(nid) == nullptr);
    EXPECT(OBJ_nid2ln(nid) == nullptr);
    EXPECT(ErrorCodes().size() == 2);
  }
}

TEST_CASE("text to object: names give the shared record, numbers a new one") {
  ASN1_OBJECT* by_name = OBJ_txt2obj("commonName", 0);
  EXPECT(by_name == OBJ_nid2obj(13));
  ASN1_OBJECT_free(by_name);

  ASN1_OBJECT* by_number = OBJ_txt2obj("2.5.4.3", 0);
  REQUIRE(by_number != nullptr);
  EXPECT(by_number != OBJ_nid2obj(13));
  EXPECT(by_number->nid == 0);
  EXPECT(by_number->short_name == nullptr);
  EXPECT(OBJ_obj2nid(by_number) == 13);
  EXPECT(OBJ_cmp(by_number, OBJ_nid2obj(13)) == 0);
  ASN1_OBJECT_free(by_number);

  EXPECT(OBJ_txt2obj("CN", 1) == nullptr);
  EXPECT(ErrorCodes() == std::vector<std::string>{"12:120"});
  EXPECT(OBJ_txt2obj("UNDEF", 0) == nullptr);
  EXPECT(ErrorCodes() == std::vector<std::string>{"12:120"});
  EXPECT(OBJ_txt2obj("1.", 0) == nullptr);
  EXPECT(ErrorCodes().empty());
  EXPECT(OBJ_txt2nid("1.2.3.4.5") == 0);
  EXPECT(OBJ_txt2nid("sha1WithRSAEncryption") == 65);
}

TEST_CASE("object to text: names, numbers and snprintf-like truncation") {
  const ASN1_OBJECT* cn = OBJ_nid2obj(13);
  char buf[32];
  EXPECT(OBJ_obj2txt(buf, sizeof(buf), cn, 0) == 10);
  EXPECT(std::string(buf) == "commonName");
  EXPECT(OBJ_obj2txt(buf, sizeof(buf), cn, 1) == 7);
  EXPECT(std::string(buf) == "2.5.4.3");
  EXPECT(OBJ_obj2txt(nullptr, 0, cn, 0) == 10);
  EXPECT(OBJ_obj2txt(nullptr, 0, cn, 1) == 7);
  EXPECT(OBJ_obj2txt(buf, 4, cn, 0) == 10);
  EXPECT(std::string(buf) == "com");

  char five[5];
  EXPECT(OBJ_obj2txt(five, sizeof(five), OBJ_nid2obj(6), 1) == 20);
  EXPECT(std::string(five) == "1.2.");

  // A negative size is no buffer: nothing is written.
  buf[0] = 'x';
  EXPECT(OBJ_obj2txt(buf, -1, cn, 1) == 7);
  EXPECT(buf[0] == 'x');

  EXPECT(OBJ_obj2txt(buf, sizeof(buf), nullptr, 0) == 0);
  EXPECT(std::string(buf).empty());
  EXPECT(OBJ_obj2txt(buf, sizeof(buf), OBJ_nid2obj(948), 1) == 0);
}

TEST_CASE("object to text decodes every first value and arcs of any size") {
  struct Case {
    const char* hex;
    const char* text;
  } cases[] = {
      {"8837", "2.999"},
      {"00", "0.0"},
      {"27", "0.39"},
      {"4f", "1.39"},
      {"50", "2.0"},
      {"2a81ffffffffffffffff7f", "1.2.18446744073709551615"},
      {"2a82808080808080808000", "1.2.18446744073709551616"},
      {"2a82808080808080808001", "1.2.18446744073709551617"},
      {"82808080808080808050", "2.18446744073709551616"},
      {"2a86", "error"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const std::string content = Unhex(c.hex);
    ASN1_OBJECT obj;
    memset(&obj, 0, sizeof(obj));
    obj.data = reinterpret_cast<const unsigned char*>(content.data());
    obj.length = static_cast<int>(content.size());
    EXPECT(Numeric(&obj) == c.text);
    if (strcmp(c.text, "error") != 0) {
      EXPECT(OBJ_obj2txt(nullptr, 0, &obj, 1) == static_cast<int>(strlen(c.text)));
      // Cut inside a big arc, the output still ends with a NUL.
      char small[12];
      EXPECT(OBJ_obj2txt(small, sizeof(small), &obj, 1) == static_cast<int>(strlen(c.text)));
      EXPECT(std::string(small) == std::string(c.text).substr(0, 11));
    }
  }
}

TEST_CASE("content octets and DER elements of the registry") {
  CBS cbs;
  CBS_init(&cbs, reinterpret_cast<const uint8_t*>("\x55\x04\x03"), 3);
  EXPECT(OBJ_cbs2nid(&cbs) == 13);
  CBS_init(&cbs, reinterpret_cast<const uint8_t*>("\x55\x04\x7f"), 3);
  EXPECT(OBJ_cbs2nid(&cbs) == 0);

  struct Case {
    int nid;
    const char* der;
  } cases[] = {{13, "0603550403"}, {948, "0600"}, {6, "06092a864886f70d010101"}};
  for (const Case& c : cases) {
    CAPTURE(c.nid);
    CBB cbb;
    REQUIRE(CBB_init(&cbb, 0));
    EXPECT(OBJ_nid2cbb(&cbb, c.nid) == 1);
    EXPECT(Hex(CBB_data(&cbb), CBB_len(&cbb)) == c.der);
    CBB_cleanup(&cbb);
  }
  CBB cbb;
  REQUIRE(CBB_init(&cbb, 0));
  EXPECT(OBJ_nid2cbb(&cbb, 102) == 0);
  EXPECT(ErrorCodes() == std::vector<std::string>{"8:100"});
  CBB_cleanup(&cbb);
}

TEST_CASE("OBJ_dup copies heap records and hands back built-in ones") {
  ASN1_OBJECT* builtin = OBJ_nid2obj(672);
  EXPECT(OBJ_dup(builtin) == builtin);
  EXPECT(OBJ_dup(nullptr) == nullptr);
  ASN1_OBJECT* decoded = OBJ_txt2obj("2.16.840.1.101.3.4.2.1", 1);
  REQUIRE(decoded != nullptr);
  ASN1_OBJECT* copy = OBJ_dup(decoded);
  REQUIRE(copy != nullptr);
  EXPECT(copy != decoded);
  EXPECT(copy->data != decoded->data);
  EXPECT(OBJ_cmp(copy, decoded) == 0);
  EXPECT(OBJ_obj2nid(copy) == 672);
  ASN1_OBJECT_free(copy);
  ASN1_OBJECT_free(decoded);
  EXPECT(OBJ_cmp(OBJ_nid2obj(13), OBJ_nid2obj(6)) < 0);
  EXPECT(OBJ_cmp(OBJ_nid2obj(13), OBJ_nid2obj(14)) < 0);
}

TEST_CASE("signature algorithms by NID and by digest and key type") {
  REQUIRE(kSigoidSrtLen == 40);
  REQUIRE(kSigoidSrtXrefLen == 37);
  for (size_t i = 1; i < kSigoidSrtLen; i++) {
    EXPECT(sigoid_srt[i - 1].sign_id < sigoid_srt[i].sign_id);
  }
  for (size_t i = 0; i < kSigoidSrtXrefLen; i++) {
    EXPECT(sigoid_srt_xref[i]->hash_id != 0);
    if (i > 0) {
      const nid_triple& a = *sigoid_srt_xref[i - 1];
      const nid_triple& b = *sigoid_srt_xref[i];
      EXPECT((a.hash_id < b.hash_id || (a.hash_id == b.hash_id && a.pkey_id <= b.pkey_id)));
    }
  }
  int digest = -1, pkey = -1;
  EXPECT(OBJ_find_sigid_algs(912, &digest, &pkey) == 1);
  EXPECT(digest == 0);
  EXPECT(pkey == 6);
  EXPECT(OBJ_find_sigid_algs(668, &digest, nullptr) == 1);
  EXPECT(digest == 672);
  digest = pkey = -1;
  EXPECT(OBJ_find_sigid_algs(6, &digest, &pkey) == 0);
  EXPECT(digest == -1);
  EXPECT(pkey == -1);

  struct Case {
    int digest;
    int pkey;
    int sign;  // 0: none
  } cases[] = {{64, 19, 115}, {672, 408, 794}, {0, 6, 0},       {64, 6, 65},
               {809, 812, 808}, {674, 947, 945}, {672, 116, 803}, {672, 999, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.digest);
    CAPTURE(c.pkey);
    int sign = -1;
    EXPECT(OBJ_find_sigid_by_algs(&sign, c.digest, c.pkey) == (c.sign != 0));
    EXPECT(sign == (c.sign != 0 ? c.sign : -1));
  }
  EXPECT(OBJ_find_sigid_by_algs(nullptr, 64, 19) == 1);
}

// Checks of a fresh registry, run in a child process so that no other test
// has added objects yet. The child reports the first failed check.
#define CHILD_CHECK(cond)                                  \
  do {                                                     \
    if (!(cond)) {                                         \
      fprintf(stderr, "failed: %s\n", #cond);              \
      _exit(1);                                            \
    }                                                      \
  } while (0)

TEST_CASE("created objects take NIDs from 949 and shadow built-in names and octets") {
  const testing::ChildResult result = testing::RunInChild([] {
    CHILD_CHECK(OBJ_nid2obj(949) == nullptr);
    CHILD_CHECK(ErrorCodes() == std::vector<std::string>{"8:100"});
    // Refused text takes no number.
    CHILD_CHECK(OBJ_create("3.1", "bad", "bad") == 0);
    CHILD_CHECK(ErrorCodes() == std::vector<std::string>{"12:120"});
    CHILD_CHECK(OBJ_create("1.3.6.1.4.1.99999.1", "quarrowTest", "quarrow test object") == 949);
    CHILD_CHECK(OBJ_create("1.3.6.1.4.1.99999.2", "CN", nullptr) == 950);
    CHILD_CHECK(OBJ_create("2.5.4.3", nullptr, "shadowCommonName") == 951);

    CHILD_CHECK(OBJ_sn2nid("quarrowTest") == 949);
    CHILD_CHECK(OBJ_ln2nid("quarrow test object") == 949);
    CHILD_CHECK(strcmp(OBJ_nid2sn(949), "quarrowTest") == 0);
    CHILD_CHECK(OBJ_txt2nid("1.3.6.1.4.1.99999.1") == 949);
    ASN1_OBJECT* added = OBJ_nid2obj(949);
    CHILD_CHECK(added != nullptr && added->flags == 0);
    char buf[64];
    CHILD_CHECK(OBJ_obj2txt(buf, sizeof(buf), added, 0) == 19);
    CHILD_CHECK(strcmp(buf, "quarrow test object") == 0);
    ASN1_OBJECT_free(added);  // never freed: the registry keeps it
    CHILD_CHECK(OBJ_nid2obj(949) == added);

    // Shadowing: the new short name and encoding win, nid2obj(13) stays.
    CHILD_CHECK(OBJ_sn2nid("CN") == 950);
    CHILD_CHECK(OBJ_txt2nid("2.5.4.3") == 951);
    CHILD_CHECK(OBJ_ln2nid("commonName") == 13);
    CHILD_CHECK(OBJ_nid2obj(13) == &kObjects[13]);
    CHILD_CHECK(OBJ_create("1.3.6.1.4.1.99999.3", nullptr, nullptr) == 952);
    CHILD_CHECK(OBJ_nid2sn(952) == nullptr);
    CHILD_CHECK(OBJ_nid2obj(953) == nullptr);
    CHILD_CHECK(ErrorCodes() == std::vector<std::string>{"8:100"});
  });
  EXPECT_MESSAGE(testing::ExitedWith(result, 0, ""), result.Describe());
}

TEST_CASE("concurrent creations get distinct NIDs and are all found") {
  const testing::ChildResult result = testing::RunInChild([] {
    constexpr int kThreads = 8;
    constexpr int kEach = 50;
    std::vector<std::vector<int>> nids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
      threads.emplace_back([t, &nids] {
        for (int i = 0; i < kEach; i++) {
          const std::string oid =
              "1.3.6.1.4.1.99999." + std::to_string(t) + "." + std::to_string(i);
          const std::string name = "obj-" + std::to_string(t) + "-" + std::to_string(i);
          nids[t].push_back(OBJ_create(oid.c_str(), name.c_str(), nullptr));
          OBJ_sn2nid("CN");
          OBJ_txt2nid(oid.c_str());
        }
      });
    }
    for (std::thread& th : threads) th.join();
    std::vector<bool> seen(kThreads * kEach, false);
    for (int t = 0; t < kThreads; t++) {
      for (int i = 0; i < kEach; i++) {
        const int nid = nids[t][i];
        CHILD_CHECK(nid >= 949 && nid < 949 + kThreads * kEach && !seen[nid - 949]);
        seen[nid - 949] = true;
        const std::string oid = "1.3.6.1.4.1.99999." + std::to_string(t) + "." + std::to_string(i);
        CHILD_CHECK(OBJ_txt2nid(oid.c_str()) == nid);
      }
    }
  });
  EXPECT_MESSAGE(testing::ExitedWith(result, 0, ""), result.Describe());
}

}  // namespace
