// A line-per-element text dump of any BER/DER bytes, with offset, depth,
// header and content details, and the names of the universal tags.
//
//   ASN1_parse_dump(bio, der, der_len, /*indent=*/1, /*dump=*/-1);
//
//       0:d=0  hl=2 l=  13 cons: SEQUENCE
//       2:d=1  hl=2 l=   9 prim: OBJECT            :rsaEncryption
//
// No shared state.
#ifndef CRYPTO_ASN1_ASN1_PAR_H_
#define CRYPTO_ASN1_ASN1_PAR_H_

#include "crypto/bio/bio.h"

extern "C" {

// 1 when the bytes were dumped, 0 on malformed input (reported in the
// text) or a failed write. indent: indent nested elements by depth; dump:
// contents without a text form as a hex dump (0 none, -1 whole, n at most
// n bytes).
int ASN1_parse(BIO* bio, const unsigned char* in, long len, int indent);
int ASN1_parse_dump(BIO* bio, const unsigned char* in, long len, int indent, int dump);
// The dump of the elements in the next len bytes at *in, which advances;
// 2 when it stopped at an end-of-contents.
int asn1_parse2(BIO* bio, const unsigned char** in, long len, int offset, int depth, int indent,
                int dump);

// The name of a universal tag ("SEQUENCE"), or "(unknown)".
const char* ASN1_tag2str(int tag);

}  // extern "C"

#endif  // CRYPTO_ASN1_ASN1_PAR_H_
