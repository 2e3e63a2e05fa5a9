#include "crypto/asn1/a_strnid.h"

#include <string>

#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::ErrorCodes;
using crypto_test::Hex;

// Puts the process-wide mask back when a test ends.
struct MaskRestorer {
  unsigned long saved = ASN1_STRING_get_default_mask();
  ~MaskRestorer() { ASN1_STRING_set_default_mask(saved); }
};

TEST_CASE("the built-in rows give each attribute's types and limits") {
  struct Case {
    int nid;
    long min, max;
    unsigned long mask, flags;
  } cases[] = {
      {13, 1, 64, 0x2806, 0},   {14, 2, 2, 0x0002, 2},   {48, 1, 128, 0x0010, 2},
      {49, 1, -1, 0x2816, 0},   {105, 1, 64, 0x0002, 2}, {156, -1, -1, 0x0800, 2},
      {174, -1, -1, 0x0002, 2}, {391, 1, -1, 0x0010, 2}, {417, -1, -1, 0x0800, 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.nid);
    const ASN1_STRING_TABLE* row = ASN1_STRING_TABLE_get(c.nid);
    REQUIRE(row != nullptr);
    EXPECT(row->nid == c.nid);
    EXPECT(row->min_chars == c.min);
    EXPECT(row->max_chars == c.max);
    EXPECT(row->mask == c.mask);
    EXPECT(row->flags == c.flags);
  }
  const int rows[] = {13, 14,  15,  16,  17,  18,  48,  49,  54, 55,
                      99, 100, 101, 105, 156, 173, 174, 391, 417};
  for (int nid : rows) EXPECT(ASN1_STRING_TABLE_get(nid) != nullptr);
  EXPECT(ASN1_STRING_TABLE_get(12) == nullptr);
  EXPECT(ASN1_STRING_TABLE_get(1000) == nullptr);
}

TEST_CASE("set_by_NID applies the row, its limits and the global mask") {
  MaskRestorer restore;
  ASN1_STRING_set_default_mask(B_ASN1_UTF8STRING);
  struct Case {
    int nid;
    const char* text;
    int type;  // or the reason when null is expected
    bool fails;
  } cases[] = {
      {14, "US", 19, false},
      {14, "USA", ASN1_R_STRING_TOO_LONG, true},
      {14, "U$", ASN1_R_ILLEGAL_CHARACTERS, true},
      {13, "Example", 12, false},  // the global mask leaves UTF8String only
      {48, "a@b", 22, false},      // the row is not masked
      {1000, "anything, however long", 12, false},
      {13, "", ASN1_R_STRING_TOO_SHORT, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.nid);
    CAPTURE(c.text);
    ASN1_STRING* s = ASN1_STRING_set_by_NID(nullptr, reinterpret_cast<const unsigned char*>(c.text),
                                            -1, MBSTRING_ASC, c.nid);
    if (c.fails) {
      EXPECT(s == nullptr);
      EXPECT(ERR_GET_REASON(ERR_peek_last_error()) == c.type);
      ERR_clear_error();
      continue;
    }
    REQUIRE(s != nullptr);
    EXPECT(s->type == c.type);
    EXPECT(std::string(reinterpret_cast<char*>(s->data), s->length) == c.text);
    ASN1_STRING_free(s);
  }
  // Under the "default" mask the directory types come back.
  REQUIRE(ASN1_STRING_set_default_mask_asc("default"));
  ASN1_STRING* s = ASN1_STRING_set_by_NID(nullptr, reinterpret_cast<const unsigned char*>("a*b"),
                                          -1, MBSTRING_ASC, 13);
  REQUIRE(s != nullptr);
  EXPECT(s->type == V_ASN1_T61STRING);
  ASN1_STRING_free(s);
}

TEST_CASE("run-time rows add, change and override built-in ones until cleanup") {
  REQUIRE(ASN1_STRING_TABLE_add(1000, 2, 4, B_ASN1_IA5STRING, STABLE_NO_MASK) == 1);
  const ASN1_STRING_TABLE* row = ASN1_STRING_TABLE_get(1000);
  REQUIRE(row != nullptr);
  EXPECT(row->min_chars == 2);
  EXPECT(row->max_chars == 4);
  EXPECT(row->flags == (STABLE_NO_MASK | STABLE_FLAGS_MALLOC));
  ASN1_STRING* s = ASN1_STRING_set_by_NID(nullptr, reinterpret_cast<const unsigned char*>("a*b"),
                                          -1, MBSTRING_ASC, 1000);
  REQUIRE(s != nullptr);
  EXPECT(s->type == V_ASN1_IA5STRING);
  ASN1_STRING_free(s);
  // -1 keeps a limit; the made-at-run-time flag stays.
  REQUIRE(ASN1_STRING_TABLE_add(1000, -1, 10, B_ASN1_UTF8STRING, 0) == 1);
  EXPECT(ASN1_STRING_TABLE_get(1000) == row);
  EXPECT(row->min_chars == 2);
  EXPECT(row->max_chars == 10);
  EXPECT(row->flags == STABLE_FLAGS_MALLOC);
  // A built-in NID gets a run-time row starting from the built-in one.
  const ASN1_STRING_TABLE* builtin = ASN1_STRING_TABLE_get(14);
  REQUIRE(ASN1_STRING_TABLE_add(14, -1, 3, B_ASN1_PRINTABLESTRING, STABLE_NO_MASK) == 1);
  const ASN1_STRING_TABLE* changed = ASN1_STRING_TABLE_get(14);
  EXPECT(changed != builtin);
  EXPECT(changed->min_chars == 2);
  EXPECT(changed->max_chars == 3);
  EXPECT(builtin->max_chars == 2);
  ASN1_STRING_TABLE_cleanup();
  EXPECT(ASN1_STRING_TABLE_get(1000) == nullptr);
  EXPECT(ASN1_STRING_TABLE_get(14) == builtin);
  ASN1_STRING_TABLE_cleanup();
}

TEST_CASE("the mask keywords set their masks and refuse anything else") {
  MaskRestorer restore;
  struct Case {
    const char* text;
    int result;
    unsigned long mask;
  } cases[] = {
      {"MASK:0x2000", 1, 0x2000},
      {"MASK:10", 1, 10},
      {"MASK:010", 1, 8},
      {"MASK:0", 1, 0},
      {"nombstr", 1, 0xFFFFFFFFFFFFD7FFUL},
      {"pkix", 1, 0xFFFFFFFFFFFFFFFBUL},
      {"utf8only", 1, 0x2000},
      {"default", 1, 0xFFFFFFFFUL},
      {"MASK:12z", 0, 0},
      {"MASK:", 0, 0},
      {"MASK: 12", 0, 0},
      {"MASK:-1", 0, 0},
      {"MASK:0x", 0, 0},
      {"MASK:09", 0, 0},
      {"MASK:0x10000000000000000", 0, 0},
      {"utf8", 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    ASN1_STRING_set_default_mask(0x1234);
    EXPECT(ASN1_STRING_set_default_mask_asc(c.text) == c.result);
    EXPECT(ASN1_STRING_get_default_mask() == (c.result ? c.mask : 0x1234));
  }
}

}  // namespace
