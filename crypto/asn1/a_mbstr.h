// Text in one of four input forms turned into the narrowest ASN.1
// character string an allowed-types mask permits, plus the byte-string
// classifier, the UniversalString narrowing and the map from universal
// tags to type bits.
//
//   ASN1_STRING* s = nullptr;
//   int type = ASN1_mbstring_copy(&s, text, -1, MBSTRING_UTF8, DIRSTRING_TYPE);
//   if (type < 0) ...  // error queued
//
// No shared state: safe from any thread on distinct strings.
#ifndef CRYPTO_ASN1_A_MBSTR_H_
#define CRYPTO_ASN1_A_MBSTR_H_

#include "crypto/asn1/asn1_lib.h"

extern "C" {

// Input forms of text, which also name the output form of a string type.
#define MBSTRING_FLAG 0x1000
#define MBSTRING_UTF8 (MBSTRING_FLAG)
#define MBSTRING_ASC (MBSTRING_FLAG | 1)   // one byte per character
#define MBSTRING_BMP (MBSTRING_FLAG | 2)   // two bytes, big-endian
#define MBSTRING_UNIV (MBSTRING_FLAG | 4)  // four bytes, big-endian

// Type bits of the universal tags (ASN1_tag2bit).
#define B_ASN1_NUMERICSTRING 0x0001
#define B_ASN1_PRINTABLESTRING 0x0002
#define B_ASN1_T61STRING 0x0004
#define B_ASN1_TELETEXSTRING 0x0004
#define B_ASN1_VIDEOTEXSTRING 0x0008
#define B_ASN1_IA5STRING 0x0010
#define B_ASN1_GRAPHICSTRING 0x0020
#define B_ASN1_ISO64STRING 0x0040
#define B_ASN1_VISIBLESTRING 0x0040
#define B_ASN1_GENERALSTRING 0x0080
#define B_ASN1_UNIVERSALSTRING 0x0100
#define B_ASN1_OCTET_STRING 0x0200
#define B_ASN1_BIT_STRING 0x0400
#define B_ASN1_BMPSTRING 0x0800
#define B_ASN1_UNKNOWN 0x1000
#define B_ASN1_UTF8STRING 0x2000
#define B_ASN1_UTCTIME 0x4000
#define B_ASN1_GENERALIZEDTIME 0x8000
#define B_ASN1_SEQUENCE 0x10000

// The directory string types, the mask a 0 stands for.
#define DIRSTRING_TYPE \
  (B_ASN1_PRINTABLESTRING | B_ASN1_T61STRING | B_ASN1_BMPSTRING | B_ASN1_UTF8STRING)

// Converts len bytes of text (-1: a C string) in the input form to the
// first type the mask (0: DIRSTRING_TYPE) allows that holds every
// character: PrintableString, IA5String, T61String, BMPString,
// UniversalString, else UTF8String. min and max bound the character count
// when above 0. The string goes into *out (reused when there, else new);
// with a null out only the type is computed. The type, or -1 with an error
// queued.
int ASN1_mbstring_ncopy(ASN1_STRING** out, const unsigned char* in, int len, int inform,
                        unsigned long mask, long min, long max);
int ASN1_mbstring_copy(ASN1_STRING** out, const unsigned char* in, int len, int inform,
                       unsigned long mask);

// PrintableString (19) for printable bytes, else IA5String (22) for
// 7-bit ones, else T61String (20). Stops at a NUL, or after len bytes when
// len > 0.
int ASN1_PRINTABLE_type(const unsigned char* s, int len);
// A UniversalString of characters below 256 narrowed in place to bytes and
// retyped by ASN1_PRINTABLE_type. 1, or 0 with the string unchanged.
int ASN1_UNIVERSALSTRING_to_string(ASN1_UNIVERSALSTRING* s);
// The type bit of a universal tag, 0 outside 0 to 30.
unsigned long ASN1_tag2bit(int tag);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_MBSTR_H_
