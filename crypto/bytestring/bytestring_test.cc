#include "crypto/bytestring/bytestring.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto/test_util.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

std::string Rest(const CBS& cbs) { return Hex(CBS_data(&cbs), CBS_len(&cbs)); }

// Finishes a resizable CBB and returns its bytes in hex.
std::string FinishHex(CBB* cbb) {
  uint8_t* out;
  size_t len;
  REQUIRE(CBB_finish(cbb, &out, &len));
  std::string hex = Hex(out, len);
  free(out);
  return hex;
}

TEST_CASE("CBS reads big-endian integers and fails without consuming when short") {
  const std::string in = Unhex("0102030405060708090a");
  CBS cbs;
  CBS_init(&cbs, Bytes(in), in.size());
  uint8_t u8;
  uint16_t u16;
  uint32_t u24, u32;
  REQUIRE(CBS_get_u8(&cbs, &u8));
  REQUIRE(CBS_get_u16(&cbs, &u16));
  REQUIRE(CBS_get_u24(&cbs, &u24));
  REQUIRE(CBS_get_u32(&cbs, &u32));
  EXPECT_EQ(u8, 1);
  EXPECT_EQ(u16, 0x0203);
  EXPECT_EQ(u24, 0x040506u);
  EXPECT_EQ(u32, 0x0708090au);
  EXPECT_EQ(CBS_len(&cbs), 0u);

  CBS_init(&cbs, Bytes(in), 3);
  EXPECT_FALSE(CBS_get_u32(&cbs, &u32));
  EXPECT_FALSE(CBS_skip(&cbs, 4));
  uint8_t copy[4];
  EXPECT_FALSE(CBS_copy_bytes(&cbs, copy, 4));
  EXPECT_EQ(CBS_len(&cbs), 3u);
  REQUIRE(CBS_copy_bytes(&cbs, copy, 2));
  EXPECT_EQ(Hex(copy, 2), "0102");
  EXPECT_EQ(Rest(cbs), "03");
}

TEST_CASE("CBS length-prefixed reads; a short body leaves the prefix consumed") {
  struct Case {
    const char* in;
    int prefix_bytes;
    bool ok;
    const char* body;
    const char* rest;
  };
  const Case cases[] = {
      {"0261626364", 1, true, "6162", "6364"},
      {"000261626364", 2, true, "6162", "6364"},
      {"00000161", 3, true, "61", ""},
      {"000501", 2, false, "", "01"},
      {"05", 1, false, "", ""},
      {"00", 2, false, "", "00"},  // the prefix itself is short
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    const std::string in = Unhex(c.in);
    CBS cbs, body;
    CBS_init(&cbs, Bytes(in), in.size());
    int ok = c.prefix_bytes == 1   ? CBS_get_u8_length_prefixed(&cbs, &body)
             : c.prefix_bytes == 2 ? CBS_get_u16_length_prefixed(&cbs, &body)
                                   : CBS_get_u24_length_prefixed(&cbs, &body);
    EXPECT_EQ(ok, c.ok);
    if (ok) EXPECT_EQ(Rest(body), c.body);
    EXPECT_EQ(Rest(cbs), c.rest);
  }
}

TEST_CASE("CBS copies: stow, strdup, zero bytes and constant-time equality") {
  const std::string in("ab\0cd", 5);
  CBS cbs;
  CBS_init(&cbs, Bytes(in), in.size());
  uint8_t* stowed = static_cast<uint8_t*>(malloc(3));  // freed by the stow
  size_t stowed_len = 99;
  REQUIRE(CBS_stow(&cbs, &stowed, &stowed_len));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stowed), stowed_len), in);
  char* str = nullptr;
  REQUIRE(CBS_strdup(&cbs, &str));
  EXPECT_EQ(std::string(str), "ab");
  EXPECT(CBS_contains_zero_byte(&cbs));
  EXPECT(CBS_mem_equal(&cbs, Bytes(in), 5));
  EXPECT_FALSE(CBS_mem_equal(&cbs, Bytes(in), 4));
  EXPECT_FALSE(CBS_mem_equal(&cbs, Bytes(std::string("ab\0ce", 5)), 5));
  EXPECT_EQ(CBS_len(&cbs), 5u);  // nothing consumed

  CBS empty;
  CBS_init(&empty, nullptr, 0);
  REQUIRE(CBS_stow(&empty, &stowed, &stowed_len));
  EXPECT_EQ(stowed, nullptr);
  EXPECT_EQ(stowed_len, 0u);
  EXPECT_FALSE(CBS_contains_zero_byte(&empty));
  free(str);
}

