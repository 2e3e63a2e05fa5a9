// The ASN1_OBJECT record of an OBJECT IDENTIFIER value: its allocation,
// reading and writing its DER element and content octets, and turning
// dotted-decimal text into content octets.
//
//   const uint8_t* p = der;
//   ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &p, der_len);  // null: error queued
//   ...
//   ASN1_OBJECT_free(obj);
//
// Records of the built-in registry have flags 0 and are never freed;
// records made at run time carry the heap flags below and are the caller's.
// No shared state: safe from any thread on distinct records.
#ifndef CRYPTO_ASN1_A_OBJECT_H_
#define CRYPTO_ASN1_A_OBJECT_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bio/bio.h"

extern "C" {

// What ASN1_OBJECT_free releases.
#define ASN1_OBJECT_FLAG_DYNAMIC 0x01          // the record itself
#define ASN1_OBJECT_FLAG_DYNAMIC_STRINGS 0x04  // short_name and long_name
#define ASN1_OBJECT_FLAG_DYNAMIC_DATA 0x08     // data

typedef struct asn1_object_st {
  const char* short_name;  // or null
  const char* long_name;   // or null
  int nid;                 // 0 when the object has none
  int length;              // content octets
  const unsigned char* data;  // content octets, no tag or length
  int flags;
} ASN1_OBJECT;

// A zeroed heap record, or null (malloc failure queued).
ASN1_OBJECT* ASN1_OBJECT_new(void);
// Frees what the flags mark; a built-in record (flags 0) is left alone.
void ASN1_OBJECT_free(ASN1_OBJECT* obj);
// A heap record holding copies of the content octets and of both names
// (absent names stay absent), or null.
ASN1_OBJECT* ASN1_OBJECT_create(int nid, const unsigned char* data, int len,
                                const char* short_name, const char* long_name);

// Reads len content octets at *inp into the record at *out when that is a
// heap record, else into a new one; advances *inp and stores the record in
// *out (when given). Null on bad octets (INVALID_OBJECT_ENCODING).
ASN1_OBJECT* c2i_ASN1_OBJECT(ASN1_OBJECT** out, const unsigned char** inp, long len);
// The same for one complete DER element within len bytes; *inp moves past
// the element.
ASN1_OBJECT* d2i_ASN1_OBJECT(ASN1_OBJECT** out, const unsigned char** inp, long len);
// The size of the DER element, or 0 for a null record or one without data.
// With outp the element is written at *outp, which advances; the caller
// provides room for the whole element.
int i2d_ASN1_OBJECT(const ASN1_OBJECT* obj, unsigned char** outp);

// Encodes dotted-decimal text (len characters, -1 for a C string) as
// content octets into out (null: only measure) of out_len bytes. The number
// of octets, or 0: with an error queued, except for an empty text and a
// first arc with one separator after it, which encode nothing.
int a2d_ASN1_OBJECT(unsigned char* out, int out_len, const char* text, int len);

// The object's name when the registry knows it, else its dotted numbers,
// into buf as OBJ_obj2txt does: the text's length, or 0.
int i2t_ASN1_OBJECT(char* buf, int buf_len, const ASN1_OBJECT* obj);
// Writes that text to bio ("NULL" for no object, "<INVALID>" for one that
// has no text). The characters written, or -1.
int i2a_ASN1_OBJECT(BIO* bio, const ASN1_OBJECT* obj);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_OBJECT_H_
