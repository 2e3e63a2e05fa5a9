// BER to DER: removes indefinite lengths, joining the fragments of
// indefinite-length strings into one primitive element. Definite-length
// constructed strings are copied as they are.
#include "crypto/bytestring/bytestring.h"

namespace {

// Deeper input is refused, so that the recursion stays bounded.
constexpr unsigned kMaxDepth = 2048;

// Whether tag is a universal type other than SEQUENCE and SET, whose
// indefinite-length fragments are joined.
bool is_string_type(unsigned tag) {
  if ((tag & 0xc0) != 0) return false;
  switch (tag & 0x1f) {
    case 16:  // SEQUENCE
    case 17:  // SET
      return false;
    default:
      return true;
  }
}

// A header alone whose length is indefinite.
bool is_indefinite_header(const CBS* element, size_t header_len) {
  return CBS_len(element) == header_len && header_len > 0 &&
         CBS_data(element)[header_len - 1] == 0x80;
}

// Sets *ber_found when some element in in, at any depth, has an indefinite
// length.
int cbs_find_ber(const CBS* orig_in, bool* ber_found, unsigned depth) {
  if (depth > kMaxDepth) return 0;
  CBS in = *orig_in;
  *ber_found = false;
  while (CBS_len(&in) > 0) {
    CBS contents;
    unsigned tag;
    size_t header_len;
    if (!CBS_get_any_ber_asn1_element(&in, &contents, &tag, &header_len)) return 0;
    if (is_indefinite_header(&contents, header_len)) {
      *ber_found = true;
      return 1;
    }
    if ((tag & CBS_ASN1_CONSTRUCTED) != 0) {
      if (!CBS_skip(&contents, header_len) || !cbs_find_ber(&contents, ber_found, depth + 1)) {
        return 0;
      }
      if (*ber_found) return 1;
    }
  }
  return 1;
}

bool is_eoc(size_t header_len, const CBS* contents) {
  return header_len == 2 && CBS_len(contents) == 2 && CBS_data(contents)[0] == 0 &&
         CBS_data(contents)[1] == 0;
}

// Converts the elements of in into out. With squash_header the elements'
// headers are dropped (their contents join the enclosing string); with
// looking_for_eoc the run ends at an end-of-contents marker, which must
// come.
int cbs_convert_ber(CBS* in, CBB* out, bool squash_header, bool looking_for_eoc, unsigned depth) {
  if (depth > kMaxDepth) return 0;
  while (CBS_len(in) > 0) {
    CBS contents;
    unsigned tag;
    size_t header_len;
    if (!CBS_get_any_ber_asn1_element(in, &contents, &tag, &header_len)) return 0;
    CBB* out_contents = out;
    CBB out_contents_storage;

    if (CBS_len(&contents) == header_len) {
      if (is_eoc(header_len, &contents)) return looking_for_eoc;
      if (is_indefinite_header(&contents, header_len)) {
        bool squash_child_headers = is_string_type(tag);
        // An implicitly tagged indefinite-length string: the first child
        // tells the type.
        if ((tag & 0xc0) == CBS_ASN1_CONTEXT_SPECIFIC && (tag & CBS_ASN1_CONSTRUCTED) != 0) {
          CBS in_copy = *in;
          CBS inner_contents;
          unsigned inner_tag;
          size_t inner_header_len;
          if (!CBS_get_any_ber_asn1_element(&in_copy, &inner_contents, &inner_tag,
                                            &inner_header_len)) {
            return 0;
          }
          if (CBS_len(&inner_contents) > inner_header_len && is_string_type(inner_tag)) {
            squash_child_headers = true;
          }
        }
        if (!squash_header) {
          unsigned out_tag = tag;
          if (squash_child_headers) out_tag &= ~CBS_ASN1_CONSTRUCTED;
          if (!CBB_add_asn1(out, &out_contents_storage, out_tag)) return 0;
          out_contents = &out_contents_storage;
        }
        if (!cbs_convert_ber(in, out_contents, squash_child_headers, true, depth + 1)) return 0;
        if (out_contents != out && !CBB_flush(out)) return 0;
        continue;
      }
    }

    if (!squash_header) {
      if (!CBB_add_asn1(out, &out_contents_storage, tag)) return 0;
      out_contents = &out_contents_storage;
    }
    if (!CBS_skip(&contents, header_len)) return 0;
    if ((tag & CBS_ASN1_CONSTRUCTED) != 0) {
      if (!cbs_convert_ber(&contents, out_contents, false, false, depth + 1)) return 0;
    } else if (!CBB_add_bytes(out_contents, CBS_data(&contents), CBS_len(&contents))) {
      return 0;
    }
    if (out_contents != out && !CBB_flush(out)) return 0;
  }
  return !looking_for_eoc;
}

}  // namespace

extern "C" {

int CBS_asn1_ber_to_der(CBS* in, uint8_t** out, size_t* out_len) {
  bool conversion_needed;
  if (!cbs_find_ber(in, &conversion_needed, 0)) return 0;
  if (!conversion_needed) {
    *out = nullptr;
    *out_len = 0;
    return 1;
  }
  CBB cbb;
  if (!CBB_init(&cbb, CBS_len(in))) return 0;
  if (!cbs_convert_ber(in, &cbb, false, false, 0)) {
    CBB_cleanup(&cbb);
    return 0;
  }
  if (!CBB_finish(&cbb, out, out_len)) {
    CBB_cleanup(&cbb);
    return 0;
  }
  return 1;
}

}  // extern "C"
