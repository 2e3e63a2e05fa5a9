// The template decoder and encoder over outside bytes, for a record that
// uses every kind of field (tags, OPTIONAL, lists, CHOICE, ANY,
// multi-strings, BIT STRING, BOOLEAN, OBJECT, NULL) and for a bare ANY.
// Whatever decodes keeps its encoding byte for byte (the encoder replays
// it) and decodes again, from fresh and into the value already there, to
// the same length and the same saved encoding, and encodes afresh from its
// fields without refusal. (Fresh encodings are not always readable again:
// an ANY of tag 0 writes as an end-of-contents, and an ANY kept whole with
// an empty long-form length cannot end a definite-length structure, as
// the header reader wants a byte after such a length.) A refusal leaves
// the cursor where it was. A bare ANY that is not an INTEGER or ENUMERATED
// (whose redundant leading octets go one per pass) encodes to bytes that
// decode and encode to themselves: DER input comes back unchanged. (The copy decoded again ends
// in one spare byte: a long-form length of an empty element is read only
// when a byte follows it.)
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/err/err.h"
#include "crypto/stack/stack.h"

namespace {

const ASN1_ITEM kText = {ASN1_ITYPE_MSTRING,
                         B_ASN1_PRINTABLESTRING | B_ASN1_UTF8STRING | B_ASN1_BMPSTRING |
                             B_ASN1_UNIVERSALSTRING | B_ASN1_IA5STRING,
                         nullptr, 0, nullptr, 0, "TEXT"};

struct Alternatives {
  int32_t selector;
  ASN1_VALUE* value;
};
const ASN1_TEMPLATE kChoiceFields[] = {
    {0, 0, offsetof(Alternatives, value), "number", &ASN1_INTEGER_it},
    {0, 0, offsetof(Alternatives, value), "text", &kText},
    {ASN1_TPL_IMPLICIT | V_ASN1_CONTEXT_SPECIFIC, 3, offsetof(Alternatives, value), "bits",
     &ASN1_BIT_STRING_it},
};
const ASN1_ITEM kChoice = {ASN1_ITYPE_CHOICE, offsetof(Alternatives, selector), kChoiceFields, 3,
                           nullptr, sizeof(Alternatives), "ALTERNATIVES"};

struct Record {
  ASN1_INTEGER* version;
  ASN1_OBJECT* algorithm;
  ASN1_BOOLEAN critical;
  ASN1_VALUE* null;
  _STACK* numbers;
  _STACK* choices;
  ASN1_OCTET_STRING* bytes;
  Alternatives* choice;
  ASN1_TYPE* any;
  ASN1_ENCODING enc;
};
const ASN1_TEMPLATE kRecordFields[] = {
    {ASN1_TPL_EXPLICIT | ASN1_TPL_OPTIONAL | V_ASN1_CONTEXT_SPECIFIC, 0,
     offsetof(Record, version), "version", &ASN1_INTEGER_it},
    {0, 0, offsetof(Record, algorithm), "algorithm", &ASN1_OBJECT_it},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, critical), "critical", &ASN1_FBOOLEAN_it},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, null), "null", &ASN1_NULL_it},
    {ASN1_TPL_SET_OF | ASN1_TPL_OPTIONAL, 0, offsetof(Record, numbers), "numbers", &ASN1_INTEGER_it},
    {ASN1_TPL_SEQUENCE_OF | ASN1_TPL_IMPLICIT | ASN1_TPL_OPTIONAL | V_ASN1_CONTEXT_SPECIFIC, 1,
     offsetof(Record, choices), "choices", &kChoice},
    {ASN1_TPL_IMPLICIT | ASN1_TPL_OPTIONAL | V_ASN1_CONTEXT_SPECIFIC, 2, offsetof(Record, bytes),
     "bytes", &ASN1_OCTET_STRING_it},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, choice), "choice", &kChoice},
    {ASN1_TPL_OPTIONAL, 0, offsetof(Record, any), "any", &ASN1_ANY_it},
};
const ASN1_AUX kRecordAux = {nullptr, ASN1_AUX_SAVE_ENCODING, 0, nullptr, offsetof(Record, enc)};
const ASN1_ITEM kRecord = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kRecordFields, 9, &kRecordAux,
                           sizeof(Record), "RECORD"};

