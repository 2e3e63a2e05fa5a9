// The lowest layer of the ASN.1 codec: the identifier and length octets of
// one BER/DER element (read, written and sized), the ASN1_STRING record
// that holds the content of every primitive value, and the small decoding
// context of the older element readers.
//
//   const unsigned char* p = der;
//   long len;
//   int tag, tag_class;
//   int bits = ASN1_get_object(&p, &len, &tag, &tag_class, der_len);
//   if (bits & 0x80) ...  // error queued: HEADER_TOO_LONG or TOO_LONG
//
// No shared state: a string or context is used by one thread at a time.
#ifndef CRYPTO_ASN1_ASN1_LIB_H_
#define CRYPTO_ASN1_ASN1_LIB_H_

#include "crypto/asn1/asn1_reasons.h"

extern "C" {

// Class bits of the identifier octet and its constructed bit.
#define V_ASN1_UNIVERSAL 0x00
#define V_ASN1_APPLICATION 0x40
#define V_ASN1_CONTEXT_SPECIFIC 0x80
#define V_ASN1_PRIVATE 0xc0
#define V_ASN1_CONSTRUCTED 0x20
#define V_ASN1_PRIMITIVE_TAG 0x1f

// Universal tag numbers, which are also the type codes of values.
#define V_ASN1_EOC 0
#define V_ASN1_BOOLEAN 1
#define V_ASN1_INTEGER 2
#define V_ASN1_BIT_STRING 3
#define V_ASN1_OCTET_STRING 4
#define V_ASN1_NULL 5
#define V_ASN1_OBJECT 6
#define V_ASN1_OBJECT_DESCRIPTOR 7
#define V_ASN1_EXTERNAL 8
#define V_ASN1_REAL 9
#define V_ASN1_ENUMERATED 10
#define V_ASN1_UTF8STRING 12
#define V_ASN1_SEQUENCE 16
#define V_ASN1_SET 17
#define V_ASN1_NUMERICSTRING 18
#define V_ASN1_PRINTABLESTRING 19
#define V_ASN1_T61STRING 20
#define V_ASN1_TELETEXSTRING 20
#define V_ASN1_VIDEOTEXSTRING 21
#define V_ASN1_IA5STRING 22
#define V_ASN1_UTCTIME 23
#define V_ASN1_GENERALIZEDTIME 24
#define V_ASN1_GRAPHICSTRING 25
#define V_ASN1_ISO64STRING 26
#define V_ASN1_VISIBLESTRING 26
#define V_ASN1_GENERALSTRING 27
#define V_ASN1_UNIVERSALSTRING 28
#define V_ASN1_BMPSTRING 30

// Added to the type of a negative INTEGER (258) or ENUMERATED (266).
#define ASN1_NEGATIVE_BIT 0x100
#define V_ASN1_NEG_INTEGER (V_ASN1_INTEGER | ASN1_NEGATIVE_BIT)
#define V_ASN1_NEG_ENUMERATED (V_ASN1_ENUMERATED | ASN1_NEGATIVE_BIT)

// Flags of an ASN1_STRING. BITS_LEFT with the low three bits: the count of
// unused bits of a BIT STRING. NDEF: data is not owned by the string.
// MSTRING: the string was made for a multi-string item.
#define ASN1_STRING_FLAG_BITS_LEFT 0x08
#define ASN1_STRING_FLAG_NDEF 0x10
#define ASN1_STRING_FLAG_MSTRING 0x40

typedef struct asn1_string_st {
  int length;           // content bytes
  int type;             // universal tag, plus ASN1_NEGATIVE_BIT when negative
  unsigned char* data;  // the content, or null; set() keeps a NUL after it
  long flags;
} ASN1_STRING;

// Every primitive value is an ASN1_STRING told apart by its type.
typedef ASN1_STRING ASN1_INTEGER;
typedef ASN1_STRING ASN1_ENUMERATED;
typedef ASN1_STRING ASN1_BIT_STRING;
typedef ASN1_STRING ASN1_OCTET_STRING;
typedef ASN1_STRING ASN1_PRINTABLESTRING;
typedef ASN1_STRING ASN1_T61STRING;
typedef ASN1_STRING ASN1_IA5STRING;
typedef ASN1_STRING ASN1_GENERALSTRING;
typedef ASN1_STRING ASN1_UNIVERSALSTRING;
typedef ASN1_STRING ASN1_BMPSTRING;
typedef ASN1_STRING ASN1_UTCTIME;
typedef ASN1_STRING ASN1_GENERALIZEDTIME;
typedef ASN1_STRING ASN1_TIME;
typedef ASN1_STRING ASN1_VISIBLESTRING;
typedef ASN1_STRING ASN1_UTF8STRING;

// Reads the header at *inp, of which at most max bytes (every byte from *inp
// to the end of the input) may be read. Stores the content length (0 when
// indefinite), the tag number and the class bits, and returns a result
// word: 0x20 constructed, 0x01 indefinite, 0x80 error. Unreadable header:
// 0x80, HEADER_TOO_LONG queued, *inp unchanged. Content running past max:
// 0x80 added, TOO_LONG queued, *inp past the header all the same.
int ASN1_get_object(const unsigned char** inp, long* length, int* tag, int* tag_class,
                    long max);
// Writes a header at *outp and advances it. constructed: 0 primitive, 2
// constructed with indefinite length, else constructed with definite
// length. Only the bits 0xc0 of tag_class are used.
void ASN1_put_object(unsigned char** outp, int constructed, int length, int tag,
                     int tag_class);
// Writes the end-of-contents octets 00 00 at *outp, advances it, returns 2.
int ASN1_put_eoc(unsigned char** outp);
// The size of a whole element of length content bytes whose header
// ASN1_put_object writes; with constructed 2 it counts the end-of-contents.
int ASN1_object_size(int constructed, int length, int tag);

// A new empty string of the type, or null (malloc failure queued).
ASN1_STRING* ASN1_STRING_type_new(int type);
// A new empty OCTET STRING.
ASN1_STRING* ASN1_STRING_new(void);
// Frees the string and its data (unless NDEF); null does nothing.
void ASN1_STRING_free(ASN1_STRING* str);
// Copies len bytes (len < 0: a C string) into the string, keeping a NUL
// after them; a null data only sizes the buffer. 1, or 0 with the string
// unchanged.
int ASN1_STRING_set(ASN1_STRING* str, const void* data, int len);
// Takes data (len bytes) without copying; the old data is freed.
void ASN1_STRING_set0(ASN1_STRING* str, void* data, int len);
// Type, content and flags of src into dst. 1, or 0.
int ASN1_STRING_copy(ASN1_STRING* dst, const ASN1_STRING* src);
// A copy, or null (also for a null argument).
ASN1_STRING* ASN1_STRING_dup(const ASN1_STRING* str);
// Length first, then content, then type: a - b for the first that differs.
int ASN1_STRING_cmp(const ASN1_STRING* a, const ASN1_STRING* b);
int ASN1_STRING_length(const ASN1_STRING* str);
void ASN1_STRING_length_set(ASN1_STRING* str, int len);
int ASN1_STRING_type(const ASN1_STRING* str);
unsigned char* ASN1_STRING_data(ASN1_STRING* str);

// The OCTET STRING names of ASN1_STRING_dup, _cmp and _set.
ASN1_OCTET_STRING* ASN1_OCTET_STRING_dup(const ASN1_OCTET_STRING* a);
int ASN1_OCTET_STRING_cmp(const ASN1_OCTET_STRING* a, const ASN1_OCTET_STRING* b);
int ASN1_OCTET_STRING_set(ASN1_OCTET_STRING* str, const unsigned char* data, int len);

// The decoding context of the older element readers. The helpers report
// through error (a reason number) and queue nothing; the caller does.
typedef struct asn1_legacy_ctx_st {
  const unsigned char* cursor;  // read position
  int at_eoc;                   // 1 once the end-of-contents was consumed
  int error;                    // reason to report when a step fails
  int header_bits;              // ASN1_get_object's result for the element
  int tag;
  int tag_class;
  long remaining;                      // content left in a definite element
  const unsigned char* end;            // end of input, or null when unknown
  const unsigned char* element_start;  // start of the piece being read
  const unsigned char** base;          // the caller's input pointer
  int depth;  // pieces of constructed strings around this element
} ASN1_LEGACY_CTX;

// 1 when count <= 0, or when the next two bytes are 00 00 (which are
// stepped over); else 0.
int ASN1_check_infinite_end(unsigned char** p, long count);
int ASN1_const_check_infinite_end(const unsigned char** p, long count);
// 1 when the element read through ctx ended cleanly, else 0 with error set.
int asn1_Finish(ASN1_LEGACY_CTX* ctx);
int asn1_const_Finish(ASN1_LEGACY_CTX* ctx);
// Reads a SEQUENCE header at ctx->cursor with *length bytes available,
// which the header's size is taken from. 1, or 0 with error set.
int asn1_GetSequence(ASN1_LEGACY_CTX* ctx, long* length);

}  // extern "C"

#endif  // CRYPTO_ASN1_ASN1_LIB_H_
