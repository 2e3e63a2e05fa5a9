// The typed templates of WireFormatLite: the per-type read of one value,
// and the nested-message and group codecs bound statically to a concrete
// message type, so that generated code calls its own members directly
// instead of through the virtual message interface. Included by generated
// sources, not by other headers.
#ifndef NET_PROTO2_INTERNAL_WIRE_FORMAT_LITE_INL_H_
#define NET_PROTO2_INTERNAL_WIRE_FORMAT_LITE_INL_H_

#include <utility>

#include "base/integral_types.h"
#include "base/logging.h"
#include "net/proto2/internal/wire_format_lite.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/repeated_field.h"

namespace proto2 {
namespace internal {

template <>
inline bool WireFormatLite::ReadPrimitive<int32, WireFormatLite::TYPE_INT32>(
    io::CodedInputStream* input, int32* value) {
  uint32 temp;
  if (!input->ReadVarint32(&temp)) return false;
  *value = static_cast<int32>(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<int, WireFormatLite::TYPE_ENUM>(
    io::CodedInputStream* input, int* value) {
  return ReadPrimitive<int32, TYPE_INT32>(input, value);
}
template <>
inline bool WireFormatLite::ReadPrimitive<int64, WireFormatLite::TYPE_INT64>(
    io::CodedInputStream* input, int64* value) {
  uint64 temp;
  if (!input->ReadVarint64(&temp)) return false;
  *value = static_cast<int64>(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<uint32, WireFormatLite::TYPE_UINT32>(
    io::CodedInputStream* input, uint32* value) {
  return input->ReadVarint32(value);
}
template <>
inline bool WireFormatLite::ReadPrimitive<uint64, WireFormatLite::TYPE_UINT64>(
    io::CodedInputStream* input, uint64* value) {
  return input->ReadVarint64(value);
}
template <>
inline bool WireFormatLite::ReadPrimitive<int32, WireFormatLite::TYPE_SINT32>(
    io::CodedInputStream* input, int32* value) {
  uint32 temp;
  if (!input->ReadVarint32(&temp)) return false;
  *value = ZigZagDecode32(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<int64, WireFormatLite::TYPE_SINT64>(
    io::CodedInputStream* input, int64* value) {
  uint64 temp;
  if (!input->ReadVarint64(&temp)) return false;
  *value = ZigZagDecode64(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<uint32, WireFormatLite::TYPE_FIXED32>(
    io::CodedInputStream* input, uint32* value) {
  return input->ReadLittleEndian32(value);
}
template <>
inline bool WireFormatLite::ReadPrimitive<uint64, WireFormatLite::TYPE_FIXED64>(
    io::CodedInputStream* input, uint64* value) {
  return input->ReadLittleEndian64(value);
}
template <>
inline bool WireFormatLite::ReadPrimitive<int32, WireFormatLite::TYPE_SFIXED32>(
    io::CodedInputStream* input, int32* value) {
  uint32 temp;
  if (!input->ReadLittleEndian32(&temp)) return false;
  *value = static_cast<int32>(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<int64, WireFormatLite::TYPE_SFIXED64>(
    io::CodedInputStream* input, int64* value) {
  uint64 temp;
  if (!input->ReadLittleEndian64(&temp)) return false;
  *value = static_cast<int64>(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<float, WireFormatLite::TYPE_FLOAT>(
    io::CodedInputStream* input, float* value) {
  uint32 temp;
  if (!input->ReadLittleEndian32(&temp)) return false;
  *value = DecodeFloat(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<double, WireFormatLite::TYPE_DOUBLE>(
    io::CodedInputStream* input, double* value) {
  uint64 temp;
  if (!input->ReadLittleEndian64(&temp)) return false;
  *value = DecodeDouble(temp);
  return true;
}
template <>
inline bool WireFormatLite::ReadPrimitive<bool, WireFormatLite::TYPE_BOOL>(
    io::CodedInputStream* input, bool* value) {
  uint64 temp;
  if (!input->ReadVarint64(&temp)) return false;
  *value = temp != 0;
  return true;
}

template <typename MessageType>
inline bool WireFormatLite::ReadMessageNoVirtual(io::CodedInputStream* input,
                                                 MessageType* value) {
  uint32 length;
  if (!input->ReadVarint32(&length)) return false;
  const std::pair<io::CodedInputStream::Limit, int> p =
      input->IncrementRecursionDepthAndPushLimit(static_cast<int>(length));
  if (p.second < 0) return false;
  if (!value->MessageType::MergePartialFromCodedStream(input)) return false;
  return input->DecrementRecursionDepthAndPopLimit(p.first);
}

template <typename MessageType>
inline bool WireFormatLite::ReadMessageNoVirtualNoRecursionDepth(io::CodedInputStream* input,
                                                                 MessageType* value) {
  const io::CodedInputStream::Limit old_limit = input->ReadLengthAndPushLimit();
  if (!value->MessageType::MergePartialFromCodedStream(input)) return false;
  return input->CheckEntireMessageConsumedAndPopLimit(old_limit);
}

template <typename MessageType>
inline bool WireFormatLite::ReadGroupNoVirtual(int field_number, io::CodedInputStream* input,
                                               MessageType* value) {
  if (!input->IncrementRecursionDepth()) return false;
  if (!value->MessageType::MergePartialFromCodedStream(input)) return false;
  input->UnsafeDecrementRecursionDepth();
  return input->LastTagWas(MakeTag(field_number, WIRETYPE_GROUP_END));
}

template <typename MessageType>
inline bool WireFormatLite::ReadGroupNoVirtualNoRecursionDepth(int field_number,
                                                               io::CodedInputStream* input,
                                                               MessageType* value) {
  return value->MessageType::MergePartialFromCodedStream(input) &&
         input->LastTagWas(MakeTag(field_number, WIRETYPE_GROUP_END));
}

template <typename MessageType>
inline void WireFormatLite::WriteGroupNoVirtual(int field_number, const MessageType& value,
                                                io::CodedOutputStream* output) {
  WriteTag(field_number, WIRETYPE_GROUP_START, output);
  value.MessageType::SerializeWithCachedSizes(output);
  WriteTag(field_number, WIRETYPE_GROUP_END, output);
}

template <typename MessageType>
inline int WireFormatLite::MessageSizeNoVirtual(const MessageType& value) {
  return LengthDelimitedSize(value.MessageType::ByteSize());
}

template <typename MessageType>
inline int WireFormatLite::GroupSizeNoVirtual(const MessageType& value) {
  return value.MessageType::ByteSize();
}

// Reads one packed run of enum values (the tag has been read): the values
// is_valid accepts (all, when it is null) are appended to values, the
// others handed to rejected. On failure the limit stays pushed.
template <typename Rejected>
bool ReadPackedEnum(io::CodedInputStream* input, bool (*is_valid)(int),
                    RepeatedField<int>* values, Rejected rejected) {
  uint32 length;
  if (!input->ReadVarint32(&length)) return false;
  const io::CodedInputStream::Limit limit = input->PushLimit(static_cast<int>(length));
  while (input->BytesUntilLimit() > 0) {
    int value;
    if (!WireFormatLite::ReadPrimitive<int, WireFormatLite::TYPE_ENUM>(input, &value)) {
      return false;
    }
    if (is_valid == nullptr || is_valid(value)) {
      values->Add(value);
    } else {
      rejected(value);
    }
  }
  input->PopLimit(limit);
  return true;
}

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_WIRE_FORMAT_LITE_INL_H_
