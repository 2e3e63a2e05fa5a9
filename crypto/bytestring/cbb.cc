#include "crypto/bytestring/bytestring.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

namespace {

int cbb_init(CBB* cbb, uint8_t* buf, size_t cap, bool can_resize) {
  cbb_buffer_st* base = static_cast<cbb_buffer_st*>(malloc(sizeof(cbb_buffer_st)));
  if (base == nullptr) return 0;
  base->buf = buf;
  base->len = 0;
  base->cap = cap;
  base->can_resize = can_resize;
  CBB_zero(cbb);
  cbb->base = base;
  cbb->is_top_level = 1;
  return 1;
}

// Makes room for len more bytes and points *out at them without counting
// them. A resizable buffer doubles, or grows to exactly what is needed when
// doubling is not enough or overflows.
int cbb_buffer_reserve(cbb_buffer_st* base, uint8_t** out, size_t len) {
  if (base == nullptr) return 0;
  const size_t needed = base->len + len;
  if (needed < base->len) return 0;
  if (needed > base->cap) {
    if (!base->can_resize) return 0;
    size_t new_cap = base->cap * 2;
    if (new_cap < base->cap || new_cap < needed) new_cap = needed;
    uint8_t* new_buf = static_cast<uint8_t*>(realloc(base->buf, new_cap));
    if (new_buf == nullptr) return 0;
    base->buf = new_buf;
    base->cap = new_cap;
  }
  if (out != nullptr) *out = base->buf + base->len;
  return 1;
}

int cbb_buffer_add(cbb_buffer_st* base, uint8_t** out, size_t len) {
  if (!cbb_buffer_reserve(base, out, len)) return 0;
  base->len += len;
  return 1;
}

int cbb_buffer_add_u(cbb_buffer_st* base, uint32_t v, size_t len_len) {
  uint8_t* buf;
  if (!cbb_buffer_add(base, &buf, len_len)) return 0;
  for (size_t i = len_len - 1; i < len_len; i--) {
    buf[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
  return 1;
}

int cbb_add_u(CBB* cbb, uint32_t v, size_t len_len) {
  if (!CBB_flush(cbb)) return 0;
  return cbb_buffer_add_u(cbb->base, v, len_len);
}

int cbb_add_length_prefixed(CBB* cbb, CBB* out_contents, uint8_t len_len, bool is_asn1) {
  if (!CBB_flush(cbb)) return 0;
  const size_t offset = cbb->base->len;
  uint8_t* prefix_bytes;
  if (!cbb_buffer_add(cbb->base, &prefix_bytes, len_len)) return 0;
  memset(prefix_bytes, 0, len_len);
  CBB_zero(out_contents);
  out_contents->base = cbb->base;
  out_contents->offset = offset;
  out_contents->pending_len_len = len_len;
  out_contents->pending_is_asn1 = is_asn1;
  cbb->child = out_contents;
  return 1;
}

}  // namespace

extern "C" {

void CBB_zero(CBB* cbb) { memset(cbb, 0, sizeof(CBB)); }

int CBB_init(CBB* cbb, size_t initial_capacity) {
  uint8_t* buf = nullptr;
  if (initial_capacity > 0) {
    buf = static_cast<uint8_t*>(malloc(initial_capacity));
    if (buf == nullptr) return 0;
  }
  if (!cbb_init(cbb, buf, initial_capacity, true)) {
    free(buf);
    return 0;
  }
  return 1;
}

int CBB_init_fixed(CBB* cbb, uint8_t* buf, size_t len) { return cbb_init(cbb, buf, len, false); }

void CBB_cleanup(CBB* cbb) {
  if (cbb->base == nullptr) return;
  // Only the top-level CBB owns the buffer record.
  assert(cbb->is_top_level);
  if (cbb->base->can_resize) free(cbb->base->buf);
  free(cbb->base);
  cbb->base = nullptr;
}

int CBB_finish(CBB* cbb, uint8_t** out_data, size_t* out_len) {
  if (!cbb->is_top_level) return 0;
  if (!CBB_flush(cbb)) return 0;
  // A resizable buffer must reach the caller, or it would be lost.
  if (cbb->base->can_resize && (out_data == nullptr || out_len == nullptr)) return 0;
  if (out_data != nullptr) *out_data = cbb->base->buf;
  if (out_len != nullptr) *out_len = cbb->base->len;
  cbb->base->buf = nullptr;
  CBB_cleanup(cbb);
  return 1;
}

int CBB_flush(CBB* cbb) {
  if (cbb->base == nullptr) return 0;
  if (cbb->child == nullptr || cbb->child->pending_len_len == 0) return 1;

  CBB* child = cbb->child;
  if (!CBB_flush(child)) return 0;
  const size_t child_start = child->offset + child->pending_len_len;
  if (child_start < child->offset || child_start > cbb->base->len) return 0;
  size_t len = cbb->base->len - child_start;

  if (child->pending_is_asn1) {
    // One length byte was reserved: a longer form moves the contents up.
    uint8_t len_len;
    uint8_t initial_length_byte;
    assert(child->pending_len_len == 1);
    if (len > 0xfffffffe) {
      return 0;
    } else if (len > 0xffffff) {
      len_len = 5;
      initial_length_byte = 0x80 | 4;
    } else if (len > 0xffff) {
      len_len = 4;
      initial_length_byte = 0x80 | 3;
    } else if (len > 0xff) {
      len_len = 3;
      initial_length_byte = 0x80 | 2;
    } else if (len > 0x7f) {
      len_len = 2;
      initial_length_byte = 0x80 | 1;
    } else {
      len_len = 1;
      initial_length_byte = static_cast<uint8_t>(len);
      len = 0;
    }
    if (len_len != 1) {
      const size_t extra_bytes = len_len - 1;
      if (!cbb_buffer_add(cbb->base, nullptr, extra_bytes)) return 0;
      memmove(cbb->base->buf + child_start + extra_bytes, cbb->base->buf + child_start,
              cbb->base->len - extra_bytes - child_start);
    }
    cbb->base->buf[child->offset++] = initial_length_byte;
    child->pending_len_len = len_len - 1;
  }

  for (size_t i = child->pending_len_len - 1; i < child->pending_len_len; i--) {
    cbb->base->buf[child->offset + i] = static_cast<uint8_t>(len);
    len >>= 8;
  }
  if (len != 0) return 0;

  child->base = nullptr;
  cbb->child = nullptr;
  return 1;
}

const uint8_t* CBB_data(const CBB* cbb) {
  assert(cbb->child == nullptr);
  return cbb->base->buf + cbb->offset + cbb->pending_len_len;
}

size_t CBB_len(const CBB* cbb) {
  assert(cbb->child == nullptr);
  assert(cbb->offset + cbb->pending_len_len <= cbb->base->len);
  return cbb->base->len - cbb->offset - cbb->pending_len_len;
}

int CBB_add_u8_length_prefixed(CBB* cbb, CBB* out_contents) {
  return cbb_add_length_prefixed(cbb, out_contents, 1, false);
}

int CBB_add_u16_length_prefixed(CBB* cbb, CBB* out_contents) {
  return cbb_add_length_prefixed(cbb, out_contents, 2, false);
}

int CBB_add_u24_length_prefixed(CBB* cbb, CBB* out_contents) {
  return cbb_add_length_prefixed(cbb, out_contents, 3, false);
}

int CBB_add_asn1(CBB* cbb, CBB* out_contents, unsigned tag) {
  if ((tag & 0x1f) == 0x1f) return 0;  // high tag numbers are not supported
  if (!CBB_flush(cbb) || !CBB_add_u8(cbb, static_cast<uint8_t>(tag))) return 0;
  return cbb_add_length_prefixed(cbb, out_contents, 1, true);
}

int CBB_add_bytes(CBB* cbb, const uint8_t* data, size_t len) {
  uint8_t* dest;
  if (!CBB_flush(cbb) || !cbb_buffer_add(cbb->base, &dest, len)) return 0;
  if (len > 0) memcpy(dest, data, len);
  return 1;
}

int CBB_add_space(CBB* cbb, uint8_t** out_data, size_t len) {
  if (!CBB_flush(cbb) || !cbb_buffer_add(cbb->base, out_data, len)) return 0;
  return 1;
}

int CBB_reserve(CBB* cbb, uint8_t** out_data, size_t len) {
  if (!CBB_flush(cbb) || !cbb_buffer_reserve(cbb->base, out_data, len)) return 0;
  return 1;
}

int CBB_did_write(CBB* cbb, size_t len) {
  if (cbb->base == nullptr || cbb->child != nullptr) return 0;
  const size_t newlen = cbb->base->len + len;
  if (newlen < cbb->base->len || newlen > cbb->base->cap) return 0;
  cbb->base->len = newlen;
  return 1;
}

int CBB_add_u8(CBB* cbb, uint8_t value) { return cbb_add_u(cbb, value, 1); }

int CBB_add_u16(CBB* cbb, uint16_t value) { return cbb_add_u(cbb, value, 2); }

int CBB_add_u24(CBB* cbb, uint32_t value) { return cbb_add_u(cbb, value & 0xffffff, 3); }

void CBB_discard_child(CBB* cbb) {
  if (cbb->child == nullptr) return;
  cbb->base->len = cbb->child->offset;
  cbb->child->base = nullptr;
  cbb->child = nullptr;
}

int CBB_add_asn1_uint64(CBB* cbb, uint64_t value) {
  CBB child;
  if (!CBB_add_asn1(cbb, &child, CBS_ASN1_INTEGER)) return 0;
  bool started = false;
  for (size_t i = 0; i < 8; i++) {
    const uint8_t byte = static_cast<uint8_t>(value >> 8 * (7 - i));
    if (!started) {
      if (byte == 0) continue;  // leading zero
      // A set top bit would read as negative: a zero byte goes first.
      if ((byte & 0x80) != 0 && !CBB_add_u8(&child, 0)) return 0;
      started = true;
    }
    if (!CBB_add_u8(&child, byte)) return 0;
  }
  if (!started && !CBB_add_u8(&child, 0)) return 0;  // zero
  return CBB_flush(cbb);
}

}  // extern "C"
