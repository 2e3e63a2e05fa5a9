// proto2::internal::WireFormatLite: the message wire format in one place.
// How a field is tagged (field number << 3 | wire type), how each declared
// field type is encoded and sized, how strings, nested messages and groups
// are framed, how an unknown field is skipped (or copied), and how string
// fields are checked for UTF-8. Generated message classes call it field by
// field; the byte work is the coded streams'.
//
//   WireFormatLite::WriteInt32(1, 150, &output);          // 08 96 01
//   size += WireFormatLite::TagSize(1, WireFormatLite::TYPE_INT32) +
//           WireFormatLite::Int32Size(150);
//
// Readers return false on malformed or truncated input and roll nothing
// back. Stateless; safe from any number of threads.
//
// The typed templates (ReadMessageNoVirtual, ReadPrimitive and the like)
// are in wire_format_lite_inl.h.
#ifndef NET_PROTO2_INTERNAL_WIRE_FORMAT_LITE_H_
#define NET_PROTO2_INTERNAL_WIRE_FORMAT_LITE_H_

#include <string.h>

#include <string>

#include "base/integral_types.h"
#include "base/logging.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/message_lite.h"
#include "strings/stringpiece.h"

class Cord;

namespace proto2 {

class Arena;
template <typename Element>
class RepeatedField;

namespace internal {

class ArenaString;
class StringPieceField;

class WireFormatLite {
 public:
  enum WireType {
    WIRETYPE_VARINT = 0,
    WIRETYPE_FIXED64 = 1,
    WIRETYPE_LENGTH_PREFIXED = 2,
    WIRETYPE_GROUP_START = 3,
    WIRETYPE_GROUP_END = 4,
    WIRETYPE_FIXED32 = 5,
  };

  // Numbered as the schema's field types.
  enum FieldType {
    TYPE_DOUBLE = 1,
    TYPE_FLOAT = 2,
    TYPE_INT64 = 3,
    TYPE_UINT64 = 4,
    TYPE_INT32 = 5,
    TYPE_FIXED64 = 6,
    TYPE_FIXED32 = 7,
    TYPE_BOOL = 8,
    TYPE_STRING = 9,
    TYPE_GROUP = 10,
    TYPE_MESSAGE = 11,
    TYPE_BYTES = 12,
    TYPE_UINT32 = 13,
    TYPE_ENUM = 14,
    TYPE_SFIXED32 = 15,
    TYPE_SFIXED64 = 16,
    TYPE_SINT32 = 17,
    TYPE_SINT64 = 18,
    MAX_FIELD_TYPE = 18,
  };

  enum CppType {
    CPPTYPE_INT32 = 1,
    CPPTYPE_INT64 = 2,
    CPPTYPE_UINT32 = 3,
    CPPTYPE_UINT64 = 4,
    CPPTYPE_DOUBLE = 5,
    CPPTYPE_FLOAT = 6,
    CPPTYPE_BOOL = 7,
    CPPTYPE_ENUM = 8,
    CPPTYPE_STRING = 9,
    CPPTYPE_MESSAGE = 10,
    MAX_CPPTYPE = 10,
  };

  // The direction named in the UTF-8 error line.
  enum Operation {
    OPERATION_PARSE = 0,
    OPERATION_SERIALIZE = 1,
  };

  static const int kTagTypeBits = 3;
  static const uint32 kTagTypeMask = (1 << kTagTypeBits) - 1;

  // The tags of a message-set item, one byte each.
  static const int kMessageSetItemNumber = 1;
  static const int kMessageSetTypeIdNumber = 2;
  static const int kMessageSetMessageNumber = 3;
  static const int kMessageSetItemStartTag = 11;
  static const int kMessageSetItemEndTag = 12;
  static const int kMessageSetTypeIdTag = 16;
  static const int kMessageSetMessageTag = 26;
  static const int kMessageSetItemTagsSize = 4;

