// proto2::internal::WireFormat: moves unknown fields between the wire and
// an UnknownFieldSet: reads any field into a set (or drops it), writes a
// set back and sizes it, and does the same for the unknown items of a
// message set. Generated classes call these for the fields their type does
// not know.
//
//   UnknownFieldSet set;
//   if (!WireFormat::SkipField(&input, tag, &set)) return false;
//   WireFormat::SerializeUnknownFields(set, &output);
//
// Stateless. Serialising or sizing a set that other threads only read is
// safe; the streams and a set being filled belong to the caller.
#ifndef NET_PROTO2_INTERNAL_WIRE_FORMAT_H_
#define NET_PROTO2_INTERNAL_WIRE_FORMAT_H_

#include "base/integral_types.h"

namespace proto2 {

class UnknownFieldSet;
template <typename Element>
class RepeatedField;

namespace io {
class CodedInputStream;
class CodedOutputStream;
}  // namespace io

namespace internal {

class WireFormat {
 public:
  // Reads the field whose tag was just read into unknown_fields (null:
  // drops it). A string or group field is added before its contents are
  // read, so a failure may leave it partly filled.
  static bool SkipField(io::CodedInputStream* input, uint32 tag, UnknownFieldSet* unknown_fields);
  // Reads fields up to the end of the message or of the enclosing group.
  static bool SkipMessage(io::CodedInputStream* input, UnknownFieldSet* unknown_fields);
  // One packed run of enum values: valid ones into values, the others as
  // unknown varint fields.
  static bool ReadPackedEnumPreserveUnknowns(io::CodedInputStream* input, uint32 field_number,
                                             bool (*is_valid)(int),
                                             UnknownFieldSet* unknown_fields,
                                             RepeatedField<int>* values);

  static void SerializeUnknownFields(const UnknownFieldSet& unknown_fields,
                                     io::CodedOutputStream* output);
  static uint8* SerializeUnknownFieldsToArray(const UnknownFieldSet& unknown_fields,
                                              uint8* target);
  static int ComputeUnknownFieldsSize(const UnknownFieldSet& unknown_fields);

  // The length-delimited fields as message-set items (type id = number);
  // other kinds are left out.
  static void SerializeUnknownMessageSetItems(const UnknownFieldSet& unknown_fields,
                                              io::CodedOutputStream* output);
  static uint8* SerializeUnknownMessageSetItemsToArray(const UnknownFieldSet& unknown_fields,
                                                       uint8* target);
  static int ComputeUnknownMessageSetItemsSize(const UnknownFieldSet& unknown_fields);

 private:
  WireFormat() = delete;
};

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_WIRE_FORMAT_H_
