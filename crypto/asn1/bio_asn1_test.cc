#include "crypto/asn1/bio_asn1.h"

#include <stddef.h>

#include <string>

#include "crypto/asn1/a_object.h"
#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/asn1/test_items.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;

std::string Contents(BIO* bio) {
  const std::string text = crypto_test::MemText(bio);
  return Hex(text.data(), text.size());
}

// A sink that takes `room` bytes and then refuses with a retry.
struct Sink {
  std::string taken;
  int room;
};

int SinkWrite(BIO* bio, const char* data, int len) {
  auto* s = static_cast<Sink*>(bio->ptr);
  BIO_clear_retry_flags(bio);
  if (s->room == 0) {
    BIO_set_retry_write(bio);
    return -1;
  }
  const int n = len < s->room ? len : s->room;
  s->taken.append(data, static_cast<size_t>(n));
  s->room -= n;
  return n;
}

long SinkCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int SinkCreate(BIO* bio) {
  bio->init = 1;
  return 1;
}

const BIO_METHOD kSink = {0x7e, "sink", SinkWrite, nullptr, nullptr,
                          nullptr, SinkCtrl, SinkCreate, nullptr, nullptr};

TEST_CASE("the filter frames every write as one OCTET STRING element") {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* filter = BIO_new(BIO_f_asn1());
  REQUIRE(filter != nullptr);
  EXPECT(BIO_method_type(filter) == 0x216);
  BIO_push(filter, mem);
  EXPECT(BIO_flush(filter) == 0);
  EXPECT(Contents(mem).empty());
  EXPECT(BIO_write(filter, "abc", 3) == 3);
  const std::string big(300, 'x');
  EXPECT(BIO_write(filter, big.data(), 300) == 300);
  EXPECT(BIO_write(filter, "", 0) <= 0);
  EXPECT(Contents(mem) == "0403616263" "0482012c" + Hex(big.data(), 300));
  EXPECT(BIO_flush(filter) == 1);
  // Done: nothing more goes through.
  EXPECT(BIO_write(filter, "d", 1) == 0);
  BIO_free_all(filter);
}

int Produce(BIO*, unsigned char** buf, int* len, void* arg) {
  static unsigned char kPrefix[] = {0x30, 0x80};
  static unsigned char kSuffix[] = {0x00, 0x00};
  const bool suffix = *static_cast<void**>(arg) != nullptr;
  *buf = suffix ? kSuffix : kPrefix;
  *len = 2;
  return 1;
}

int Release(BIO*, unsigned char** buf, int* len, void* arg) {
  *buf = nullptr;
  *len = 0;
  // The prefix is done: the next production is the suffix.
  *static_cast<void**>(arg) = reinterpret_cast<void*>(1);
  return 1;
}

int Refuse(BIO*, unsigned char**, int*, void*) { return 0; }

TEST_CASE("prefix and suffix callbacks surround the elements") {
  BIO* mem = BIO_new(BIO_s_mem());
  BIO* filter = BIO_push(BIO_new(BIO_f_asn1()), mem);
  EXPECT(BIO_asn1_set_prefix(filter, Produce, Release) == 1);
  EXPECT(BIO_asn1_set_suffix(filter, Produce, nullptr) == 1);
  asn1_ps_func* produce = nullptr;
  asn1_ps_func* release = nullptr;
  REQUIRE(BIO_asn1_get_prefix(filter, &produce, &release) == 1);
  EXPECT((produce == Produce && release == Release));
  REQUIRE(BIO_asn1_get_suffix(filter, &produce, &release) == 1);
  EXPECT((produce == Produce && release == nullptr));
  EXPECT(BIO_write(filter, "ab", 2) == 2);
  EXPECT(BIO_flush(filter) == 1);
  EXPECT(Contents(mem) == "3080" "04026162" "0000");
  BIO_free_all(filter);

  BIO* mem2 = BIO_new(BIO_s_mem());
  BIO* failing = BIO_push(BIO_new(BIO_f_asn1()), mem2);
  BIO_asn1_set_prefix(failing, Refuse, nullptr);
  EXPECT(BIO_write(failing, "ab", 2) == 0);
  EXPECT(Contents(mem2).empty());
  BIO_free_all(failing);
}

