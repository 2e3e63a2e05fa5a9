#include "net/proto2/internal/wire_format_lite.h"

#include <stddef.h>

#include <algorithm>

#include <string>
#include <utility>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/stack_dump.h"
#include "base/vlog_is_on.h"
#include "net/proto2/internal/wire_format_lite_inl.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/arenastring.h"
#include "net/proto2/public/generated_message_util.h"
#include "net/proto2/public/repeated_field.h"
#include "net/proto2/public/string_piece_field_support.h"
#include "strings/cord.h"
#include "base/stringprintf.h"
#include "util/utf8/internal/unilib.h"

namespace proto2 {
namespace internal {

const uint32 WireFormatLite::kWireTypeForFieldType[MAX_FIELD_TYPE + 1] = {
    static_cast<uint32>(-1),  // no type
    WIRETYPE_FIXED64,         // TYPE_DOUBLE
    WIRETYPE_FIXED32,         // TYPE_FLOAT
    WIRETYPE_VARINT,          // TYPE_INT64
    WIRETYPE_VARINT,          // TYPE_UINT64
    WIRETYPE_VARINT,          // TYPE_INT32
    WIRETYPE_FIXED64,         // TYPE_FIXED64
    WIRETYPE_FIXED32,         // TYPE_FIXED32
    WIRETYPE_VARINT,          // TYPE_BOOL
    WIRETYPE_LENGTH_PREFIXED, // TYPE_STRING
    WIRETYPE_GROUP_START,     // TYPE_GROUP
    WIRETYPE_LENGTH_PREFIXED, // TYPE_MESSAGE
    WIRETYPE_LENGTH_PREFIXED, // TYPE_BYTES
    WIRETYPE_VARINT,          // TYPE_UINT32
    WIRETYPE_VARINT,          // TYPE_ENUM
    WIRETYPE_FIXED32,         // TYPE_SFIXED32
    WIRETYPE_FIXED64,         // TYPE_SFIXED64
    WIRETYPE_VARINT,          // TYPE_SINT32
    WIRETYPE_VARINT,          // TYPE_SINT64
};

const uint32 WireFormatLite::kFieldTypeToCppTypeMap[MAX_FIELD_TYPE + 1] = {
    0,                // no type
    CPPTYPE_DOUBLE,   // TYPE_DOUBLE
    CPPTYPE_FLOAT,    // TYPE_FLOAT
    CPPTYPE_INT64,    // TYPE_INT64
    CPPTYPE_UINT64,   // TYPE_UINT64
    CPPTYPE_INT32,    // TYPE_INT32
    CPPTYPE_UINT64,   // TYPE_FIXED64
    CPPTYPE_UINT32,   // TYPE_FIXED32
    CPPTYPE_BOOL,     // TYPE_BOOL
    CPPTYPE_STRING,   // TYPE_STRING
    CPPTYPE_MESSAGE,  // TYPE_GROUP
    CPPTYPE_MESSAGE,  // TYPE_MESSAGE
    CPPTYPE_STRING,   // TYPE_BYTES
    CPPTYPE_UINT32,   // TYPE_UINT32
    CPPTYPE_ENUM,     // TYPE_ENUM
    CPPTYPE_INT32,    // TYPE_SFIXED32
    CPPTYPE_INT64,    // TYPE_SFIXED64
    CPPTYPE_INT32,    // TYPE_SINT32
    CPPTYPE_INT64,    // TYPE_SINT64
};

int WireFormatLite::StringSize(const Cord& value) {
  return LengthDelimitedSize(static_cast<int>(value.size()));
}

// ---- Strings

namespace {

// The tag and the length of a string field. Lengths are signed 32-bit on
// the wire's readers: a longer value is a caller error.
template <typename Value>
void WriteLengthPrefix(int field_number, const Value& value, io::CodedOutputStream* output) {
  WireFormatLite::WriteTag(field_number, WireFormatLite::WIRETYPE_LENGTH_PREFIXED, output);
  constexpr size_t kint32max = static_cast<size_t>(::kint32max);
  CHECK_LE(static_cast<size_t>(value.size()), kint32max);
  output->WriteVarint32(static_cast<uint32>(value.size()));
}

}  // namespace

void WireFormatLite::WriteString(int field_number, const std::string& value,
                                 io::CodedOutputStream* output) {
  WriteLengthPrefix(field_number, value, output);
  output->WriteString(value);
}

void WireFormatLite::WriteString(int field_number, const Cord& value,
                                 io::CodedOutputStream* output) {
  WriteLengthPrefix(field_number, value, output);
  output->WriteCord(value);
}

void WireFormatLite::WriteString(int field_number, StringPiece value,
                                 io::CodedOutputStream* output) {
  WriteLengthPrefix(field_number, value, output);
  output->WriteRaw(value.data(), static_cast<int>(value.size()));
}

void WireFormatLite::WriteStringMaybeAliased(int field_number, const std::string& value,
                                             io::CodedOutputStream* output) {
  WriteLengthPrefix(field_number, value, output);
  output->WriteRawMaybeAliased(value.data(), static_cast<int>(value.size()));
}

bool WireFormatLite::ReadBytes(io::CodedInputStream* input, std::string** value) {
  if (*value == &GetEmptyStringAlreadyInited()) *value = new std::string;
  return ReadBytes(input, *value);
}

bool WireFormatLite::ReadBytes(io::CodedInputStream* input, Cord* value) {
  uint32 length;
  return input->ReadVarint32(&length) && input->ReadCord(value, static_cast<int>(length));
}

bool WireFormatLite::ReadBytes(io::CodedInputStream* input, StringPieceField* value) {
  uint32 length;
  return input->ReadVarint32(&length) && value->ReadFrom(input, static_cast<int>(length));
}

bool WireFormatLite::ReadBytes(io::CodedInputStream* input, ArenaString** value,
                               Arena* arena) {
  uint32 length;
  return input->ReadVarint32(&length) &&
         ArenaString::ReadFrom(input, static_cast<int>(length), value, arena);
}

// ---- Messages and groups

void WireFormatLite::WriteGroup(int field_number, const MessageLite& value,
                                io::CodedOutputStream* output) {
  WriteTag(field_number, WIRETYPE_GROUP_START, output);
  value.SerializeWithCachedSizes(output);
  WriteTag(field_number, WIRETYPE_GROUP_END, output);
}

void WireFormatLite::WriteMessage(int field_number, const MessageLite& value,
                                  io::CodedOutputStream* output) {
  WriteTag(field_number, WIRETYPE_LENGTH_PREFIXED, output);
  output->WriteVarint32(static_cast<uint32>(value.GetCachedSize()));
  value.SerializeWithCachedSizes(output);
}

namespace {

// The body of a message of cached size, into the output's buffer when it
// has room for all of it.
void WriteBodyMaybeToArray(const MessageLite& value, io::CodedOutputStream* output) {
  const int size = value.GetCachedSize();
  uint8* target = output->GetDirectBufferForNBytesAndAdvance(size);
  if (target != nullptr) {
    uint8* end = value.SerializeWithCachedSizesToArray(target);
    CHECK(end - target == size);
  } else {
    value.SerializeWithCachedSizes(output);
  }
}

}  // namespace

void WireFormatLite::WriteGroupMaybeToArray(int field_number, const MessageLite& value,
                                            io::CodedOutputStream* output) {
  WriteTag(field_number, WIRETYPE_GROUP_START, output);
  WriteBodyMaybeToArray(value, output);
  WriteTag(field_number, WIRETYPE_GROUP_END, output);
}

void WireFormatLite::WriteMessageMaybeToArray(int field_number, const MessageLite& value,
                                              io::CodedOutputStream* output) {
  WriteTag(field_number, WIRETYPE_LENGTH_PREFIXED, output);
  output->WriteVarint32(static_cast<uint32>(value.GetCachedSize()));
  WriteBodyMaybeToArray(value, output);
}

bool WireFormatLite::ReadMessage(io::CodedInputStream* input, MessageLite* value) {
  uint32 length;
  if (!input->ReadVarint32(&length)) return false;
  const std::pair<io::CodedInputStream::Limit, int> p =
      input->IncrementRecursionDepthAndPushLimit(static_cast<int>(length));
  if (p.second < 0) return false;
  if (!value->MergePartialFromCodedStream(input)) return false;
  return input->DecrementRecursionDepthAndPopLimit(p.first);
}

bool WireFormatLite::ReadGroup(int field_number, io::CodedInputStream* input,
                               MessageLite* value) {
  if (!input->IncrementRecursionDepth()) return false;
  if (!value->MergePartialFromCodedStream(input)) return false;
  input->DecrementRecursionDepth();
  return input->LastTagWas(MakeTag(field_number, WIRETYPE_GROUP_END));
}

// ---- Skipping

bool WireFormatLite::SkipField(io::CodedInputStream* input, uint32 tag) {
  switch (GetTagWireType(tag)) {
    case WIRETYPE_VARINT: {
      uint64 value;
      return input->ReadVarint64(&value);
    }
    case WIRETYPE_FIXED64: {
      uint64 value;
      return input->ReadLittleEndian64(&value);
    }
    case WIRETYPE_LENGTH_PREFIXED: {
      uint32 length;
      return input->ReadVarint32(&length) && input->Skip(static_cast<int>(length));
    }
    case WIRETYPE_GROUP_START: {
      if (!input->IncrementRecursionDepth()) return false;
      if (!SkipMessage(input)) return false;
      input->DecrementRecursionDepth();
      return input->LastTagWas(MakeTag(GetTagFieldNumber(tag), WIRETYPE_GROUP_END));
    }
    case WIRETYPE_FIXED32: {
      uint32 value;
      return input->ReadLittleEndian32(&value);
    }
    default:  // an end tag alone, and wire types 6 and 7
      return false;
  }
}

bool WireFormatLite::SkipMessage(io::CodedInputStream* input) {
  while (true) {
    const uint32 tag = input->ReadTag();
    if (tag == 0 || GetTagWireType(tag) == WIRETYPE_GROUP_END) return true;
    if (!SkipField(input, tag)) return false;
  }
}

bool WireFormatLite::SkipField(io::CodedInputStream* input, uint32 tag,
                               io::CodedOutputStream* output) {
  switch (GetTagWireType(tag)) {
    case WIRETYPE_VARINT: {
      uint64 value;
      if (!input->ReadVarint64(&value)) return false;
      output->WriteVarint32(tag);
      output->WriteVarint64(value);
      return true;
    }
    case WIRETYPE_FIXED64: {
      uint64 value;
      if (!input->ReadLittleEndian64(&value)) return false;
      output->WriteVarint32(tag);
      output->WriteLittleEndian64(value);
      return true;
    }
    case WIRETYPE_LENGTH_PREFIXED: {
      uint32 length;
      if (!input->ReadVarint32(&length)) return false;
      output->WriteVarint32(tag);
      output->WriteVarint32(length);
      std::string temp;
      if (!input->ReadString(&temp, static_cast<int>(length))) return false;
      output->WriteString(temp);
      return true;
    }
    case WIRETYPE_GROUP_START: {
      output->WriteVarint32(tag);
      if (!input->IncrementRecursionDepth()) return false;
      if (!SkipMessage(input, output)) return false;
      input->DecrementRecursionDepth();
      return input->LastTagWas(MakeTag(GetTagFieldNumber(tag), WIRETYPE_GROUP_END));
    }
    case WIRETYPE_FIXED32: {
      uint32 value;
      if (!input->ReadLittleEndian32(&value)) return false;
      output->WriteVarint32(tag);
      output->WriteLittleEndian32(value);
      return true;
    }
    default:
      return false;
  }
}

bool WireFormatLite::SkipMessage(io::CodedInputStream* input, io::CodedOutputStream* output) {
  while (true) {
    const uint32 tag = input->ReadTag();
    if (tag == 0) return true;
    if (GetTagWireType(tag) == WIRETYPE_GROUP_END) {
      output->WriteVarint32(tag);
      return true;
    }
    if (!SkipField(input, tag, output)) return false;
  }
}

// ---- Packed enums

bool WireFormatLite::ReadPackedEnumNoInline(io::CodedInputStream* input, bool (*is_valid)(int),
                                            RepeatedField<int>* values) {
  return ReadPackedEnum(input, is_valid, values, [](int) {});
}

bool WireFormatLite::ReadPackedEnumPreserveUnknowns(io::CodedInputStream* input,
                                                    int field_number, bool (*is_valid)(int),
                                                    io::CodedOutputStream* unknown_fields_stream,
                                                    RepeatedField<int>* values) {
  return ReadPackedEnum(input, is_valid, values, [&](int value) {
    unknown_fields_stream->WriteVarint32(MakeTag(field_number, WIRETYPE_VARINT));
    unknown_fields_stream->WriteVarint32(static_cast<uint32>(value));
  });
}

// ---- UTF-8

namespace {

void LogUtf8Error(WireFormatLite::Operation op, const char* field_name) {
  if (!VLOG_IS_ON(0)) return;
  const char* operation_str = op == WireFormatLite::OPERATION_PARSE ? "parsing" : "serializing";
  std::string quoted_field_name;
  if (field_name != nullptr) quoted_field_name = StringPrintf(" '%s'", field_name);
  LOG(ERROR) << "String field" << quoted_field_name << " contains invalid "
             << "UTF-8 data when " << operation_str << " a protocol "
             << "message. Use the 'bytes' type if you intend to send raw "
             << "bytes. " << CurrentStackTrace();
}

}  // namespace

bool WireFormatLite::VerifyUtf8String(const char* data, int size, Operation op,
                                      const char* field_name) {
  if (UniLib::IsStructurallyValid(data, size)) return true;
  LogUtf8Error(op, field_name);
  return false;
}

bool WireFormatLite::VerifyUtf8Cord(const Cord& data, Operation op, const char* field_name) {
  if (UniLib::CordIsStructurallyValid(data)) return true;
  LogUtf8Error(op, field_name);
  return false;
}

// ---- Repeated primitives

namespace {

template <WireFormatLite::FieldType DeclaredType>
constexpr int FixedWidth() {
  switch (DeclaredType) {
    case WireFormatLite::TYPE_FIXED32:
    case WireFormatLite::TYPE_SFIXED32:
    case WireFormatLite::TYPE_FLOAT:
      return 4;
    case WireFormatLite::TYPE_FIXED64:
    case WireFormatLite::TYPE_SFIXED64:
    case WireFormatLite::TYPE_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// One fixed-width value of the declared type from little-endian bytes.
template <typename CType, WireFormatLite::FieldType DeclaredType>
CType DecodeFixed(const uint8* p) {
  if constexpr (FixedWidth<DeclaredType>() == 4) {
    uint32 bits;
    io::CodedInputStream::ReadLittleEndian32FromArray(p, &bits);
    if constexpr (DeclaredType == WireFormatLite::TYPE_FLOAT) {
      return WireFormatLite::DecodeFloat(bits);
    } else {
      return static_cast<CType>(bits);
    }
  } else {
    uint64 bits;
    io::CodedInputStream::ReadLittleEndian64FromArray(p, &bits);
    if constexpr (DeclaredType == WireFormatLite::TYPE_DOUBLE) {
      return WireFormatLite::DecodeDouble(bits);
    } else {
      return static_cast<CType>(bits);
    }
  }
}

// Whether p holds the one- or two-byte encoding of tag.
inline bool MatchesTag(const uint8* p, uint32 tag) {
  if (tag < (1u << 7)) return p[0] == tag;
  if (tag < (1u << 14)) return p[0] == static_cast<uint8>(tag | 0x80) && p[1] == (tag >> 7);
  return false;
}

}  // namespace

template <typename CType, WireFormatLite::FieldType DeclaredType>
bool WireFormatLite::ReadPackedPrimitiveNoInline(io::CodedInputStream* input,
                                                 RepeatedField<CType>* values) {
  constexpr int kWidth = FixedWidth<DeclaredType>();
  uint32 length;
  if (!input->ReadVarint32(&length)) return false;
  if constexpr (kWidth == 0) {
    const io::CodedInputStream::Limit limit = input->PushLimit(static_cast<int>(length));
    while (input->BytesUntilLimit() > 0) {
      CType value;
      if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
      values->Add(value);
    }
    input->PopLimit(limit);
    return true;
  } else {
    const int old_entries = values->size();
    const uint32 new_entries = length / kWidth;
    const uint32 new_bytes = new_entries * kWidth;
    if (new_bytes != length) return false;
    if (new_entries == 0) return true;
    // The bytes must be provably there before the array is grown for them.
    int64 bytes_limit = input->BytesUntilTotalBytesLimit();
    if (bytes_limit == -1) {
      bytes_limit = input->BytesUntilLimit();
    } else {
      bytes_limit = std::min(bytes_limit, static_cast<int64>(input->BytesUntilLimit()));
    }
    if (bytes_limit >= static_cast<int64>(new_bytes)) {
      // The host is little-endian: the wire bytes are the values, copied
      // into the reserved slots without filling them first.
      values->Reserve(old_entries + static_cast<int>(new_entries));
      CType* target = values->AddNAlreadyReserved(static_cast<int>(new_entries));
      if (!input->ReadRaw(target, static_cast<int>(new_bytes))) {
        values->Truncate(old_entries);
        return false;
      }
      return true;
    }
    for (uint32 i = 0; i < new_entries; ++i) {
      CType value;
      if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
      values->Add(value);
    }
    return true;
  }
}

template <typename CType, WireFormatLite::FieldType DeclaredType>
bool WireFormatLite::ReadRepeatedPrimitiveNoInline(int tag_size, uint32 tag,
                                                   io::CodedInputStream* input,
                                                   RepeatedField<CType>* values) {
  constexpr int kWidth = FixedWidth<DeclaredType>();
  if constexpr (kWidth == 0) {
    CType value;
    if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
    values->Add(value);
    int room = values->Capacity() - values->size();
    while (room > 0 && input->TryConsumeTag(tag)) {
      if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
      values->AddAlreadyReserved(value);
      --room;
    }
    return true;
  } else {
    CHECK_EQ(UInt32Size(tag), tag_size);
    CType value;
    if (!ReadPrimitive<CType, DeclaredType>(input, &value)) return false;
    values->Add(value);
    const void* void_pointer;
    int size;
    input->GetDirectBufferPointerInline(&void_pointer, &size);
    if (size > 0) {
      const uint8* buffer = static_cast<const uint8*>(void_pointer);
      const int per_value_size = tag_size + kWidth;
      const int elements_available =
          std::min(values->Capacity() - values->size(), size / per_value_size);
      int num_read = 0;
      while (num_read < elements_available && MatchesTag(buffer, tag)) {
        buffer += tag_size;
        values->AddAlreadyReserved(DecodeFixed<CType, DeclaredType>(buffer));
        buffer += kWidth;
        ++num_read;
      }
      if (num_read > 0) input->Skip(num_read * per_value_size);
    }
    return true;
  }
}

// The element kinds generated code reads out of line.
#define PROTO2_READ_REPEATED_PRIMITIVES(CType, DeclaredType)                              \
  template bool WireFormatLite::ReadPackedPrimitiveNoInline<CType, WireFormatLite::DeclaredType>( \
      io::CodedInputStream*, RepeatedField<CType>*);                                       \
  template bool                                                                            \
  WireFormatLite::ReadRepeatedPrimitiveNoInline<CType, WireFormatLite::DeclaredType>(      \
      int, uint32, io::CodedInputStream*, RepeatedField<CType>*)

PROTO2_READ_REPEATED_PRIMITIVES(int32, TYPE_INT32);
PROTO2_READ_REPEATED_PRIMITIVES(int64, TYPE_INT64);
PROTO2_READ_REPEATED_PRIMITIVES(uint32, TYPE_UINT32);
PROTO2_READ_REPEATED_PRIMITIVES(uint64, TYPE_UINT64);
PROTO2_READ_REPEATED_PRIMITIVES(int32, TYPE_SINT32);
PROTO2_READ_REPEATED_PRIMITIVES(int64, TYPE_SINT64);
PROTO2_READ_REPEATED_PRIMITIVES(uint32, TYPE_FIXED32);
PROTO2_READ_REPEATED_PRIMITIVES(uint64, TYPE_FIXED64);
PROTO2_READ_REPEATED_PRIMITIVES(int32, TYPE_SFIXED32);
PROTO2_READ_REPEATED_PRIMITIVES(int64, TYPE_SFIXED64);
PROTO2_READ_REPEATED_PRIMITIVES(float, TYPE_FLOAT);
PROTO2_READ_REPEATED_PRIMITIVES(double, TYPE_DOUBLE);
PROTO2_READ_REPEATED_PRIMITIVES(bool, TYPE_BOOL);
#undef PROTO2_READ_REPEATED_PRIMITIVES

}  // namespace internal
}  // namespace proto2
