// Streaming output of ASN.1 structures whose content is not known or too
// large when writing starts. The filter BIO_f_asn1 frames every block
// written through it as one primitive OCTET STRING element, after an
// optional prefix and before an optional suffix that a flush writes.
// BIO_new_NDEF streams a whole value of an item on it with indefinite
// lengths: the encoding up to the streamed content, the content pieces,
// then the rest of the encoding.
//
//   BIO* content = BIO_new_NDEF(out, value, &Streamed_it);
//   BIO_write(content, data, n);  // as often as needed
//   BIO_flush(content);           // writes the closing octets
//
// A chain is used by one thread at a time.
#ifndef CRYPTO_ASN1_BIO_ASN1_H_
#define CRYPTO_ASN1_BIO_ASN1_H_

#include "crypto/asn1/asn1t.h"
#include "crypto/bio/bio.h"

extern "C" {

#define BIO_TYPE_ASN1 (22 | BIO_TYPE_FILTER)

// Controls of the filter.
#define BIO_C_SET_PREFIX 149
#define BIO_C_GET_PREFIX 150
#define BIO_C_SET_SUFFIX 151
#define BIO_C_GET_SUFFIX 152
#define BIO_C_SET_EX_ARG 153
#define BIO_C_GET_EX_ARG 154

// Produces (or releases) the prefix or suffix bytes in *buf and *len; arg
// is the address of the filter's extra argument. 0 on failure.
typedef int asn1_ps_func(BIO* filter, unsigned char** buf, int* len, void* arg);

const BIO_METHOD* BIO_f_asn1(void);
int BIO_asn1_set_prefix(BIO* filter, asn1_ps_func* prefix, asn1_ps_func* prefix_free);
int BIO_asn1_get_prefix(BIO* filter, asn1_ps_func** prefix, asn1_ps_func** prefix_free);
int BIO_asn1_set_suffix(BIO* filter, asn1_ps_func* suffix, asn1_ps_func* suffix_free);
int BIO_asn1_get_suffix(BIO* filter, asn1_ps_func** suffix, asn1_ps_func** suffix_free);

// What an item's callback receives with ASN1_CB_STREAM_PRE and _POST: the
// chain starting at the filter; the callback stores the BIO the content is
// written to and points boundary at the pointer the encoder sets to the
// position of the streamed content.
typedef struct ASN1_STREAM_ARG_st {
  BIO* out;
  BIO* content_bio;
  unsigned char** boundary;
} ASN1_STREAM_ARG;

// The BIO to write the streamed content of value to, with a filter pushed
// in front of out; null when the item cannot stream
// (STREAMING_NOT_SUPPORTED) or a step fails, out then left as it was.
BIO* BIO_new_NDEF(BIO* out, ASN1_VALUE* value, const ASN1_ITEM* it);

}  // extern "C"

#endif  // CRYPTO_ASN1_BIO_ASN1_H_
