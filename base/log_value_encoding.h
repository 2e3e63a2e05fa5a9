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
// cursor).
bool EncodeVarint(Bytes* b, uint64 v);
bool EncodeTypeTag(Bytes* b, int field, WireType type);
// Tag with the length-delimited type, the varint length, and a check that
// length more bytes fit.
bool EncodeHeader(Bytes* b, int field, size_t length);
bool EncodeNum(Bytes* b, int field, uint64 v);
bool EncodeDouble(Bytes* b, int field, double v);
bool EncodeByteArray(Bytes* b, const char* data, size_t length);
bool EncodeString(Bytes* b, int field, const char* data, size_t length);
bool EncodeIfNonDefault(Bytes* b, int field, int value, int default_value);

// Bytes of the format item for f: 0 when every field has its default,
// otherwise the item's tag and length plus two bytes per non-default field.
int FormatSize(const FormatFields& f);
// Writes the format item (nothing for all defaults).
bool EncodeFormat(Bytes* b, const FormatFields& f);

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