// Decodes within size bytes; the count consumed, or -1 (cursor unmoved).
long Decode(ASN1_VALUE** slot, const uint8_t* data, size_t size, const ASN1_ITEM* it) {
  const unsigned char* p = data;
  ASN1_HEADER_CACHE cache = {};
  const int r = ASN1_item_ex_d2i(slot, &p, static_cast<long>(size), it, -1, 0, 0, &cache);
  CHECK_NE(r, -1);
  if (r == 0) {
    CHECK(p == data);
    return -1;
  }
  CHECK(p > data);
  CHECK_LE(static_cast<size_t>(p - data), size);
  return p - data;
}

std::string Saved(ASN1_VALUE* value) {
  const ASN1_ENCODING& enc = reinterpret_cast<Record*>(value)->enc;
  CHECK_EQ(enc.stale, 0);
  return std::string(reinterpret_cast<const char*>(enc.saved_bytes),
                     static_cast<size_t>(enc.saved_length));
}

std::string Encode(ASN1_VALUE* value, const ASN1_ITEM* it) {
  const int len = ASN1_item_i2d(value, nullptr, it);
  CHECK_GT(len, 0);
  std::string out(static_cast<size_t>(len), '\0');
  unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
  CHECK_EQ(ASN1_item_i2d(value, &p, it), len);
  CHECK(p == reinterpret_cast<unsigned char*>(out.data()) + len);
  return out;
}

// The record encoded from its fields rather than replayed.
std::string EncodeAfresh(ASN1_VALUE* value) {
  reinterpret_cast<Record*>(value)->enc.stale = 1;
  return Encode(value, &kRecord);
}

void CheckRecord(const uint8_t* data, size_t size) {
  ASN1_VALUE* value = nullptr;
  const long consumed = Decode(&value, data, size, &kRecord);
  if (consumed < 0) {
    CHECK(value == nullptr);
    return;
  }
  const std::string input(reinterpret_cast<const char*>(data), static_cast<size_t>(consumed));
  CHECK(Saved(value) == input);
  // Again from the bytes it consumed alone, fresh and into the old value.
  const std::string copy = input + '\xff';
  const auto* bytes = reinterpret_cast<const uint8_t*>(copy.data());
  ASN1_VALUE* fresh = nullptr;
  CHECK_EQ(Decode(&fresh, bytes, copy.size(), &kRecord), consumed);
  CHECK(Saved(fresh) == input);
  CHECK_EQ(Decode(&value, bytes, copy.size(), &kRecord), consumed);
  CHECK(Saved(value) == input);
  CHECK(Encode(value, &kRecord) == input);
  EncodeAfresh(value);
  ASN1_item_free(fresh, &kRecord);
  ASN1_item_free(value, &kRecord);
}

void CheckAny(const uint8_t* data, size_t size) {
  ASN1_VALUE* value = nullptr;
  const long consumed = Decode(&value, data, size, &ASN1_ANY_it);
  if (consumed < 0) {
    CHECK(value == nullptr);
    return;
  }
  const std::string copy =
      std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(consumed)) + '\xff';
  ASN1_VALUE* again = nullptr;
  CHECK_EQ(Decode(&again, reinterpret_cast<const uint8_t*>(copy.data()), copy.size(), &ASN1_ANY_it),
           consumed);
  CHECK_EQ(ASN1_TYPE_cmp(reinterpret_cast<ASN1_TYPE*>(value), reinterpret_cast<ASN1_TYPE*>(again)),
           0);
  const int type = reinterpret_cast<ASN1_TYPE*>(value)->type;
  if (type != V_ASN1_INTEGER && type != V_ASN1_ENUMERATED) {
    const std::string der = Encode(value, &ASN1_ANY_it);
    const std::string der_copy = der + '\xff';
    ASN1_VALUE* back = nullptr;
    CHECK_EQ(Decode(&back, reinterpret_cast<const uint8_t*>(der_copy.data()), der_copy.size(),
                    &ASN1_ANY_it),
             static_cast<long>(der.size()));
    CHECK(Encode(back, &ASN1_ANY_it) == der);
    ASN1_item_ex_free(&back, &ASN1_ANY_it);
  }
  ASN1_item_ex_free(&again, &ASN1_ANY_it);
  ASN1_item_ex_free(&value, &ASN1_ANY_it);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckRecord(data, size);
  CheckAny(data, size);
  ERR_clear_error();
  return 0;
}
