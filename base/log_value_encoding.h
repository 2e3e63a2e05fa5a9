// The typed record of a log message's values.
//
// Values inserted into a log message are not turned into text at once: each
// is appended, with its type and formatting options, to a compact record in
// the wire format of protocol messages (tags, varints, length-delimited
// items). The record is printed into the line when the message is flushed
// and handed, undecoded, to log sinks, which may decode it with the
// functions below.
//
// Schema: a sequence of items with field 7 (length-delimited), each holding
// one value record: a value item (field 1 string, 2 signed integer, 3
// unsigned integer, 4 double, 5 bool, 6 string literal) and an optional
// format item (field 15) whose fields are 1 precision, 2 fixed, 3 base,
// 4 scientific, each written only when it differs from its default.
//
// Everything here works on caller-supplied buffers: no allocation, no lock.
#ifndef BASE_LOG_VALUE_ENCODING_H_
#define BASE_LOG_VALUE_ENCODING_H_

#include <stddef.h>
#include <string.h>

#include "base/integral_types.h"

namespace base_logging {

// How an integer or floating value is to be printed.
struct FormatFields {
  int base = 10;       // 8, 10 or 16
  int precision = 6;   // digits, as for printf
  bool fixed = false;
  bool scientific = false;
};

enum WireType { kWireVarint = 0, kWireFixed64 = 1, kWireLengthDelimited = 2 };

// Field numbers of the record.
enum LogValueField {
  kLogValueString = 1,
  kLogValueSigned = 2,
  kLogValueUnsigned = 3,
  kLogValueDouble = 4,
  kLogValueBool = 5,
  kLogValueStringLiteral = 6,
  kLogValue = 7,  // the item wrapping one value record
  kLogValueFormat = 15,
};

// Fields of the format record.
enum LogFormatField {
  kFormatPrecision = 1,
  kFormatFixed = 2,
  kFormatBase = 3,
  kFormatScientific = 4,
};

// Room reserved for the two headers of a string value: the value item's tag
// and length, and the string field's tag and length.
const int kMaxSpaceForStringValuePrefix = 8;

// A cursor over a writable byte range.
struct Bytes {
  char* ptr;
  char* end;
};

inline size_t Available(const Bytes& b) { return static_cast<size_t>(b.end - b.ptr); }
inline bool Ensure(const Bytes& b, size_t n) { return Available(b) >= n; }

// Number of bytes of the varint form of v (1 to 10).
inline int VarintSize(uint64 v) {
  int n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// The encoders advance b->ptr and return true, or return false when the
// range is too short (b->ptr is then unspecified; callers discard the
// cursor). They are inline: every inserted value runs several of them.

inline bool EncodeVarint(Bytes* b, uint64 v) {
  if (!Ensure(*b, static_cast<size_t>(VarintSize(v)))) return false;
  while (v >= 0x80) {
    *b->ptr++ = static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  *b->ptr++ = static_cast<char>(v);
  return true;
}

inline bool EncodeTypeTag(Bytes* b, int field, WireType type) {
  return EncodeVarint(b, (static_cast<uint64>(field) << 3) | type);
}

// Tag with the length-delimited type, the varint length, and a check that
// length more bytes fit.
inline bool EncodeHeader(Bytes* b, int field, size_t length) {
  return EncodeTypeTag(b, field, kWireLengthDelimited) && EncodeVarint(b, length) &&
         Ensure(*b, length);
}

inline bool EncodeNum(Bytes* b, int field, uint64 v) {
  return EncodeTypeTag(b, field, kWireVarint) && EncodeVarint(b, v);
}

inline bool EncodeByteArray(Bytes* b, const char* data, size_t length) {
  if (!Ensure(*b, length)) return false;
  if (length > 0) memcpy(b->ptr, data, length);
  b->ptr += length;
  return true;
}

inline bool EncodeString(Bytes* b, int field, const char* data, size_t length) {
  return EncodeHeader(b, field, length) && EncodeByteArray(b, data, length);
}

inline bool EncodeIfNonDefault(Bytes* b, int field, int value, int default_value) {
  if (value == default_value) return true;
  return EncodeNum(b, field, static_cast<uint64>(value));
}

bool EncodeDouble(Bytes* b, int field, double v);

// The precision as a format record holds it: at most 127, so that it takes
// one byte; a negative precision means the default, as it does for printf.
inline int EncodedPrecision(int precision) {
  if (precision < 0) return FormatFields().precision;
  return precision > 127 ? 127 : precision;
}

// Bytes of the format item for f: 0 when every field has its default,
// otherwise the item's tag and length plus two bytes per non-default field.
inline int FormatSize(const FormatFields& f) {
  const FormatFields defaults;
  const int fields = (f.base != defaults.base) +
                     (EncodedPrecision(f.precision) != defaults.precision) +
                     (f.fixed != defaults.fixed) + (f.scientific != defaults.scientific);
  return fields == 0 ? 0 : 2 + 2 * fields;
}

// Writes the format item (nothing for all defaults).
bool EncodeFormatFields(Bytes* b, const FormatFields& f);
inline bool EncodeFormat(Bytes* b, const FormatFields& f) {
  return FormatSize(f) == 0 || EncodeFormatFields(b, f);
}

// One decoded item: its tag, and its varint, its double or its content.
struct ProtoItem {
  uint32 tag = 0;
  uint64 varint = 0;
  double fixed64 = 0;
  const char* data = nullptr;  // content of a length-delimited item
  size_t length = 0;

  int field() const { return static_cast<int>(tag >> 3); }
  int wire_type() const { return static_cast<int>(tag & 7); }
};

// The decoders advance *p (never past end) and return false on malformed or
// truncated input.
bool DecodeVarint(const char** p, const char* end, uint64* v);
bool DecodeProtoItem(const char** p, const char* end, ProtoItem* item);
// Reads a format record; unknown fields are ignored.
bool DecodeFormat(const char* begin, const char* end, FormatFields* f);

// Prints one value record at *out (room up to out_end) and advances *out.
// Returns false when printing must stop: no room was left, or a number or
// bool did not fit whole. A record without a value prints nothing and
// returns true.
bool PrintValue(const char* begin, const char* end, char** out, char* out_end);

// Prints every value of an encoded record back to back at out, within
// out_end; returns the end of the text. Items that are not values are
// skipped; printing ends at the first malformed item or when a value does
// not fit.
char* PrintEvent(const char* begin, const char* end, char* out, char* out_end);

}  // namespace base_logging

#endif  // BASE_LOG_VALUE_ENCODING_H_
