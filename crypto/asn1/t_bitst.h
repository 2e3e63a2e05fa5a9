// The set bits of a BIT STRING by name, through a table of named bits:
//
//   static const bit_name kUsage[] = {{0, "Digital Signature", "digitalSignature"},
//                                     {-1, nullptr, nullptr}};
//   ASN1_BIT_STRING_name_print(bio, usage, kUsage, 4);
//   ASN1_BIT_STRING_set_asc(usage, "digitalSignature", 1, kUsage);
//
// Tables are read only; no shared state.
#ifndef CRYPTO_ASN1_T_BITST_H_
#define CRYPTO_ASN1_T_BITST_H_

#include "crypto/asn1/asn1_lib.h"
#include "crypto/bio/bio.h"

extern "C" {

// One named bit; a table ends with a row whose long_name is null.
typedef struct bit_name_st {
  int bit;
  const char* long_name;
  const char* short_name;
} bit_name;

// Writes indent spaces, the long names of the set bits separated by ", ",
// then a newline. Returns 1 whatever the writes give.
int ASN1_BIT_STRING_name_print(BIO* bio, const ASN1_BIT_STRING* bs, const bit_name* table,
                               int indent);
// The bit of the first row whose short or long name is name, else -1.
int ASN1_BIT_STRING_num_asc(const char* name, const bit_name* table);
// Sets (value non-zero) or clears the named bit of bs (null: only looks
// the name up). 0 for an unknown name or without memory, else 1.
int ASN1_BIT_STRING_set_asc(ASN1_BIT_STRING* bs, const char* name, int value,
                            const bit_name* table);

}  // extern "C"

#endif  // CRYPTO_ASN1_T_BITST_H_