  static const int kFixed32Size = 4;
  static const int kFixed64Size = 8;
  static const int kSFixed32Size = 4;
  static const int kSFixed64Size = 8;
  static const int kFloatSize = 4;
  static const int kDoubleSize = 8;
  static const int kBoolSize = 1;

  // Indexed by FieldType; entry 0 is no type.
  static const uint32 kWireTypeForFieldType[MAX_FIELD_TYPE + 1];
  static const uint32 kFieldTypeToCppTypeMap[MAX_FIELD_TYPE + 1];

  // ---- Tags and tables

  static uint32 MakeTag(int field_number, WireType type) {
    return static_cast<uint32>((static_cast<uint32>(field_number) << kTagTypeBits) | type);
  }
  static WireType GetTagWireType(uint32 tag) { return static_cast<WireType>(tag & kTagTypeMask); }
  static int GetTagFieldNumber(uint32 tag) { return static_cast<int>(tag >> kTagTypeBits); }
  // The bytes of the field's tag; both tags of a group.
  static int TagSize(int field_number, FieldType type) {
    const int result = io::CodedOutputStream::VarintSize32(
        static_cast<uint32>(field_number) << kTagTypeBits);
    return type == TYPE_GROUP ? 2 * result : result;
  }
  static WireType WireTypeForFieldType(FieldType type) {
    return static_cast<WireType>(kWireTypeForFieldType[type]);
  }
  static CppType FieldTypeToCppType(FieldType type) {
    return static_cast<CppType>(kFieldTypeToCppTypeMap[type]);
  }

  // ---- Value transforms

  static uint32 ZigZagEncode32(int32 n) {
    return (static_cast<uint32>(n) << 1) ^ static_cast<uint32>(n >> 31);
  }
  static int32 ZigZagDecode32(uint32 n) {
    return static_cast<int32>((n >> 1) ^ (~(n & 1) + 1));
  }
  static uint64 ZigZagEncode64(int64 n) {
    return (static_cast<uint64>(n) << 1) ^ static_cast<uint64>(n >> 63);
  }
  static int64 ZigZagDecode64(uint64 n) {
    return static_cast<int64>((n >> 1) ^ (~(n & 1) + 1));
  }
  static uint32 EncodeFloat(float value) {
    uint32 bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  static float DecodeFloat(uint32 value) {
    float result;
    memcpy(&result, &value, sizeof result);
    return result;
  }
  static uint64 EncodeDouble(double value) {
    uint64 bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  static double DecodeDouble(uint64 value) {
    double result;
    memcpy(&result, &value, sizeof result);
    return result;
  }

  // ---- Sizes of values, without their tags

  static int Int32Size(int32 value) {
    return io::CodedOutputStream::VarintSize32SignExtended(value);
  }
  static int Int64Size(int64 value) {
    return io::CodedOutputStream::VarintSize64(static_cast<uint64>(value));
  }
  static int UInt32Size(uint32 value) { return io::CodedOutputStream::VarintSize32(value); }
  static int UInt64Size(uint64 value) { return io::CodedOutputStream::VarintSize64(value); }
  static int SInt32Size(int32 value) { return UInt32Size(ZigZagEncode32(value)); }
  static int SInt64Size(int64 value) { return UInt64Size(ZigZagEncode64(value)); }
  static int EnumSize(int value) { return Int32Size(value); }
  static int LengthDelimitedSize(int length) {
    return io::CodedOutputStream::VarintSize32(static_cast<uint32>(length)) + length;
  }
  static int StringSize(const std::string& value) {
    return LengthDelimitedSize(static_cast<int>(value.size()));
  }
  static int StringSize(StringPiece value) {
    return LengthDelimitedSize(static_cast<int>(value.size()));
  }
  static int StringSize(const Cord& value);
  static int BytesSize(const std::string& value) { return StringSize(value); }
  static int BytesSize(const Cord& value) { return StringSize(value); }
  static int MessageSize(const MessageLite& value) { return LengthDelimitedSize(value.ByteSize()); }
  static int GroupSize(const MessageLite& value) { return value.ByteSize(); }

  // ---- Writers of whole fields, tag first

  static void WriteTag(int field_number, WireType type, io::CodedOutputStream* output) {
    output->WriteTag(MakeTag(field_number, type));
  }
  static void WriteInt32(int field_number, int32 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    output->WriteVarint32SignExtended(value);
  }
  static void WriteInt64(int field_number, int64 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    output->WriteVarint64(static_cast<uint64>(value));
  }
  static void WriteUInt32(int field_number, uint32 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    output->WriteVarint32(value);
  }
  static void WriteUInt64(int field_number, uint64 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    output->WriteVarint64(value);
  }
  static void WriteSInt32(int field_number, int32 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    output->WriteVarint32(ZigZagEncode32(value));
  }
  static void WriteSInt64(int field_number, int64 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    output->WriteVarint64(ZigZagEncode64(value));
  }
  static void WriteFixed32(int field_number, uint32 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED32, output);
    output->WriteLittleEndian32(value);
  }
  static void WriteFixed64(int field_number, uint64 value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_FIXED64, output);
    output->WriteLittleEndian64(value);
  }
  static void WriteSFixed32(int field_number, int32 value, io::CodedOutputStream* output) {
    WriteFixed32(field_number, static_cast<uint32>(value), output);
  }
  static void WriteSFixed64(int field_number, int64 value, io::CodedOutputStream* output) {
    WriteFixed64(field_number, static_cast<uint64>(value), output);
  }
  static void WriteFloat(int field_number, float value, io::CodedOutputStream* output) {
    WriteFixed32(field_number, EncodeFloat(value), output);
  }
  static void WriteDouble(int field_number, double value, io::CodedOutputStream* output) {
    WriteFixed64(field_number, EncodeDouble(value), output);
  }
  static void WriteBool(int field_number, bool value, io::CodedOutputStream* output) {
    WriteTag(field_number, WIRETYPE_VARINT, output);
    output->WriteVarint32(value ? 1 : 0);
  }
  static void WriteEnum(int field_number, int value, io::CodedOutputStream* output) {
    WriteInt32(field_number, value, output);
  }

