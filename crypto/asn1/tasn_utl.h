// The small rules every template walker applies: locating a field,
// reading and writing a CHOICE selector, reference counts, saved
// encodings and resolving ANY DEFINED BY fields.
//
// Thread-safety: as the value; reference counts change atomically.
#ifndef CRYPTO_ASN1_TASN_UTL_H_
#define CRYPTO_ASN1_TASN_UTL_H_

#include "crypto/asn1/asn1t.h"

extern "C" {

// The CHOICE selector: the index of the chosen alternative, -1 for none.
int asn1_get_choice_selector(ASN1_VALUE** slot, const ASN1_ITEM* it);
// Stores value and returns the previous selector.
int asn1_set_choice_selector(ASN1_VALUE** slot, int value, const ASN1_ITEM* it);
// The field's slot: slot itself for a combined field, else offset bytes
// into the structure.
ASN1_VALUE** asn1_get_field_ptr(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt);
// The template that applies: tt itself, or for an ANY DEFINED BY field the
// row chosen by its selector field (an absent one reads as 0), else the
// default. Null when none applies (UNSUPPORTED_ANY_DEFINED_BY_TYPE queued
// when report is non-zero).
const ASN1_TEMPLATE* asn1_do_adb(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt, int report);

// Reference count of a structure whose item has one: set to 1; dropped,
// with 1 when it reached zero. Items without one always give 1.
void asn1_refcount_set_one(ASN1_VALUE** slot, const ASN1_ITEM* it);
int asn1_refcount_dec_and_test_zero(ASN1_VALUE** slot, const ASN1_ITEM* it);

// Saved encoding of a structure whose item keeps one (others: no effect).
void asn1_enc_init(ASN1_VALUE** slot, const ASN1_ITEM* it);
void asn1_enc_free(ASN1_VALUE** slot, const ASN1_ITEM* it);
// Keeps a copy of len bytes. 1, or 0 when the copy cannot be made.
int asn1_enc_save(ASN1_VALUE** slot, const unsigned char* in, int len, const ASN1_ITEM* it);
// Replays a valid saved encoding: its length into *len (when given), its
// bytes at *out, which advances (when given). 1, or 0 when there is none.
int asn1_enc_restore(int* len, unsigned char** out, ASN1_VALUE** slot, const ASN1_ITEM* it);

}  // extern "C"

#endif  // CRYPTO_ASN1_TASN_UTL_H_
