#include "crypto/asn1/a_bio.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "crypto/asn1/a_dup.h"
#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/test_items.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;
using namespace asn1_test;  // NOLINT: the items under test

std::string Reason(int reason) { return "12:" + std::to_string(reason); }

// A BIO over a script of bytes that hands out at most `chunk` bytes per
// read and accepts at most `chunk` per write, then reads `end_result`.
struct Trickle {
  std::string input;
  size_t pos = 0;
  int chunk = 3;
  int end_result = 0;
  std::string written;
  int reads = 0;
  int largest_read = 0;
};

int TrickleRead(BIO* bio, char* buf, int len) {
  auto* t = static_cast<Trickle*>(bio->ptr);
  t->reads++;
  t->largest_read = std::max(t->largest_read, len);
  if (t->pos == t->input.size()) return t->end_result;
  const size_t n = std::min({static_cast<size_t>(len), static_cast<size_t>(t->chunk),
                             t->input.size() - t->pos});
  t->input.copy(buf, n, t->pos);
  t->pos += n;
  return static_cast<int>(n);
}

int TrickleWrite(BIO* bio, const char* data, int len) {
  auto* t = static_cast<Trickle*>(bio->ptr);
  if (t->chunk == 0) return 0;
  const int n = std::min(len, t->chunk);
  t->written.append(data, static_cast<size_t>(n));
  return n;
}

int TrickleCreate(BIO* bio) {
  bio->init = 1;
  return 1;
}

const BIO_METHOD kTrickle = {0x7f, "trickle", TrickleWrite, TrickleRead, nullptr,
                             nullptr, nullptr, TrickleCreate, nullptr, nullptr};

BIO* NewTrickle(Trickle* t) {
  BIO* bio = BIO_new(&kTrickle);
  REQUIRE(bio != nullptr);
  bio->ptr = t;
  return bio;
}

// The element read from a memory BIO over hex, as hex, or the error codes.
std::string ReadElement(const std::string& hex, size_t* left = nullptr) {
  const std::string bytes = Unhex(hex);
  BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  REQUIRE(bio != nullptr);
  BUF_MEM* buf = nullptr;
  const int len = asn1_d2i_read_bio(bio, &buf);
  std::string out;
  if (len < 0) {
    EXPECT(buf == nullptr);
    out = JoinedErrorCodes();
  } else {
    out = Hex(buf->data, static_cast<size_t>(len));
    BUF_MEM_free(buf);
  }
  if (left != nullptr) {
    const uint8_t* rest;
    BIO_mem_contents(bio, &rest, left);
  }
  BIO_free(bio);
  return out;
}

TEST_CASE("one element is read from a stream, nested indefinite lengths included") {
  struct Case {
    const char* input;
    const char* element;
    size_t left;  // bytes the BIO still holds afterwards
  } cases[] = {
      {"3003020105" "aabbccdd", "3003020105", 1},
      {"30800401410000", "30800401410000", 0},
      {"30803080000000" "00", "3080308000000000", 0},
      {"0400", "0400", 0},
      // A long-form length is read with the look-ahead's bytes behind it.
      {"0a8100" "01000000000000", "0a8100", 2},
      {"3080" "0400" "0000" "ff", "308004000000", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.input);
    size_t left = 99;
    EXPECT(ReadElement(c.input, &left) == c.element);
    EXPECT(left == c.left);
  }
  // Content far past the look-ahead is read in one piece.
  const std::string long_content = "04820100" + std::string(512, 'a');
  EXPECT(ReadElement(long_content + "ff") == long_content);
}

TEST_CASE("stream reading refuses short, endless and oversized input") {
  struct Case {
    const char* input;
    const char* errors;
  } cases[] = {
      {"", "12:121"},
      {"0485010000000000112233", "12:175"},
      {"048203e8" "00112233445566778899", "12:160"},
      {"3080" "0401", "12:160"},
      {"308004014100", "12:121"},
      {"1f", "12:121"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.input);
    EXPECT(ReadElement(c.input) == c.errors);
  }
}

TEST_CASE("a stream whose first read fails has not enough data") {
  Trickle t;
  t.end_result = -1;
  BIO* bio = NewTrickle(&t);
  BUF_MEM* buf = nullptr;
  EXPECT(asn1_d2i_read_bio(bio, &buf) == -1);
  EXPECT(JoinedErrorCodes() == Reason(ASN1_R_NOT_ENOUGH_DATA));
  BIO_free(bio);
}

TEST_CASE("stream reading takes one look-ahead per header and exact content reads") {
  Trickle t;
  t.input = Unhex("3080" "0403414243" "0000" "0499");
  t.chunk = 100;
  BIO* bio = NewTrickle(&t);
  BUF_MEM* buf = nullptr;
  REQUIRE(asn1_d2i_read_bio(bio, &buf) == 9);
  EXPECT(Hex(buf->data, 9) == "308004034142430000");
  // One read per header; the content came with the second look-ahead.
  EXPECT(t.reads == 3);
  BUF_MEM_free(buf);
  BIO_free(bio);

  // Content arriving three bytes at a time is gathered by repeated reads.
  Trickle slow;
  slow.input = Unhex("0410" "000102030405060708090a0b0c0d0e0f");
  BIO* slow_bio = NewTrickle(&slow);
  REQUIRE(asn1_d2i_read_bio(slow_bio, &buf) == 18);
  EXPECT(Hex(buf->data, 18) == "0410000102030405060708090a0b0c0d0e0f");
  BUF_MEM_free(buf);
  BIO_free(slow_bio);
}

