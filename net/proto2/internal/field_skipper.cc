#include "net/proto2/internal/field_skipper.h"

#include "net/proto2/internal/wire_format.h"
#include "net/proto2/internal/wire_format_lite.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/unknown_field_set.h"

namespace proto2 {
namespace internal {

bool FieldSkipper::SkipField(io::CodedInputStream* input, uint32 tag) {
  return WireFormatLite::SkipField(input, tag);
}

bool FieldSkipper::SkipMessage(io::CodedInputStream* input) {
  return WireFormatLite::SkipMessage(input);
}

void FieldSkipper::SkipUnknownEnum(int /*field_number*/, int /*value*/) {}

bool UnknownFieldSetFieldSkipper::SkipField(io::CodedInputStream* input, uint32 tag) {
  return WireFormat::SkipField(input, tag, unknown_fields_);
}

bool UnknownFieldSetFieldSkipper::SkipMessage(io::CodedInputStream* input) {
  return WireFormat::SkipMessage(input, unknown_fields_);
}

void UnknownFieldSetFieldSkipper::SkipUnknownEnum(int field_number, int value) {
  // Without a set the value is dropped, as SkipField drops fields then.
  if (unknown_fields_ == nullptr) return;
  unknown_fields_->AddVarint(field_number, static_cast<uint64>(static_cast<int64>(value)));
}

bool CodedOutputStreamFieldSkipper::SkipField(io::CodedInputStream* input, uint32 tag) {
  return WireFormatLite::SkipField(input, tag, unknown_fields_);
}

bool CodedOutputStreamFieldSkipper::SkipMessage(io::CodedInputStream* input) {
  return WireFormatLite::SkipMessage(input, unknown_fields_);
}

void CodedOutputStreamFieldSkipper::SkipUnknownEnum(int field_number, int value) {
  unknown_fields_->WriteVarint32(
      WireFormatLite::MakeTag(field_number, WireFormatLite::WIRETYPE_VARINT));
  unknown_fields_->WriteVarint64(static_cast<uint64>(static_cast<int64>(value)));
}

}  // namespace internal
}  // namespace proto2
