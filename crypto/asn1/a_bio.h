// Values written to and read from BIOs and C FILEs as their encodings.
// Reading takes exactly one BER/DER element off the stream, following
// nested indefinite lengths, before it is decoded: how keys, certificates
// and sessions are read from files and sockets.
//
//   Pair* p = reinterpret_cast<Pair*>(ASN1_item_d2i_bio(&Pair_it, bio, nullptr));
//   ASN1_item_i2d_bio(&Pair_it, out, p);
//
// No shared state; a BIO is used by one thread at a time.
#ifndef CRYPTO_ASN1_A_BIO_H_
#define CRYPTO_ASN1_A_BIO_H_

#include <stdio.h>

#include "crypto/asn1/a_dup.h"
#include "crypto/asn1/asn1t.h"
#include "crypto/bio/bio.h"
#include "crypto/buf/buf.h"

extern "C" {

// 1 when the whole encoding was written; a FILE stays open.
int ASN1_i2d_bio(i2d_of_void* i2d, BIO* out, const void* value);
int ASN1_i2d_fp(i2d_of_void* i2d, FILE* out, const void* value);
int ASN1_item_i2d_bio(const ASN1_ITEM* it, BIO* out, const void* value);
int ASN1_item_i2d_fp(const ASN1_ITEM* it, FILE* out, const void* value);

// The next element decoded into *slot (slot may be null); null on failure.
// Bytes read ahead past the element are consumed. The allocator is not
// used; it stays for the callers that pass one.
void* ASN1_d2i_bio(void* (*allocator)(void), d2i_of_void* d2i, BIO* in, void** slot);
void* ASN1_d2i_fp(void* (*allocator)(void), d2i_of_void* d2i, FILE* in, void** slot);
void* ASN1_item_d2i_bio(const ASN1_ITEM* it, BIO* in, void* slot);
void* ASN1_item_d2i_fp(const ASN1_ITEM* it, FILE* in, void* slot);

// Reads one element into a new buffer at *out; its length, or -1 with the
// reason queued. The thread's error queue is cleared first.
int asn1_d2i_read_bio(BIO* in, BUF_MEM** out);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_BIO_H_
