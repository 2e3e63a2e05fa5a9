#include "crypto/asn1/t_bitst.h"

#include <string.h>

#include "crypto/asn1/a_bitstr.h"

extern "C" {

int ASN1_BIT_STRING_name_print(BIO* bio, const ASN1_BIT_STRING* bs, const bit_name* table,
                               int indent) {
  BIO_printf(bio, "%*s", indent, "");
  bool first = true;
  for (const bit_name* row = table; row->long_name != nullptr; row++) {
    if (!ASN1_BIT_STRING_get_bit(bs, row->bit)) continue;
    if (!first) BIO_puts(bio, ", ");
    BIO_puts(bio, row->long_name);
    first = false;
  }
  BIO_puts(bio, "\n");
  return 1;
}

int ASN1_BIT_STRING_num_asc(const char* name, const bit_name* table) {
  for (const bit_name* row = table; row->long_name != nullptr; row++) {
    if (strcmp(row->long_name, name) == 0 ||
        (row->short_name != nullptr && strcmp(row->short_name, name) == 0)) {
      return row->bit;
    }
  }
  return -1;
}

int ASN1_BIT_STRING_set_asc(ASN1_BIT_STRING* bs, const char* name, int value,
                            const bit_name* table) {
  const int bit = ASN1_BIT_STRING_num_asc(name, table);
  if (bit < 0) return 0;
  if (bs != nullptr && !ASN1_BIT_STRING_set_bit(bs, bit, value)) return 0;
  return 1;
}

}  // extern "C"