TEST_CASE(
    "DER element headers: short and minimal long forms only; BER adds constructed indefinite") {
  struct Case {
    std::string in;
    bool der_ok;
    bool ber_ok;
    size_t header_len;
    size_t element_len;
  };
  const std::string c128(128, 'c');
  const std::string c256(256, 'c');
  const Case cases[] = {
      {Unhex("3003020101"), true, true, 2, 5},
      {Unhex("0400"), true, true, 2, 2},
      {Unhex("3081") + Unhex("80") + c128, true, true, 3, 131},
      {Unhex("30820100") + c256, true, true, 4, 260},
      {Unhex("308105") + "12345", false, false, 0, 0},  // long form below 128
      {Unhex("30820080") + c128, false, false, 0, 0},   // leading zero length byte
      {Unhex("3080"), false, true, 2, 2},               // indefinite, constructed
      {Unhex("0480"), false, false, 0, 0},              // indefinite, primitive
      {Unhex("1f0100"), false, false, 0, 0},            // high tag number
      {Unhex("bf810100"), false, false, 0, 0},          // high tag number, constructed
      {Unhex("30850000000080"), false, false, 0, 0},    // five length bytes
      {Unhex("3005020101"), false, false, 0, 0},        // contents short
      {Unhex("30"), false, false, 0, 0},
      {Unhex("3082"), false, false, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(Hex(c.in.data(), c.in.size() > 8 ? 8 : c.in.size()));
    for (bool ber : {false, true}) {
      CAPTURE(ber);
      CBS cbs, element;
      CBS_init(&cbs, Bytes(c.in), c.in.size());
      unsigned tag = 0;
      size_t header_len = 0;
      const int ok = ber ? CBS_get_any_ber_asn1_element(&cbs, &element, &tag, &header_len)
                         : CBS_get_any_asn1_element(&cbs, &element, &tag, &header_len);
      EXPECT_EQ(ok, ber ? c.ber_ok : c.der_ok);
      if (ok) {
        EXPECT_EQ(tag, static_cast<uint8_t>(c.in[0]));
        EXPECT_EQ(header_len, c.header_len);
        EXPECT_EQ(CBS_len(&element), c.element_len);
        EXPECT_EQ(CBS_len(&cbs), c.in.size() - c.element_len);
      } else {
        EXPECT_EQ(CBS_len(&cbs), c.in.size());
      }
    }
  }
  CBS cbs;
  const std::string in = Unhex("3003020101");
  CBS_init(&cbs, Bytes(in), in.size());
  EXPECT(CBS_get_any_asn1_element(&cbs, nullptr, nullptr, nullptr));
  EXPECT_EQ(CBS_len(&cbs), 0u);
}

TEST_CASE("CBS_get_asn1 compares the tag after consuming the element") {
  const std::string in = Unhex("0201053003020107");
  CBS cbs, contents;
  CBS_init(&cbs, Bytes(in), in.size());
  EXPECT_FALSE(CBS_peek_asn1_tag(&cbs, CBS_ASN1_SEQUENCE));
  EXPECT(CBS_peek_asn1_tag(&cbs, CBS_ASN1_INTEGER));
  EXPECT_FALSE(CBS_get_asn1(&cbs, &contents, CBS_ASN1_SEQUENCE));
  EXPECT_EQ(Rest(cbs), "3003020107");
  REQUIRE(CBS_get_asn1_element(&cbs, &contents, CBS_ASN1_SEQUENCE));
  EXPECT_EQ(Rest(contents), "3003020107");
  CBS_init(&cbs, Bytes(in), in.size());
  REQUIRE(CBS_get_asn1(&cbs, nullptr, CBS_ASN1_INTEGER));
  REQUIRE(CBS_get_asn1(&cbs, &contents, CBS_ASN1_SEQUENCE));
  EXPECT_EQ(Rest(contents), "020107");
  EXPECT_FALSE(CBS_peek_asn1_tag(&cbs, 0));
}

TEST_CASE("CBS_get_asn1_uint64 takes non-negative minimal INTEGERs below 2^64") {
  struct Case {
    const char* der;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {
      {"020100", true, 0},
      {"02017f", true, 127},
      {"02020080", true, 128},
      {"02020100", true, 256},
      {"0208"
       "7fffffffffffffff",
       true, 0x7fffffffffffffff},
      {"0209"
       "00ffffffffffffffff",
       true, UINT64_MAX},
      {"0200", false, 0},
      {"020180", false, 0},
      {"0202007f", false, 0},
      {"0209"
       "010000000000000000",
       false, 0},
      {"020a"
       "0000000000000000ff01",
       false, 0},
      {"0401"
       "00",
       false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    const std::string in = Unhex(c.der);
    CBS cbs;
    CBS_init(&cbs, Bytes(in), in.size());
    uint64_t v = 12345;
    EXPECT_EQ(CBS_get_asn1_uint64(&cbs, &v), c.ok);
    if (c.ok) EXPECT_EQ(v, c.value);
  }
}

TEST_CASE("CBB_add_asn1_uint64 writes minimal INTEGERs that read back") {
  struct Case {
    uint64_t value;
    const char* der;
  };
  const Case cases[] = {
      {0, "020100"},
      {127, "02017f"},
      {128, "02020080"},
      {256, "02020100"},
      {0x0102030405060708, "02080102030405060708"},
      {UINT64_MAX, "020900ffffffffffffffff"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    CBB cbb;
    REQUIRE(CBB_init(&cbb, 0));
    REQUIRE(CBB_add_asn1_uint64(&cbb, c.value));
    EXPECT_EQ(FinishHex(&cbb), c.der);
  }
  for (int shift = 0; shift < 64; shift++) {
    for (uint64_t value :
         {uint64_t{1} << shift, (uint64_t{1} << shift) - 1, (uint64_t{1} << shift) * 3}) {
      CAPTURE(value);
      uint8_t buf[16];
      CBB cbb;
      REQUIRE(CBB_init_fixed(&cbb, buf, sizeof(buf)));
      REQUIRE(CBB_add_asn1_uint64(&cbb, value));
      uint8_t* out;
      size_t len;
      REQUIRE(CBB_finish(&cbb, &out, &len));
      CBS cbs;
      CBS_init(&cbs, out, len);
      uint64_t back;
      REQUIRE(CBS_get_asn1_uint64(&cbs, &back));
      EXPECT_EQ(back, value);
    }
  }
}

TEST_CASE("optional elements: absent gives the default, present must be exact") {
  struct Case {
    const char* in;
    bool ok;
    int present;      // for the octet string
    const char* str;  // its contents
    uint64_t number;  // for the integer, default 42
    int boolean;      // for the boolean, default -1
  };
  // [0] octet string, [1] integer, [2] boolean, each explicit.
  const Case cases[] = {
      {"", true, 0, "", 42, -1},
      {"a0030401aa", true, 1, "aa", 42, -1},
      {"a10302010a", true, 0, "", 10, -1},
      {"a2030101ff", true, 0, "", 42, 1},
      {"a203010100", true, 0, "", 42, 0},
      {"a203010101", false, 0, "", 0, 0},        // not a DER boolean
      {"a20401020000", false, 0, "", 0, 0},      // two-byte boolean
      {"a0060401aa0401bb", false, 0, "", 0, 0},  // trailing element
      {"a1030201", false, 0, "", 0, 0},          // truncated
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    const std::string in = Unhex(c.in);
    CBS cbs, str;
    CBS_init(&cbs, Bytes(in), in.size());
    int present = -1;
    uint64_t number = 0;
    int boolean = 7;
    const bool ok = CBS_get_optional_asn1_octet_string(
                        &cbs, &str, &present, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED) &&
                    CBS_get_optional_asn1_uint64(
                        &cbs, &number, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 1, 42) &&
                    CBS_get_optional_asn1_bool(
                        &cbs, &boolean, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 2, -1);
    EXPECT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(present, c.present);
    EXPECT_EQ(Rest(str), c.str);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(boolean, c.boolean);
    EXPECT_EQ(CBS_len(&cbs), 0u);
  }
  CBS cbs, out;
  const std::string in = Unhex("0400");
  CBS_init(&cbs, Bytes(in), in.size());
  EXPECT(CBS_get_optional_asn1(&cbs, &out, nullptr, CBS_ASN1_INTEGER));
  EXPECT_EQ(CBS_len(&cbs), 2u);
}

TEST_CASE("CBB writes integers and length-prefixed children") {
  CBB cbb, child, grandchild;
  REQUIRE(CBB_init(&cbb, 1));
  REQUIRE(CBB_add_u8(&cbb, 1));
  REQUIRE(CBB_add_u16(&cbb, 0x0203));
  REQUIRE(CBB_add_u24(&cbb, 0xff040506));  // the top byte is dropped
  REQUIRE(CBB_add_u16_length_prefixed(&cbb, &child));
  REQUIRE(CBB_add_u8(&child, 0xaa));
  REQUIRE(CBB_add_u24_length_prefixed(&child, &grandchild));
  REQUIRE(CBB_add_bytes(&grandchild, Bytes("xyz"), 3));
  EXPECT_EQ(Hex(CBB_data(&grandchild), CBB_len(&grandchild)), "78797a");
  REQUIRE(CBB_add_u8_length_prefixed(&cbb, &child));  // closes the first child
  uint8_t* space;
  REQUIRE(CBB_add_space(&child, &space, 2));
  space[0] = 0xbb;
  space[1] = 0xcc;
  EXPECT_EQ(FinishHex(&cbb),
            "010203040506"
            "0007"
            "aa"
            "000003"
            "78797a"
            "02bbcc");
}

TEST_CASE("writing to a parent closes its open child; the child fails afterwards") {
  CBB cbb, child;
  REQUIRE(CBB_init(&cbb, 0));
  REQUIRE(CBB_add_u8_length_prefixed(&cbb, &child));
  REQUIRE(CBB_add_u8(&child, 0x11));
  REQUIRE(CBB_add_u8(&cbb, 0x22));
  EXPECT_EQ(child.base, nullptr);
  EXPECT_FALSE(CBB_add_u8(&child, 0x33));
  EXPECT_FALSE(CBB_flush(&child));
  EXPECT_FALSE(CBB_finish(&child, nullptr, nullptr));  // not top-level
  EXPECT_EQ(FinishHex(&cbb), "011122");
}

TEST_CASE("a u8-prefixed child holding 256 bytes fails at flush; 255 bytes pass") {
  for (size_t n : {255, 256}) {
    CAPTURE(n);
    CBB cbb, child;
    REQUIRE(CBB_init(&cbb, 0));
    REQUIRE(CBB_add_u8_length_prefixed(&cbb, &child));
    REQUIRE(CBB_add_bytes(&child, Bytes(std::string(n, 'x')), n));
    uint8_t* out;
    size_t len;
    const int ok = CBB_finish(&cbb, &out, &len);
    EXPECT_EQ(ok, n == 255);
    if (ok) {
      EXPECT_EQ(len, 256u);
      EXPECT_EQ(out[0], 0xff);
      free(out);
    } else {
      EXPECT_FALSE(CBB_flush(&cbb));
      CBB_cleanup(&cbb);
    }
  }
}

TEST_CASE("ASN.1 children take the shortest length form, widened at flush") {
  struct Case {
    size_t len;
    const char* header;
  };
  const Case cases[] = {
      {0, "3000"},       {127, "307f"},       {128, "308180"},       {255, "3081ff"},
      {256, "30820100"}, {65535, "3082ffff"}, {65536, "3083010000"}, {16777216, "308401000000"}};
  for (const Case& c : cases) {
    CAPTURE(c.len);
    const std::string contents(c.len, 'q');
    const std::string header = Unhex(c.header);
    // A fixed buffer of exactly the final size is enough: one length byte is
    // reserved and the contents move up at flush.
    std::vector<uint8_t> buf(header.size() + c.len);
    CBB cbb, child;
    REQUIRE(CBB_init_fixed(&cbb, buf.data(), buf.size()));
    REQUIRE(CBB_add_asn1(&cbb, &child, CBS_ASN1_SEQUENCE));
    REQUIRE(CBB_add_bytes(&child, Bytes(contents), c.len));
    uint8_t* out;
    size_t out_len;
    REQUIRE(CBB_finish(&cbb, &out, &out_len));
    EXPECT_EQ(out, buf.data());
    REQUIRE_EQ(out_len, buf.size());
    EXPECT_EQ(Hex(out, header.size()), c.header);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + header.size(), c.len), contents);
  }
  CBB cbb, child;
  REQUIRE(CBB_init(&cbb, 0));
  EXPECT_FALSE(CBB_add_asn1(&cbb, &child, 0x1f));
  EXPECT_FALSE(CBB_add_asn1(&cbb, &child, 0xbf));
  CBB_cleanup(&cbb);
}

TEST_CASE("nested ASN.1 children are flushed inside out") {
  CBB cbb, seq, inner, integer;
  REQUIRE(CBB_init(&cbb, 0));
  REQUIRE(CBB_add_asn1(&cbb, &seq, CBS_ASN1_SEQUENCE));
  REQUIRE(CBB_add_asn1(&seq, &inner, CBS_ASN1_SEQUENCE));
  REQUIRE(CBB_add_asn1(&inner, &integer, CBS_ASN1_OCTETSTRING));
  REQUIRE(CBB_add_bytes(&integer, Bytes(std::string(200, 'z')), 200));
  uint8_t* out;
  size_t len;
  REQUIRE(CBB_finish(&cbb, &out, &len));
  EXPECT_EQ(Hex(out, 9),
            "3081ce"
            "3081cb"
            "0481c8");
  EXPECT_EQ(len, 3u * 3 + 200);
  free(out);
}

TEST_CASE(
    "CBB_finish: a resizable CBB needs both outputs; a fixed one returns the caller's buffer") {
  CBB cbb;
  REQUIRE(CBB_init(&cbb, 4));
  REQUIRE(CBB_add_u8(&cbb, 7));
  uint8_t* out = nullptr;
  EXPECT_FALSE(CBB_finish(&cbb, &out, nullptr));
  EXPECT_NE(cbb.base, nullptr);  // still the caller's to clean up
  CBB_cleanup(&cbb);
  CBB_cleanup(&cbb);  // a second cleanup does nothing

  uint8_t buf[4];
  REQUIRE(CBB_init_fixed(&cbb, buf, sizeof(buf)));
  REQUIRE(CBB_add_u16(&cbb, 0x0102));
  EXPECT_FALSE(CBB_add_u24(&cbb, 0));  // does not fit
  REQUIRE(CBB_add_u16(&cbb, 0x0304));
  EXPECT_FALSE(CBB_add_u8(&cbb, 5));
  REQUIRE(CBB_finish(&cbb, nullptr, nullptr));
  EXPECT_EQ(Hex(buf, 4), "01020304");

  CBB zero;
  CBB_zero(&zero);
  CBB_cleanup(&zero);
  EXPECT_FALSE(CBB_add_u8(&zero, 1));
}

TEST_CASE("CBB_reserve and CBB_did_write count what was written in place") {
  CBB cbb;
  REQUIRE(CBB_init(&cbb, 0));
  uint8_t* p;
  REQUIRE(CBB_reserve(&cbb, &p, 10));
  memcpy(p, "abc", 3);
  REQUIRE(CBB_did_write(&cbb, 3));
  EXPECT_EQ(CBB_len(&cbb), 3u);
  EXPECT_FALSE(CBB_did_write(&cbb, 1u << 20));  // beyond the capacity
  CBB child;
  REQUIRE(CBB_add_u8_length_prefixed(&cbb, &child));
  EXPECT_FALSE(CBB_did_write(&cbb, 0));  // a child is open
  CBB_discard_child(&cbb);
  EXPECT_EQ(child.base, nullptr);
  EXPECT_FALSE(CBB_add_u8(&child, 1));
  REQUIRE(CBB_did_write(&cbb, 0));
  EXPECT_EQ(FinishHex(&cbb), "616263");
}

TEST_CASE("CBB_discard_child drops the child's prefix and contents") {
  CBB cbb, child;
  REQUIRE(CBB_init(&cbb, 0));
  REQUIRE(CBB_add_u8(&cbb, 1));
  REQUIRE(CBB_add_u16_length_prefixed(&cbb, &child));
  REQUIRE(CBB_add_bytes(&child, Bytes("abcdef"), 6));
  CBB_discard_child(&cbb);
  CBB_discard_child(&cbb);  // nothing open: no effect
  REQUIRE(CBB_add_u8(&cbb, 2));
  EXPECT_EQ(FinishHex(&cbb), "0102");
}

void CleanUpAChild() {
  CBB cbb, child;
  CBB_init(&cbb, 0);
  CBB_add_u8_length_prefixed(&cbb, &child);
  CBB_cleanup(&child);
}

void LengthWithAnOpenChild() {
  CBB cbb, child;
  CBB_init(&cbb, 0);
  CBB_add_u8_length_prefixed(&cbb, &child);
  CBB_len(&cbb);
}

TEST_CASE("programming errors on a CBB end the process through the assertion") {
  EXPECT_DEATH(CleanUpAChild(), "in void CBB_cleanup(CBB*): cbb->is_top_level");
  EXPECT_DEATH(LengthWithAnOpenChild(), "in size_t CBB_len(const CBB*): cbb->child == nullptr");
}

TEST_CASE("BER to DER removes indefinite lengths and joins string fragments") {
  struct Case {
    const char* ber;
    bool ok;
    const char* der;  // null: no conversion needed
  };
  const Case cases[] = {
      {"3003020101", true, nullptr},
      {"", true, nullptr},
      {"2480040161040162"
       "0000",
       true, "04026162"},
      {"3080020101"
       "0000",
       true, "3003020101"},
      {"30803080020101"
       "0000"
       "0000",
       true, "30053003020101"},
      // An implicitly tagged string: [0] constructed holding OCTET STRINGs.
      {"a080040161040162"
       "0000",
       true, "80026162"},
      // [0] constructed holding a SEQUENCE stays constructed.
      {"a0803003020101"
       "0000",
       true, "a0053003020101"},
      // A definite-length constructed string is copied, fragments and all.
      {"3080"
       "2406040161040162"
       "0000",
       true,
       "3008"
       "2406040161040162"},
      // Nested indefinite strings join into one.
      {"2480"
       "2480040161"
       "0000"
       "040162"
       "0000",
       true, "04026162"},
      {"3080020101", false, nullptr},  // no end-of-contents
      {"30800201010000"
       "0000",
       false, nullptr},  // stray end-of-contents
      {"0000"
       "3080"
       "0000",
       false, nullptr},
      {"3080"
       "0480",
       false, nullptr},
      {"30800201", false, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.ber);
    const std::string in = Unhex(c.ber);
    CBS cbs;
    CBS_init(&cbs, Bytes(in), in.size());
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t len = 99;
    EXPECT_EQ(CBS_asn1_ber_to_der(&cbs, &out, &len), c.ok);
    if (!c.ok) continue;
    if (c.der == nullptr) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(len, 0u);
    } else {
      EXPECT_EQ(Hex(out, len), c.der);
      free(out);
    }
  }
}

// levels nested elements: SEQUENCEs each holding the next, the innermost
// an indefinite-length SEQUENCE.
std::string Nested(int levels) {
  CBB cbb;
  REQUIRE(CBB_init(&cbb, 0));
  std::vector<CBB> children(levels);
  CBB* parent = &cbb;
  for (int i = 0; i < levels - 1; i++) {
    REQUIRE(CBB_add_asn1(parent, &children[i], CBS_ASN1_SEQUENCE));
    parent = &children[i];
  }
  REQUIRE(CBB_add_bytes(parent, Bytes(Unhex("30800000")), 4));
  uint8_t* out;
  size_t len;
  REQUIRE(CBB_finish(&cbb, &out, &len));
  std::string s(reinterpret_cast<char*>(out), len);
  free(out);
  return s;
}

// levels indefinite-length SEQUENCEs, each holding the next.
std::string NestedIndefinite(int levels) {
  std::string s;
  for (int i = 0; i < levels; i++) s += Unhex("3080");
  for (int i = 0; i < levels; i++) s += Unhex("0000");
  return s;
}

TEST_CASE("BER to DER refuses nesting beyond 2048 levels") {
  struct Case {
    std::string ber;
    int levels;
    bool ok;
  };
  const Case cases[] = {
      {Nested(2048), 2048, true},
      {Nested(2049), 2049, false},
      {NestedIndefinite(2048), 2048, true},
      {NestedIndefinite(2049), 2049, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.levels);
    CBS cbs;
    CBS_init(&cbs, Bytes(c.ber), c.ber.size());
    uint8_t* out = nullptr;
    size_t len;
    EXPECT_EQ(CBS_asn1_ber_to_der(&cbs, &out, &len), c.ok);
    free(out);
  }
}

}  // namespace
