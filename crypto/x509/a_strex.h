// ASN.1 character strings as text under print flags: RFC 2253 escaping or
// quoting, conversion to UTF-8, hex dumps of what has no character form.
//
//   ASN1_STRING_print_ex(bio, str, ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_UTF8_CONVERT);
//
// No shared state.
#ifndef CRYPTO_X509_A_STREX_H_
#define CRYPTO_X509_A_STREX_H_

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bio/bio.h"

extern "C" {

#define ASN1_STRFLGS_ESC_2253 0x1
#define ASN1_STRFLGS_ESC_CTRL 0x2
#define ASN1_STRFLGS_ESC_MSB 0x4
#define ASN1_STRFLGS_ESC_QUOTE 0x8
#define ASN1_STRFLGS_UTF8_CONVERT 0x10
#define ASN1_STRFLGS_IGNORE_TYPE 0x20
#define ASN1_STRFLGS_SHOW_TYPE 0x40
#define ASN1_STRFLGS_DUMP_ALL 0x80
#define ASN1_STRFLGS_DUMP_UNKNOWN 0x100
#define ASN1_STRFLGS_DUMP_DER 0x200

// The characters written (with a null bio: that would be written), or -1.
int ASN1_STRING_print_ex(BIO* bio, const ASN1_STRING* str, unsigned long flags);

// The string's text converted to UTF-8 in a new buffer at *out (the
// caller frees it): its length, or a negative value for a type without a
// character form or text that does not decode.
int ASN1_STRING_to_UTF8(unsigned char** out, const ASN1_STRING* in);

// Writes all len bytes to the BIO (a null one takes everything unwritten):
// 1, or 0 when not all were written. The character sender of the printers.
int send_bio_chars(void* bio, const void* buf, int len);

}  // extern "C"

#endif  // CRYPTO_X509_A_STREX_H_
