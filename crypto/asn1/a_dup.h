// Whole-value helpers over encodings: a deep copy made by encoding and
// decoding a value, and a value packed as the DER bytes of a string (as
// certificate extensions and attributes carry theirs).
//
//   Pair* copy = reinterpret_cast<Pair*>(ASN1_item_dup(&Pair_it, original));
//   ASN1_STRING* packed = ASN1_item_pack(value, &Pair_it, nullptr);
//
// No shared state.
#ifndef CRYPTO_ASN1_A_DUP_H_
#define CRYPTO_ASN1_A_DUP_H_

#include "crypto/asn1/asn1_lib.h"
#include "crypto/asn1/asn1t.h"

extern "C" {

// The shapes of the i2d_ and d2i_ functions of every type, for the helpers
// that take them.
typedef int i2d_of_void(const void* value, unsigned char** out);
typedef void* d2i_of_void(void** slot, const unsigned char** in, long len);

// A copy of value through its encoder and decoder; null for null.
void* ASN1_dup(i2d_of_void* i2d, d2i_of_void* d2i, const void* value);
void* ASN1_item_dup(const ASN1_ITEM* it, const void* value);

// The DER encoding of value in the string at *slot, or a new one stored
// there (slot may be null); null on failure.
ASN1_STRING* ASN1_item_pack(void* value, const ASN1_ITEM* it, ASN1_STRING** slot);
// The value whose encoding the string holds, or null (DECODE_ERROR).
void* ASN1_item_unpack(const ASN1_STRING* packed, const ASN1_ITEM* it);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_DUP_H_
