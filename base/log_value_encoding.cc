#include "base/log_value_encoding.h"

#include <string.h>

#include <charconv>

#include "base/raw_logging.h"

namespace base_logging {
namespace {

const FormatFields kDefaultFormat;

// Appends [begin, end) to *out when it fits below out_end in full (with one
// byte to spare); false otherwise.
bool AppendWhole(const char* begin, const char* end, char** out, char* out_end) {
  const size_t n = static_cast<size_t>(end - begin);
  if (n >= static_cast<size_t>(out_end - *out)) return false;
  memcpy(*out, begin, n);
  *out += n;
  return true;
}

// printf's "%#llo", "%#llx", "%lld" and "%llu" without the C library's
// formatter: the text of a log line must not depend on the locale.
char* FormatInteger(uint64 bits, bool is_signed, int base, char* buf, char* end) {
  if (base == 8 || base == 16) {
    if (bits != 0) {
      *buf++ = '0';
      if (base == 16) *buf++ = 'x';
    }
    return std::to_chars(buf, end, bits, base).ptr;
  }
  if (is_signed) return std::to_chars(buf, end, static_cast<int64>(bits)).ptr;
  return std::to_chars(buf, end, bits).ptr;
}

// printf's "%.*e", "%.*f" or "%.*g" in the "C" locale; null when buf is too
// short.
char* FormatDouble(double v, const FormatFields& f, char* buf, char* end) {
  std::chars_format style = std::chars_format::general;
  if (f.scientific) {
    style = std::chars_format::scientific;
  } else if (f.fixed) {
    style = std::chars_format::fixed;
  }
  std::to_chars_result r = std::to_chars(buf, end, v, style, EncodedPrecision(f.precision));
  return r.ec == std::errc() ? r.ptr : nullptr;
}

}  // namespace

bool EncodeDouble(Bytes* b, int field, double v) {
  if (!EncodeTypeTag(b, field, kWireFixed64) || !Ensure(*b, 8)) return false;
  uint64 bits;
  memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) {
    *b->ptr++ = static_cast<char>(bits >> (8 * i));
  }
  return true;
}

bool EncodeFormatFields(Bytes* b, const FormatFields& f) {
  const int format_size = FormatSize(f);
  const char* init = b->ptr;
  if (!EncodeHeader(b, kLogValueFormat, static_cast<size_t>(format_size - 2)) ||
      !EncodeIfNonDefault(b, kFormatBase, f.base, kDefaultFormat.base) ||
      !EncodeIfNonDefault(b, kFormatPrecision, EncodedPrecision(f.precision),
                          kDefaultFormat.precision) ||
      !EncodeIfNonDefault(b, kFormatFixed, f.fixed, kDefaultFormat.fixed) ||
      !EncodeIfNonDefault(b, kFormatScientific, f.scientific,
                          kDefaultFormat.scientific)) {
    return false;
  }
  RAW_CHECK(b->ptr == init + format_size, "bad format size");
  return true;
}

bool DecodeVarint(const char** p, const char* end, uint64* v) {
  uint64 result = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (*p >= end) return false;
    const uint8 byte = static_cast<uint8>(*(*p)++);
    result |= static_cast<uint64>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      *v = result;
      return true;
    }
  }
  return false;
}

bool DecodeProtoItem(const char** p, const char* end, ProtoItem* item) {
  uint64 tag;
  if (!DecodeVarint(p, end, &tag) || tag >= 0xFFFFFFFFu) return false;
  item->tag = static_cast<uint32>(tag);
  switch (item->wire_type()) {
    case kWireVarint:
      return DecodeVarint(p, end, &item->varint);
    case kWireFixed64: {
      if (end - *p < 8) return false;
      uint64 bits = 0;
      for (int i = 0; i < 8; ++i) {
        bits |= static_cast<uint64>(static_cast<uint8>((*p)[i])) << (8 * i);
      }
      memcpy(&item->fixed64, &bits, 8);
      *p += 8;
      return true;
    }
    case kWireLengthDelimited: {
      uint64 length;
      if (!DecodeVarint(p, end, &length)) return false;
      if (length > static_cast<uint64>(end - *p)) return false;
      item->data = *p;
      item->length = static_cast<size_t>(length);
      *p += length;
      return true;
    }
    default:
      return false;
  }
}

bool DecodeFormat(const char* begin, const char* end, FormatFields* f) {
  *f = FormatFields();
  const char* p = begin;
  while (p < end) {
    ProtoItem item;
    if (!DecodeProtoItem(&p, end, &item)) return false;
    if (item.wire_type() != kWireVarint) continue;
    switch (item.field()) {
      case kFormatPrecision:
        f->precision = static_cast<int>(item.varint);
        break;
      case kFormatFixed:
        f->fixed = item.varint != 0;
        break;
      case kFormatBase:
        f->base = static_cast<int>(item.varint);
        break;
      case kFormatScientific:
        f->scientific = item.varint != 0;
        break;
      default:
        break;
    }
  }
  return true;
}

bool PrintValue(const char* begin, const char* end, char** out, char* out_end) {
  // Decode the record: the last value item counts.
  ProtoItem value;
  bool have_value = false;
  FormatFields format;
  const char* p = begin;
  while (p < end) {
    ProtoItem item;
    if (!DecodeProtoItem(&p, end, &item)) break;
    if (item.field() == kLogValueFormat && item.wire_type() == kWireLengthDelimited) {
      DecodeFormat(item.data, item.data + item.length, &format);
    } else if (item.field() >= kLogValueString &&
               item.field() <= kLogValueStringLiteral) {
      value = item;
      have_value = true;
    }
  }
  if (!have_value) return true;
  if (*out >= out_end) return false;

  char buf[512];
  char* text_end = nullptr;
  switch (value.field()) {
    case kLogValueString:
    case kLogValueStringLiteral: {
      if (value.wire_type() != kWireLengthDelimited) return true;
      size_t n = value.length;
      const size_t room = static_cast<size_t>(out_end - *out);
      if (n > room) n = room;
      if (n > 0) memcpy(*out, value.data, n);
      *out += n;
      return true;
    }
    case kLogValueSigned:
    case kLogValueUnsigned:
      if (value.wire_type() != kWireVarint) return true;
      text_end = FormatInteger(value.varint, value.field() == kLogValueSigned,
                               format.base, buf, buf + sizeof buf);
      break;
    case kLogValueDouble:
      if (value.wire_type() != kWireFixed64) return true;
      text_end = FormatDouble(value.fixed64, format, buf, buf + sizeof buf);
      if (text_end == nullptr) return false;
      break;
    case kLogValueBool: {
      if (value.wire_type() != kWireVarint) return true;
      const char* text = value.varint != 0 ? "true" : "false";
      return AppendWhole(text, text + strlen(text), out, out_end);
    }
    default:
      return true;
  }
  return AppendWhole(buf, text_end, out, out_end);
}

char* PrintEvent(const char* begin, const char* end, char* out, char* out_end) {
  const char* p = begin;
  while (p < end) {
    ProtoItem item;
    if (!DecodeProtoItem(&p, end, &item)) break;
    if (item.field() != kLogValue || item.wire_type() != kWireLengthDelimited) continue;
    if (!PrintValue(item.data, item.data + item.length, &out, out_end)) break;
  }
  return out;
}

}  // namespace base_logging
