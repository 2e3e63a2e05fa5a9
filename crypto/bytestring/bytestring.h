// Byte strings: CBS, a read-only cursor over bytes consumed from the front,
// and CBB, a builder that appends to a growable or fixed buffer and opens
// length-prefixed children whose length is written when the child is
// finished. On them sit a DER element reader with single-octet identifiers,
// readers of optional elements and of INTEGERs that fit 64 bits, and a
// converter from BER (indefinite lengths) to DER.
//
//   CBS cbs, seq;
//   CBS_init(&cbs, der, der_len);
//   uint64_t version;
//   if (!CBS_get_asn1(&cbs, &seq, CBS_ASN1_SEQUENCE) ||
//       !CBS_get_asn1_uint64(&seq, &version)) { ... malformed }
//
//   CBB cbb, child;
//   uint8_t* out;
//   size_t out_len;
//   if (!CBB_init(&cbb, 64) || !CBB_add_asn1(&cbb, &child, CBS_ASN1_SEQUENCE) ||
//       !CBB_add_asn1_uint64(&child, 1) || !CBB_finish(&cbb, &out, &out_len)) {
//     CBB_cleanup(&cbb);
//   }
//
// Operations return 1 or 0 and queue no errors. Both types live on the
// caller's stack and belong to one thread at a time. Cleaning up a child,
// or asking a CBB with an open child for its data, ends the process through
// an assertion.
#ifndef CRYPTO_BYTESTRING_BYTESTRING_H_
#define CRYPTO_BYTESTRING_BYTESTRING_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef struct cbs_st {
  const uint8_t* data;  // first unread byte
  size_t len;           // unread bytes
} CBS;

// The buffer shared by a top-level CBB and its children.
struct cbb_buffer_st {
  uint8_t* buf;
  size_t len;       // bytes written
  size_t cap;       // capacity of buf
  char can_resize;  // buf belongs to the builder and may be reallocated
};

typedef struct cbb_st CBB;
struct cbb_st {
  struct cbb_buffer_st* base;  // null once finished, cleaned up or detached
  CBB* child;                  // the child whose length is still open
  size_t offset;               // where this CBB's pending length prefix starts
  uint8_t pending_len_len;     // bytes of that prefix, 0 when none
  char pending_is_asn1;        // the prefix is an ASN.1 length
  char is_top_level;           // made by CBB_init or CBB_init_fixed
};

// Identifier octets: class in 0xc0, constructed bit 0x20, tag number in the
// low five bits.
#define CBS_ASN1_BOOLEAN 0x1
#define CBS_ASN1_INTEGER 0x2
#define CBS_ASN1_OCTETSTRING 0x4
#define CBS_ASN1_CONSTRUCTED 0x20
#define CBS_ASN1_SEQUENCE (0x10 | CBS_ASN1_CONSTRUCTED)
#define CBS_ASN1_SET (0x11 | CBS_ASN1_CONSTRUCTED)
#define CBS_ASN1_CONTEXT_SPECIFIC 0x80

// Reader. Getters consume what they return and, when too few bytes remain,
// fail without consuming.
void CBS_init(CBS* cbs, const uint8_t* data, size_t len);
const uint8_t* CBS_data(const CBS* cbs);
size_t CBS_len(const CBS* cbs);
int CBS_skip(CBS* cbs, size_t len);
// Big-endian integers of 1, 2, 3 and 4 bytes.
int CBS_get_u8(CBS* cbs, uint8_t* out);
int CBS_get_u16(CBS* cbs, uint16_t* out);
int CBS_get_u24(CBS* cbs, uint32_t* out);
int CBS_get_u32(CBS* cbs, uint32_t* out);
// out becomes a view of the next len bytes.
int CBS_get_bytes(CBS* cbs, CBS* out, size_t len);
int CBS_copy_bytes(CBS* cbs, uint8_t* out, size_t len);
// A 1-, 2- or 3-byte length, then that many bytes as out. When the body is
// short the length stays consumed.
int CBS_get_u8_length_prefixed(CBS* cbs, CBS* out);
int CBS_get_u16_length_prefixed(CBS* cbs, CBS* out);
int CBS_get_u24_length_prefixed(CBS* cbs, CBS* out);
// Frees *out_ptr, then stores a heap copy of the remaining bytes there (null
// and 0 for none). Consumes nothing.
int CBS_stow(const CBS* cbs, uint8_t** out_ptr, size_t* out_len);
// Frees *out_ptr, then stores a terminated heap copy of the remaining bytes
// up to the first zero byte there. Consumes nothing.
int CBS_strdup(const CBS* cbs, char** out_ptr);
int CBS_contains_zero_byte(const CBS* cbs);
// Equal length and contents, compared in constant time.
int CBS_mem_equal(const CBS* cbs, const uint8_t* data, size_t len);

