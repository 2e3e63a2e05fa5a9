#include "crypto/asn1/tasn_utl.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_int.h"
#include "crypto/asn1/a_object.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/refcount.h"

namespace {

char* Field(ASN1_VALUE* value, unsigned long offset) {
  return reinterpret_cast<char*>(value) + offset;
}

const ASN1_AUX* Aux(const ASN1_ITEM* it) { return static_cast<const ASN1_AUX*>(it->functions); }

// The saved encoding inside the structure, or null when it has none.
ASN1_ENCODING* Encoding(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  if (slot == nullptr || *slot == nullptr) return nullptr;
  const ASN1_AUX* aux = Aux(it);
  if (aux == nullptr || !(aux->flags & ASN1_AUX_SAVE_ENCODING)) return nullptr;
  return reinterpret_cast<ASN1_ENCODING*>(
      Field(*slot, static_cast<unsigned long>(aux->encoding_offset)));
}

CRYPTO_refcount_t* Refcount(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  if (it->item_kind != ASN1_ITYPE_SEQUENCE && it->item_kind != ASN1_ITYPE_NDEF_SEQUENCE) {
    return nullptr;
  }
  const ASN1_AUX* aux = Aux(it);
  if (aux == nullptr || !(aux->flags & ASN1_AUX_REFCOUNT)) return nullptr;
  return reinterpret_cast<CRYPTO_refcount_t*>(
      Field(*slot, static_cast<unsigned long>(aux->refcount_offset)));
}

}  // namespace

int asn1_get_choice_selector(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  int32_t selector;
  memcpy(&selector, Field(*slot, static_cast<unsigned long>(it->type_code)), sizeof(selector));
  return selector;
}

int asn1_set_choice_selector(ASN1_VALUE** slot, int value, const ASN1_ITEM* it) {
  char* field = Field(*slot, static_cast<unsigned long>(it->type_code));
  int32_t previous;
  memcpy(&previous, field, sizeof(previous));
  const int32_t next = value;
  memcpy(field, &next, sizeof(next));
  return previous;
}

ASN1_VALUE** asn1_get_field_ptr(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt) {
  if (tt->flags & ASN1_TPL_COMBINE) return slot;
  return reinterpret_cast<ASN1_VALUE**>(Field(*slot, tt->offset));
}

const ASN1_TEMPLATE* asn1_do_adb(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt, int report) {
  if (!(tt->flags & ASN1_TPL_SELECT_MASK)) return tt;
  const ASN1_ADB* adb = tt->adb;
  ASN1_VALUE* selector = *reinterpret_cast<ASN1_VALUE**>(Field(*slot, adb->offset));
  long value = 0;
  if (selector != nullptr) {
    value = (tt->flags & ASN1_TPL_SELECT_BY_OID)
                ? OBJ_obj2nid(reinterpret_cast<const ASN1_OBJECT*>(selector))
                : ASN1_INTEGER_get(reinterpret_cast<const ASN1_INTEGER*>(selector));
  }
  for (long i = 0; i < adb->row_count; i++) {
    if (adb->rows[i].value == value) return &adb->rows[i].tt;
  }
  if (adb->default_template != nullptr) return adb->default_template;
  if (report) TESSEL_PUT_ERROR(ASN1, ASN1_R_UNSUPPORTED_ANY_DEFINED_BY_TYPE);
  return nullptr;
}

void asn1_refcount_set_one(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  CRYPTO_refcount_t* count = Refcount(slot, it);
  if (count != nullptr) *count = 1;
}

int asn1_refcount_dec_and_test_zero(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  CRYPTO_refcount_t* count = Refcount(slot, it);
  return count == nullptr ? 1 : CRYPTO_refcount_dec_and_test_zero(count);
}

void asn1_enc_init(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  ASN1_ENCODING* enc = Encoding(slot, it);
  if (enc == nullptr) return;
  enc->saved_bytes = nullptr;
  enc->saved_length = 0;
  enc->stale = 1;
}

void asn1_enc_free(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  ASN1_ENCODING* enc = Encoding(slot, it);
  if (enc == nullptr) return;
  free(enc->saved_bytes);
  enc->saved_bytes = nullptr;
  enc->saved_length = 0;
  enc->stale = 1;
}

int asn1_enc_save(ASN1_VALUE** slot, const unsigned char* in, int len, const ASN1_ITEM* it) {
  ASN1_ENCODING* enc = Encoding(slot, it);
  if (enc == nullptr) return 1;
  asn1_enc_free(slot, it);
  auto* copy = static_cast<unsigned char*>(malloc(len > 0 ? static_cast<size_t>(len) : 1));
  if (copy == nullptr) return 0;
  if (len > 0) memcpy(copy, in, static_cast<size_t>(len));
  enc->saved_bytes = copy;
  enc->saved_length = len;
  enc->stale = 0;
  return 1;
}

int asn1_enc_restore(int* len, unsigned char** out, ASN1_VALUE** slot, const ASN1_ITEM* it) {
  const ASN1_ENCODING* enc = Encoding(slot, it);
  if (enc == nullptr || enc->stale) return 0;
  if (out != nullptr) {
    if (enc->saved_length > 0) {
      memcpy(*out, enc->saved_bytes, static_cast<size_t>(enc->saved_length));
    }
    *out += enc->saved_length;
  }
  if (len != nullptr) *len = static_cast<int>(enc->saved_length);
  return 1;
}