  // Values of 2^31 bytes or more stop the process (after the tag).
  static void WriteString(int field_number, const std::string& value,
                          io::CodedOutputStream* output);
  static void WriteString(int field_number, const Cord& value, io::CodedOutputStream* output);
  static void WriteString(int field_number, StringPiece value, io::CodedOutputStream* output);
  static void WriteBytes(int field_number, const std::string& value,
                         io::CodedOutputStream* output) {
    WriteString(field_number, value, output);
  }
  static void WriteBytes(int field_number, const Cord& value, io::CodedOutputStream* output) {
    WriteString(field_number, value, output);
  }
  static void WriteBytes(int field_number, StringPiece value, io::CodedOutputStream* output) {
    WriteString(field_number, value, output);
  }
  // The output may keep a reference to value's bytes when it allows
  // aliasing: value then stays alive and unchanged until it is consumed.
  static void WriteStringMaybeAliased(int field_number, const std::string& value,
                                      io::CodedOutputStream* output);
  static void WriteBytesMaybeAliased(int field_number, const std::string& value,
                                     io::CodedOutputStream* output) {
    WriteStringMaybeAliased(field_number, value, output);
  }

  // Messages and groups, from the sizes their last ByteSize() cached.
  static void WriteGroup(int field_number, const MessageLite& value,
                         io::CodedOutputStream* output);
  static void WriteMessage(int field_number, const MessageLite& value,
                           io::CodedOutputStream* output);
  static void WriteGroupMaybeToArray(int field_number, const MessageLite& value,
                                     io::CodedOutputStream* output);
  static void WriteMessageMaybeToArray(int field_number, const MessageLite& value,
                                       io::CodedOutputStream* output);

  // ---- Readers, the stream standing behind the tag