// DER elements. The any-element readers return header and contents in out
// (each out pointer may be null); the BER form also accepts a constructed
// indefinite-length header, returned alone with its contents left in cbs.
int CBS_get_any_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len);
int CBS_get_any_ber_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len);
// The next element must carry tag_value; out (may be null) gets its
// contents. A mismatching element is consumed all the same.
int CBS_get_asn1(CBS* cbs, CBS* out, unsigned tag_value);
// The same, out keeping the header.
int CBS_get_asn1_element(CBS* cbs, CBS* out, unsigned tag_value);
// Whether the next byte is tag_value; consumes nothing.
int CBS_peek_asn1_tag(const CBS* cbs, unsigned tag_value);
// A non-negative, minimally encoded INTEGER below 2^64.
int CBS_get_asn1_uint64(CBS* cbs, uint64_t* out);
// The element tagged tag when it comes next (*out_present 1), else nothing
// consumed (*out_present 0; out_present may be null).
int CBS_get_optional_asn1(CBS* cbs, CBS* out, int* out_present, unsigned tag);
// An explicitly tagged OCTET STRING; absent: out is empty.
int CBS_get_optional_asn1_octet_string(CBS* cbs, CBS* out, int* out_present, unsigned tag);
// An explicitly tagged INTEGER; absent: default_value.
int CBS_get_optional_asn1_uint64(CBS* cbs, uint64_t* out, unsigned tag, uint64_t default_value);
// An explicitly tagged DER BOOLEAN (00 or ff); absent: default_value.
int CBS_get_optional_asn1_bool(CBS* cbs, int* out, unsigned tag, int default_value);

// Converts the BER in in to DER in a new heap block *out. Input without
// indefinite lengths needs no conversion: *out is then null and *out_len 0,
// and the caller keeps using in. Nesting is limited to 2048 levels.
int CBS_asn1_ber_to_der(CBS* in, uint8_t** out, size_t* out_len);

// Builder.
// Zeroes every field so that CBB_cleanup is safe before any init.
void CBB_zero(CBB* cbb);
int CBB_init(CBB* cbb, size_t initial_capacity);
// Over the caller's buffer, which never grows.
int CBB_init_fixed(CBB* cbb, uint8_t* buf, size_t len);
// Frees the buffer (unless fixed); no effect after finish or cleanup.
void CBB_cleanup(CBB* cbb);
// Flushes and hands the buffer to the caller (the caller's own buffer for a
// fixed CBB). A resizable CBB needs both out pointers; when it fails the
// caller still owns the CBB and cleans it up.
int CBB_finish(CBB* cbb, uint8_t** out_data, size_t* out_len);
// Writes the lengths of the open children and detaches them.
int CBB_flush(CBB* cbb);
// This CBB's contents, after its own pending prefix; no child may be open.
const uint8_t* CBB_data(const CBB* cbb);
size_t CBB_len(const CBB* cbb);
// Open a child behind a 1-, 2- or 3-byte big-endian length.
int CBB_add_u8_length_prefixed(CBB* cbb, CBB* out_contents);
int CBB_add_u16_length_prefixed(CBB* cbb, CBB* out_contents);
int CBB_add_u24_length_prefixed(CBB* cbb, CBB* out_contents);
// Writes the identifier octet tag and opens a child behind an ASN.1 length
// (one byte reserved, widened when the child is flushed).
int CBB_add_asn1(CBB* cbb, CBB* out_contents, unsigned tag);
int CBB_add_bytes(CBB* cbb, const uint8_t* data, size_t len);
// Appends len unwritten bytes and points *out_data at them.
int CBB_add_space(CBB* cbb, uint8_t** out_data, size_t len);
// Makes room for len bytes at *out_data without counting them; CBB_did_write
// then counts what was written there.
int CBB_reserve(CBB* cbb, uint8_t** out_data, size_t len);
int CBB_did_write(CBB* cbb, size_t len);
int CBB_add_u8(CBB* cbb, uint8_t value);
int CBB_add_u16(CBB* cbb, uint16_t value);
// The low 24 bits.
int CBB_add_u24(CBB* cbb, uint32_t value);
// Drops the open child, its prefix and contents.
void CBB_discard_child(CBB* cbb);
// A DER INTEGER of value.
int CBB_add_asn1_uint64(CBB* cbb, uint64_t value);

}  // extern "C"

#endif  // CRYPTO_BYTESTRING_BYTESTRING_H_