TEST_CASE("a partly accepted element is finished by the next write without a new header") {
  Sink sink{"", 4};
  BIO* out = BIO_new(&kSink);
  out->ptr = &sink;
  BIO* filter = BIO_push(BIO_new(BIO_f_asn1()), out);
  EXPECT(BIO_write(filter, "abcde", 5) == 2);
  EXPECT(BIO_should_retry(filter));
  EXPECT(sink.taken == "\x04\x05" "ab");
  sink.room = 100;
  EXPECT(BIO_write(filter, "cde", 3) == 3);
  EXPECT(sink.taken == "\x04\x05" "abcde");
  // A flush inside an element fails.
  sink.room = 1;
  EXPECT(BIO_write(filter, "xy", 2) <= 0);
  EXPECT(BIO_flush(filter) == 0);
  BIO_free_all(filter);
}

// A structure streamed with its content: SEQUENCE { OBJECT, [0] EXPLICIT
// the streaming OCTET STRING }.
struct Streamed {
  ASN1_OBJECT* type;
  ASN1_OCTET_STRING* content;
};
int post_calls = 0;
int StreamCallback(int operation, ASN1_VALUE** slot, const ASN1_ITEM*, void* extra) {
  auto* s = reinterpret_cast<Streamed*>(*slot);
  auto* arg = static_cast<ASN1_STREAM_ARG*>(extra);
  if (operation == ASN1_CB_STREAM_PRE) {
    // The content leaves through the chain itself; the encoder marks
    // where it goes in the string's data.
    s->content->flags |= ASN1_STRING_FLAG_NDEF;
    arg->content_bio = arg->out;
    arg->boundary = &s->content->data;
  } else if (operation == ASN1_CB_STREAM_POST) {
    post_calls++;
  }
  return 1;
}
const ASN1_AUX kStreamAux = {nullptr, 0, 0, StreamCallback, 0};
const ASN1_TEMPLATE kStreamedFields[] = {
    {0, 0, offsetof(Streamed, type), "type", &ASN1_OBJECT_it},
    {ASN1_TPL_EXPLICIT | ASN1_TPL_STREAM | V_ASN1_CONTEXT_SPECIFIC, 0, offsetof(Streamed, content),
     "content",
     &ASN1_OCTET_STRING_NDEF_it},
};
const ASN1_ITEM kStreamed = {ASN1_ITYPE_NDEF_SEQUENCE, V_ASN1_SEQUENCE, kStreamedFields, 2,
                             &kStreamAux,              sizeof(Streamed), "STREAMED"};

TEST_CASE("a value streams with indefinite lengths around its content") {
  auto* value = reinterpret_cast<Streamed*>(ASN1_item_new(&kStreamed));
  REQUIRE(value != nullptr);
  value->type = OBJ_nid2obj(21);  // pkcs7-data
  BIO* mem = BIO_new(BIO_s_mem());
  post_calls = 0;
  BIO* content = BIO_new_NDEF(mem, reinterpret_cast<ASN1_VALUE*>(value), &kStreamed);
  REQUIRE(content != nullptr);
  EXPECT(BIO_next(content) == mem);
  EXPECT(BIO_write(content, "abc", 3) == 3);
  EXPECT(BIO_write(content, "de", 2) == 2);
  EXPECT(BIO_flush(content) == 1);
  EXPECT(post_calls == 1);
  EXPECT(Contents(mem) == "3080" "06092a864886f70d010701" "a080" "2480" "0403616263" "04026465"
                          "0000" "0000" "0000");
  BIO_free_all(content);
  // The string's data pointed into the encoder's buffers.
  value->content->data = nullptr;
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(value), &kStreamed);
}

TEST_CASE("streaming needs an item callback and leaves the output alone otherwise") {
  BIO* mem = BIO_new(BIO_s_mem());
  ASN1_VALUE* value = ASN1_item_new(&asn1_test::kIntOct);
  EXPECT(BIO_new_NDEF(mem, value, &asn1_test::kIntOct) == nullptr);
  EXPECT(JoinedErrorCodes() == "12:" + std::to_string(ASN1_R_STREAMING_NOT_SUPPORTED));
  EXPECT(BIO_next(mem) == nullptr);
  ASN1_item_free(value, &asn1_test::kIntOct);
  BIO_free(mem);
}

}  // namespace