TEST_CASE("a claimed length costs memory only as its bytes arrive") {
  // 1,000,000,000 content bytes announced, 100,000 sent.
  Trickle t;
  t.input = Unhex("04843b9aca00") + std::string(100000, 'x');
  t.chunk = 1 << 30;
  BIO* bio = NewTrickle(&t);
  BUF_MEM* buf = nullptr;
  EXPECT(asn1_d2i_read_bio(bio, &buf) == -1);
  EXPECT(JoinedErrorCodes() == Reason(ASN1_R_NOT_ENOUGH_DATA));
  EXPECT(t.largest_read <= 2 * 100000);
  BIO_free(bio);

  // Content past the first step still arrives whole.
  Trickle big;
  big.input = Unhex("04830186a0") + std::string(100000, 'y');
  big.chunk = 1 << 30;
  BIO* big_bio = NewTrickle(&big);
  REQUIRE(asn1_d2i_read_bio(big_bio, &buf) == 100005);
  EXPECT(std::string(buf->data + 5, 100000) == std::string(100000, 'y'));
  BUF_MEM_free(buf);
  BIO_free(big_bio);
}

TEST_CASE("values are written whole through partial writes, and read back") {
  const std::string der = Unhex("3006020105040161");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), &kIntOct);
  REQUIRE(value != nullptr);

  Trickle t;
  BIO* bio = NewTrickle(&t);
  EXPECT(ASN1_item_i2d_bio(&kIntOct, bio, value) == 1);
  EXPECT(Hex(t.written.data(), t.written.size()) == "3006020105040161");
  t.chunk = 0;
  EXPECT(ASN1_item_i2d_bio(&kIntOct, bio, value) == 0);
  BIO_free(bio);

  ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
  REQUIRE(ASN1_STRING_set(s, "xyz", 3));
  Trickle t2;
  BIO* bio2 = NewTrickle(&t2);
  EXPECT(ASN1_i2d_bio(reinterpret_cast<i2d_of_void*>(i2d_ASN1_OCTET_STRING), bio2, s) == 1);
  EXPECT(Hex(t2.written.data(), t2.written.size()) == "040378797a");
  BIO_free(bio2);

  BIO* mem = BIO_new_mem_buf(t2.written.data(), static_cast<int>(t2.written.size()));
  auto* back = static_cast<ASN1_OCTET_STRING*>(
      ASN1_d2i_bio(nullptr, reinterpret_cast<d2i_of_void*>(d2i_ASN1_OCTET_STRING), mem, nullptr));
  REQUIRE(back != nullptr);
  EXPECT(ASN1_STRING_cmp(back, s) == 0);
  ASN1_OCTET_STRING_free(back);
  BIO_free(mem);
  ASN1_OCTET_STRING_free(s);
  ASN1_item_free(value, &kIntOct);
}

TEST_CASE("values go through C files, which stay open") {
  FILE* f = tmpfile();
  REQUIRE(f != nullptr);
  const std::string der = Unhex("3006020105040161");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), &kIntOct);
  REQUIRE(value != nullptr);
  EXPECT(ASN1_item_i2d_fp(&kIntOct, f, value) == 1);
  EXPECT(ASN1_i2d_fp(reinterpret_cast<i2d_of_void*>(i2d_ASN1_INTEGER), f,
                     reinterpret_cast<IntOct*>(value)->a) == 1);
  rewind(f);
  ASN1_VALUE* first = static_cast<ASN1_VALUE*>(ASN1_item_d2i_fp(&kIntOct, f, nullptr));
  REQUIRE(first != nullptr);
  EXPECT(ASN1_STRING_cmp(reinterpret_cast<IntOct*>(first)->a,
                         reinterpret_cast<IntOct*>(value)->a) == 0);
  ASN1_item_free(first, &kIntOct);
  // The first element filled the look-ahead exactly: the next one follows.
  auto* n = static_cast<ASN1_INTEGER*>(
      ASN1_d2i_fp(nullptr, reinterpret_cast<d2i_of_void*>(d2i_ASN1_INTEGER), f, nullptr));
  REQUIRE(n != nullptr);
  EXPECT(ASN1_STRING_cmp(n, reinterpret_cast<IntOct*>(value)->a) == 0);
  ASN1_INTEGER_free(n);
  EXPECT(ASN1_d2i_fp(nullptr, reinterpret_cast<d2i_of_void*>(d2i_ASN1_INTEGER), f, nullptr) ==
         nullptr);
  EXPECT(JoinedErrorCodes() == Reason(ASN1_R_HEADER_TOO_LONG));
  fclose(f);
  ASN1_item_free(value, &kIntOct);
}

}  // namespace
