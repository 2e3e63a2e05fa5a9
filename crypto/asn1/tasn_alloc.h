// Creating an empty value of any item and releasing any value, by walking
// the item: structures are allocated zeroed, mandatory fields get their own
// empty values, OPTIONAL ones start absent, reference counts and saved
// encodings are set up, and the item's callbacks run around both.
//
//   ASN1_VALUE* v = ASN1_item_new(&Pair_it);  // null: error queued
//   ...
//   ASN1_item_free(v, &Pair_it);
//
// A value is used by one thread at a time; a reference-counted structure
// is released only by the release that drops its last reference.
#ifndef CRYPTO_ASN1_TASN_ALLOC_H_
#define CRYPTO_ASN1_TASN_ALLOC_H_

#include "crypto/asn1/asn1t.h"

extern "C" {

// A new value of the item, or null (malloc failure or AUX_ERROR queued).
ASN1_VALUE* ASN1_item_new(const ASN1_ITEM* it);
// Creates a value of the item in *slot. 1, or 0 with *slot null.
int ASN1_item_ex_new(ASN1_VALUE** slot, const ASN1_ITEM* it);
// Creates the field's initial value (absent when OPTIONAL, an empty list
// for SET OF and SEQUENCE OF). 1, or 0.
int ASN1_template_new(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt);
// Creates a primitive's initial value. 1 when the slot holds one, else 0
// (nothing queued here).
int ASN1_primitive_new(ASN1_VALUE** slot, const ASN1_ITEM* it);

// Releases the value (null does nothing).
void ASN1_item_free(ASN1_VALUE* value, const ASN1_ITEM* it);
// Releases the value in *slot and sets the slot null.
void ASN1_item_ex_free(ASN1_VALUE** slot, const ASN1_ITEM* it);
void ASN1_template_free(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt);
// With a null item the slot holds an ASN1_TYPE and only its value goes.
void ASN1_primitive_free(ASN1_VALUE** slot, const ASN1_ITEM* it);

// Creation and release of a value that lives inside its parent's
// structure when combine is non-zero: its memory is the parent's.
int asn1_item_ex_combine_new(ASN1_VALUE** slot, const ASN1_ITEM* it, int combine);
void asn1_item_combine_free(ASN1_VALUE** slot, const ASN1_ITEM* it, int combine);
// Set a field absent without releasing anything.
void asn1_template_clear(ASN1_VALUE** slot, const ASN1_TEMPLATE* tt);
void asn1_item_clear(ASN1_VALUE** slot, const ASN1_ITEM* it);
void asn1_primitive_clear(ASN1_VALUE** slot, const ASN1_ITEM* it);

}  // extern "C"

#endif  // CRYPTO_ASN1_TASN_ALLOC_H_
