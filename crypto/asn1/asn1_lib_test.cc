#include "crypto/asn1/asn1_lib.h"

#include <string.h>

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

TEST_CASE("ASN1_get_object reads headers within the bound and tells unreadable from too long") {
  struct Case {
    const char* hex;
    long bound;
    int result;
    long length;
    int tag;
    int tag_class;
    int consumed;  // bytes the input pointer moves
    const char* errors;
  } cases[] = {
      {"3080", 2, 0x21, 0, 16, 0, 2, ""},
      {"0403010203", 5, 0x00, 3, 4, 0, 2, ""},
      {"a203010203", 5, 0x20, 3, 2, 0x80, 2, ""},
      {"4400", 2, 0x00, 0, 4, 0x40, 2, ""},
      {"0480", 2, 0x80, 0, 0, 0, 0, "12:121"},  // primitive and indefinite
      {"048100", 3, 0x80, 0, 0, 0, 0, "12:121"},  // no byte after the length octets
      {"04810000", 4, 0x00, 0, 4, 0, 3, ""},
      {"0481050102", 5, 0x80, 5, 4, 0, 3, "12:175"},
      {"0405010203", 4, 0x80, 5, 4, 0, 2, "12:175"},
      {"0489010101010101010101", 11, 0x80, 0, 0, 0, 0, "12:121"},
      {"04887fffffffffffffff00", 11, 0x80, 0x7fffffffffffffff, 4, 0, 10, "12:175"},
      {"048880000000000000000000", 12, 0x80, 0, 0, 0, 0, "12:121"},  // past LONG_MAX
      {"1f818080010000", 6, 0x00, 0, 2097153, 0, 6, ""},
      {"1f8880808001000000", 9, 0x80, 0, 0, 0, 0, "12:121"},  // tag past 0xFFFFFF
      {"1f0300", 3, 0x00, 0, 3, 0, 3, ""},      // high form for a low tag is taken
      {"1f80800500", 5, 0x00, 0, 5, 0, 5, ""},  // leading 0x80 groups too
      {"1f", 1, 0x80, 0, 0, 0, 0, "12:121"},
      {"04", 1, 0x80, 0, 0, 0, 0, "12:121"},
      {"0400", 0, 0x80, 0, 0, 0, 0, "12:121"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const std::string der = Unhex(c.hex);
    const unsigned char* start = reinterpret_cast<const unsigned char*>(der.data());
    const unsigned char* p = start;
    long length = 0;
    int tag = 0, tag_class = 0;
    EXPECT(ASN1_get_object(&p, &length, &tag, &tag_class, c.bound) == c.result);
    EXPECT(p - start == c.consumed);
    EXPECT(JoinedErrorCodes() == c.errors);
    if (c.consumed != 0) {
      EXPECT(length == c.length);
      EXPECT(tag == c.tag);
      EXPECT(tag_class == c.tag_class);
    }
  }
}

TEST_CASE("ASN1_put_object writes what ASN1_object_size counts") {
  struct Case {
    int constructed, length, tag, tag_class;
    const char* hex;
  } cases[] = {
      {0, 3, 4, 0, "0403"},
      {1, 10, 16, 0, "300a"},
      {2, 10, 4, 0, "2480"},
      {0, 0, 31, 0, "1f1f00"},
      {0, 0, 128, 0, "1f810000"},
      {0, 128, 4, 0, "048180"},
      {0, 256, 4, 0, "04820100"},
      {1, 0x1000000, 5, 0xff, "e58401000000"},  // only 0xc0 of the class is used
      {0, 127, 0x7fffffff, 0x80, "9f87ffffff7f7f"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    unsigned char out[16];
    unsigned char* p = out;
    ASN1_put_object(&p, c.constructed, c.length, c.tag, c.tag_class);
    EXPECT(Hex(out, p - out) == c.hex);
    const int eoc = c.constructed == 2 ? 2 : 0;
    EXPECT(ASN1_object_size(c.constructed, c.length, c.tag) == (p - out) + c.length + eoc);
    // What was written reads back (the bound covers the content).
    const unsigned char* q = out;
    long length;
    int tag, tag_class;
    const int bits = ASN1_get_object(&q, &length, &tag, &tag_class, (p - out) + c.length + 1);
    EXPECT(bits == (c.constructed ? 0x20 : 0) + (c.constructed == 2 ? 1 : 0));
    EXPECT(q == p);
    EXPECT(tag == c.tag);
    EXPECT(tag_class == (c.tag_class & 0xc0));
    EXPECT(length == (c.constructed == 2 ? 0 : c.length));
  }
  EXPECT(ASN1_object_size(2, 10, 4) == 14);
  EXPECT(ASN1_object_size(0, 200, 4) == 203);
  EXPECT(ASN1_object_size(0, -1, 4) == -1);
  EXPECT(ASN1_object_size(0, 0x7ffffffa, 4) == -1);
  unsigned char eoc[2] = {1, 1};
  unsigned char* p = eoc;
  EXPECT(ASN1_put_eoc(&p) == 2);
  EXPECT(p == eoc + 2);
  EXPECT(Hex(eoc, 2) == "0000");
}

TEST_CASE("ASN1_STRING_set copies with a NUL after, sizes without data and grows in place") {
  ASN1_STRING* s = ASN1_STRING_new();
  REQUIRE(s != nullptr);
  EXPECT(s->type == V_ASN1_OCTET_STRING);
  EXPECT(s->length == 0);
  EXPECT(s->data == nullptr);
  EXPECT(s->flags == 0);
  EXPECT(ASN1_STRING_set(s, "abc", -1) == 1);
  EXPECT(s->length == 3);
  EXPECT(memcmp(s->data, "abc", 4) == 0);
  EXPECT(ASN1_STRING_set(s, nullptr, -1) == 0);
  EXPECT(s->length == 3);
  EXPECT(memcmp(s->data, "abc", 4) == 0);
  // A smaller count reuses the buffer; a null data keeps its bytes.
  unsigned char* buffer = s->data;
  EXPECT(ASN1_STRING_set(s, "x", 1) == 1);
  EXPECT(s->data == buffer);
  EXPECT(ASN1_STRING_set(s, nullptr, 2) == 1);
  EXPECT(s->length == 2);
  EXPECT(memcmp(s->data, "x", 2) == 0);
  EXPECT(ASN1_STRING_set(s, "0123456789", 10) == 1);
  EXPECT(std::string(reinterpret_cast<char*>(ASN1_STRING_data(s))) == "0123456789");
  EXPECT(ASN1_STRING_length(s) == 10);
  ASN1_STRING_length_set(s, 4);
  EXPECT(ASN1_STRING_length(s) == 4);
  EXPECT(ASN1_STRING_type(s) == 4);
  ASN1_STRING_free(s);
  ASN1_STRING_free(nullptr);
}

TEST_CASE("ASN1_STRING_cmp orders by length, then content, then type") {
  struct Case {
    const char* a;
    int a_type;
    const char* b;
    int b_type;
    int sign;  // of the result, or the exact value when exact
    bool exact;
  } cases[] = {
      {"ab", 4, "ab", 12, -8, true},
      {"abc", 4, "ab", 4, 1, true},
      {"ab", 4, "abcd", 4, -2, true},
      {"ab", 4, "ac", 4, -1, false},
      {"ad", 12, "ac", 4, 1, false},
      {"", 4, "", 4, 0, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.b);
    ASN1_STRING* a = ASN1_STRING_type_new(c.a_type);
    ASN1_STRING* b = ASN1_STRING_type_new(c.b_type);
    REQUIRE(a != nullptr);
    REQUIRE(b != nullptr);
    if (*c.a) REQUIRE(ASN1_STRING_set(a, c.a, -1));
    if (*c.b) REQUIRE(ASN1_STRING_set(b, c.b, -1));
    const int r = ASN1_STRING_cmp(a, b);
    if (c.exact) {
      EXPECT(r == c.sign);
    } else {
      EXPECT((r > 0) - (r < 0) == c.sign);
    }
    ASN1_STRING_free(a);
    ASN1_STRING_free(b);
  }
}

TEST_CASE("ASN1_STRING_dup and copy carry type, content and flags") {
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  REQUIRE(s != nullptr);
  REQUIRE(ASN1_STRING_set(s, "\x01\x00\x02", 3));
  s->flags = ASN1_STRING_FLAG_BITS_LEFT | 3;
  ASN1_STRING* d = ASN1_STRING_dup(s);
  REQUIRE(d != nullptr);
  EXPECT(d->data != s->data);
  EXPECT(ASN1_STRING_cmp(s, d) == 0);
  EXPECT(d->flags == (ASN1_STRING_FLAG_BITS_LEFT | 3));
  EXPECT(ASN1_STRING_dup(nullptr) == nullptr);
  EXPECT(ASN1_STRING_copy(d, nullptr) == 0);
  ASN1_STRING* empty = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
  REQUIRE(empty != nullptr);
  EXPECT(ASN1_STRING_copy(d, empty) == 1);
  EXPECT(d->type == V_ASN1_UTF8STRING);
  EXPECT(d->length == 0);
  EXPECT(d->flags == 0);
  ASN1_STRING_free(empty);
  ASN1_STRING_free(d);
  ASN1_OCTET_STRING* o = ASN1_OCTET_STRING_dup(s);
  REQUIRE(o != nullptr);
  EXPECT(ASN1_OCTET_STRING_cmp(o, s) == 0);
  EXPECT(ASN1_OCTET_STRING_set(o, reinterpret_cast<const unsigned char*>("xy"), 2) == 1);
  EXPECT(ASN1_OCTET_STRING_cmp(o, s) == -1);
  ASN1_STRING_free(o);
  // set0 takes the buffer as it is.
  auto* buffer = static_cast<unsigned char*>(malloc(2));
  REQUIRE(buffer != nullptr);
  ASN1_STRING_set0(s, buffer, 2);
  EXPECT(s->data == buffer);
  EXPECT(s->length == 2);
  ASN1_STRING_free(s);
  // A string whose data is not its own leaves it to the owner.
  static unsigned char borrowed[] = {1, 2};
  ASN1_STRING* ndef = ASN1_STRING_new();
  REQUIRE(ndef != nullptr);
  ndef->data = borrowed;
  ndef->length = 2;
  ndef->flags = ASN1_STRING_FLAG_NDEF;
  ASN1_STRING_free(ndef);
}

TEST_CASE("the end-of-contents check steps over 00 00 or accepts an empty count") {
  const unsigned char bytes[] = {0, 0, 0, 1};
  struct Case {
    size_t at;
    long count;
    int result;
    size_t moved;
  } cases[] = {{0, 0, 1, 0}, {0, -3, 1, 0}, {0, 2, 1, 2}, {0, 1, 0, 0}, {2, 2, 0, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.at);
    CAPTURE(c.count);
    const unsigned char* p = bytes + c.at;
    EXPECT(ASN1_const_check_infinite_end(&p, c.count) == c.result);
    EXPECT(p == bytes + c.at + c.moved);
  }
}

TEST_CASE("the legacy context reads a SEQUENCE header and checks how the element ended") {
  struct Case {
    const char* hex;
    bool read;
    int error_after_read;  // of asn1_GetSequence, or of asn1_Finish once read
    bool finish_at_end;    // cursor moved to the end before finishing
  } cases[] = {
      {"3000", true, 0, false},
      {"3003020100", true, ASN1_R_ASN1_LENGTH_MISMATCH, false},  // content unread
      {"3003020100", true, 0, true},
      {"30800000", true, 0, false},  // indefinite: the end-of-contents follow
      {"3080020100", true, ASN1_R_MISSING_ASN1_EOS, false},
      {"3100", false, ASN1_R_EXPECTING_AN_ASN1_SEQUENCE, false},
      {"30", false, ASN1_R_BAD_GET_ASN1_OBJECT_CALL, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const std::string der = Unhex(c.hex);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(der.data());
    ASN1_LEGACY_CTX ctx = {};
    ctx.cursor = in;
    ctx.base = &in;
    ctx.end = in + der.size();
    long length = static_cast<long>(der.size());
    const int read = asn1_GetSequence(&ctx, &length);
    ERR_clear_error();
    EXPECT(read == (c.read ? 1 : 0));
    if (!c.read) {
      EXPECT(ctx.error == c.error_after_read);
      continue;
    }
    EXPECT(ctx.tag == 16);
    EXPECT(length == static_cast<long>(der.size()) - 2);
    if (c.finish_at_end) {
      ctx.cursor = ctx.end;
      ctx.remaining = 0;
    }
    EXPECT(asn1_Finish(&ctx) == (c.error_after_read == 0 ? 1 : 0));
    if (c.error_after_read != 0) EXPECT(ctx.error == c.error_after_read);
  }
}

}  // namespace
