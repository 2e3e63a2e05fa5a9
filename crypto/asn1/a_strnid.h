// Which character string types an attribute of a distinguished name (or
// one of a few other attributes) may take and how long it may be, looked
// up by NID, with rows added at run time and a process-wide mask that
// further restricts the types.
//
//   ASN1_STRING* cn = ASN1_STRING_set_by_NID(nullptr, text, -1, MBSTRING_UTF8,
//                                            NID_commonName);
//
// Thread-safe: the run-time rows are behind a reader-writer lock and the
// mask is atomic. A row returned by ASN1_STRING_TABLE_get stays valid
// until ASN1_STRING_TABLE_cleanup, which callers run alone.
#ifndef CRYPTO_ASN1_A_STRNID_H_
#define CRYPTO_ASN1_A_STRNID_H_

#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/asn1_lib.h"

extern "C" {

// Flags of a row: made at run time; the global mask is not applied.
#define STABLE_FLAGS_MALLOC 0x01
#define STABLE_NO_MASK 0x02

typedef struct asn1_string_table_st {
  int nid;
  long min_chars;  // checked when above 0
  long max_chars;  // checked when above 0
  unsigned long mask;   // allowed types as type bits
  unsigned long flags;
} ASN1_STRING_TABLE;

// Converts the text (see ASN1_mbstring_ncopy) under the NID's row, or under
// the directory types for a NID without one; the global mask applies
// unless the row says otherwise. The string (*out, reused, or a new one),
// or null with an error queued.
ASN1_STRING* ASN1_STRING_set_by_NID(ASN1_STRING** out, const unsigned char* in, int len,
                                    int inform, int nid);

// The row of the NID (a run-time one first), or null.
ASN1_STRING_TABLE* ASN1_STRING_TABLE_get(int nid);
// Adds or changes the run-time row of the NID (starting from the built-in
// row when there is one); -1 leaves min or max as they were. 1, or 0.
int ASN1_STRING_TABLE_add(int nid, long min, long max, unsigned long mask, unsigned long flags);
// Frees the run-time rows.
void ASN1_STRING_TABLE_cleanup(void);

// The global mask: initially UTF8String only.
void ASN1_STRING_set_default_mask(unsigned long mask);
unsigned long ASN1_STRING_get_default_mask(void);
// Sets the mask from "MASK:" and a number in C notation, "nombstr",
// "pkix", "utf8only" or "default". 1, or 0 with the mask unchanged.
int ASN1_STRING_set_default_mask_asc(const char* text);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_STRNID_H_
