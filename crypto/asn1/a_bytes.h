// The older element readers and writer of string values: one element read
// into an ASN1_STRING by its universal tag or by an expected tag (joining
// the pieces of a constructed BER string), and a string written as one
// element of any tag and class. Buffers the readers make hold one zero
// byte past the content. No shared state: safe from any thread on
// distinct strings.
#ifndef CRYPTO_ASN1_A_BYTES_H_
#define CRYPTO_ASN1_A_BYTES_H_

#include "crypto/asn1/asn1_lib.h"

extern "C" {

// Reads one element of at most len bytes at *pp whose universal tag has
// its bit (ASN1_tag2bit) in type_mask, into *out when it holds a string,
// else into a new one; a BIT STRING is read as DER. The content is copied
// as is, constructed or not. Stores the string in *out (when given) and
// advances *pp. Null on failure (BAD_OBJECT_HEADER, TAG_VALUE_TOO_HIGH,
// WRONG_TYPE, malloc failure); a string from the caller is never freed.
ASN1_STRING* d2i_ASN1_type_bytes(ASN1_STRING** out, const unsigned char** pp, long len,
                                 int type_mask);
// Writes str as one definite-length element of the tag and class at *pp,
// which advances (constructed for SEQUENCE and SET; tag 3 as a DER BIT
// STRING). Returns the element length, also without pp; 0 for null.
int i2d_ASN1_bytes(const ASN1_STRING* str, unsigned char** pp, int tag, int tag_class);
// Reads one element of the tag (the class is not compared) of at most len
// bytes at *pp into *out when it holds a string, else into a new one; a
// constructed element's primitive pieces are joined. Stores the string in
// *out (when given) and advances *pp. Null on failure (BAD_OBJECT_HEADER,
// WRONG_TAG, NESTED_ASN1_STRING past five levels of pieces, malloc
// failure); a string from the caller keeps its contents.
ASN1_STRING* d2i_ASN1_bytes(ASN1_STRING** out, const unsigned char** pp, long len, int tag,
                            int tag_class);
// Joins the pieces of the constructed element described by ctx (cursor at
// its first piece) into str's data. 1, or 0 with library 12 and ctx->error
// queued and str unchanged.
int asn1_collate_primitive(ASN1_STRING* str, ASN1_LEGACY_CTX* ctx);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_BYTES_H_