  static bool ReadString(io::CodedInputStream* input, std::string* value) {
    return ReadBytes(input, value);
  }
  static bool ReadBytes(io::CodedInputStream* input, std::string* value) {
    uint32 length;
    return input->ReadVarint32(&length) && input->ReadString(value, static_cast<int>(length));
  }
  // *value pointing at the shared empty default is first replaced by a
  // new heap string.
  static bool ReadString(io::CodedInputStream* input, std::string** value) {
    return ReadBytes(input, value);
  }
  static bool ReadBytes(io::CodedInputStream* input, std::string** value);
  static bool ReadString(io::CodedInputStream* input, Cord* value) {
    return ReadBytes(input, value);
  }
  static bool ReadBytes(io::CodedInputStream* input, Cord* value);
  static bool ReadString(io::CodedInputStream* input, StringPieceField* value) {
    return ReadBytes(input, value);
  }
  static bool ReadBytes(io::CodedInputStream* input, StringPieceField* value);
  static bool ReadBytes(io::CodedInputStream* input, ArenaString** value, Arena* arena);

  static bool ReadMessage(io::CodedInputStream* input, MessageLite* value);
  static bool ReadGroup(int field_number, io::CodedInputStream* input, MessageLite* value);

  // ---- Skipping; the copying forms re-encode what they read onto output

  static bool SkipField(io::CodedInputStream* input, uint32 tag);
  static bool SkipMessage(io::CodedInputStream* input);
  static bool SkipField(io::CodedInputStream* input, uint32 tag, io::CodedOutputStream* output);
  static bool SkipMessage(io::CodedInputStream* input, io::CodedOutputStream* output);

  // ---- Packed enums: values is_valid rejects are dropped, or written to
  // unknown_fields_stream as unpacked varint fields.

  static bool ReadPackedEnumNoInline(io::CodedInputStream* input, bool (*is_valid)(int),
                                     RepeatedField<int>* values);
  static bool ReadPackedEnumPreserveUnknowns(io::CodedInputStream* input, int field_number,
                                             bool (*is_valid)(int),
                                             io::CodedOutputStream* unknown_fields_stream,
                                             RepeatedField<int>* values);

  // ---- UTF-8: false, with an ERROR line ending in the stack trace, when
  // data is not structurally valid.

  static bool VerifyUtf8String(const char* data, int size, Operation op,
                               const char* field_name);
  static bool VerifyUtf8Cord(const Cord& data, Operation op, const char* field_name);

  // ---- Typed templates (bodies in wire_format_lite_inl.h)

  // One value of a declared type.
  template <typename CType, FieldType DeclaredType>
  static inline bool ReadPrimitive(io::CodedInputStream* input, CType* value);

  template <typename MessageType>
  static inline bool ReadMessageNoVirtual(io::CodedInputStream* input, MessageType* value);
  template <typename MessageType>
  static inline bool ReadMessageNoVirtualNoRecursionDepth(io::CodedInputStream* input,
                                                          MessageType* value);
  template <typename MessageType>
  static inline bool ReadGroupNoVirtual(int field_number, io::CodedInputStream* input,
                                        MessageType* value);
  template <typename MessageType>
  static inline bool ReadGroupNoVirtualNoRecursionDepth(int field_number,
                                                        io::CodedInputStream* input,
                                                        MessageType* value);
  template <typename MessageType>
  static inline void WriteGroupNoVirtual(int field_number, const MessageType& value,
                                         io::CodedOutputStream* output);
  template <typename MessageType>
  static inline int MessageSizeNoVirtual(const MessageType& value);
  template <typename MessageType>
  static inline int GroupSizeNoVirtual(const MessageType& value);

  // Out of line, one copy per element kind (wire_format_lite.cc).
  template <typename CType, FieldType DeclaredType>
  static bool ReadPackedPrimitiveNoInline(io::CodedInputStream* input,
                                          RepeatedField<CType>* values);
  template <typename CType, FieldType DeclaredType>
  static bool ReadRepeatedPrimitiveNoInline(int tag_size, uint32 tag,
                                            io::CodedInputStream* input,
                                            RepeatedField<CType>* values);

 private:
  WireFormatLite() = delete;
};

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_WIRE_FORMAT_LITE_H_
