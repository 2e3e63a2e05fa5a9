// Field skippers: what the extension parser does with a field it cannot
// use, behind one small virtual interface. FieldSkipper drops the field,
// UnknownFieldSetFieldSkipper keeps it in an UnknownFieldSet, and
// CodedOutputStreamFieldSkipper copies it, tag included, to a stream (the
// raw unknown-field bytes of a lite message).
//
// A skipper holds its target without owning it and keeps no other state;
// it belongs to the thread that parses.
#ifndef NET_PROTO2_INTERNAL_FIELD_SKIPPER_H_
#define NET_PROTO2_INTERNAL_FIELD_SKIPPER_H_

#include "base/integral_types.h"

namespace proto2 {

class UnknownFieldSet;

namespace io {
class CodedInputStream;
class CodedOutputStream;
}  // namespace io

namespace internal {

class FieldSkipper {
 public:
  FieldSkipper() {}
  virtual ~FieldSkipper() {}
  // Reads the field whose tag was just read; false on malformed input.
  virtual bool SkipField(io::CodedInputStream* input, uint32 tag);
  // Reads fields to the end of the message or group.
  virtual bool SkipMessage(io::CodedInputStream* input);
  // An enum value the field's type does not define.
  virtual void SkipUnknownEnum(int field_number, int value);
};

class UnknownFieldSetFieldSkipper : public FieldSkipper {
 public:
  // unknown_fields may be null: fields and enum values are then dropped.
  explicit UnknownFieldSetFieldSkipper(UnknownFieldSet* unknown_fields)
      : unknown_fields_(unknown_fields) {}
  ~UnknownFieldSetFieldSkipper() override {}
  bool SkipField(io::CodedInputStream* input, uint32 tag) override;
  bool SkipMessage(io::CodedInputStream* input) override;
  void SkipUnknownEnum(int field_number, int value) override;

 protected:
  UnknownFieldSet* unknown_fields_;  // not owned
};

class CodedOutputStreamFieldSkipper : public FieldSkipper {
 public:
  explicit CodedOutputStreamFieldSkipper(io::CodedOutputStream* unknown_fields)
      : unknown_fields_(unknown_fields) {}
  ~CodedOutputStreamFieldSkipper() override {}
  bool SkipField(io::CodedInputStream* input, uint32 tag) override;
  bool SkipMessage(io::CodedInputStream* input) override;
  void SkipUnknownEnum(int field_number, int value) override;

 protected:
  io::CodedOutputStream* unknown_fields_;  // not owned
};

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_FIELD_SKIPPER_H_
