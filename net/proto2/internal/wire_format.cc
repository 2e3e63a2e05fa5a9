#include "net/proto2/internal/wire_format.h"

#include <string>

#include "base/integral_types.h"
#include "net/proto2/internal/wire_format_lite.h"
#include "net/proto2/internal/wire_format_lite_inl.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/repeated_field.h"
#include "net/proto2/public/unknown_field_set.h"

namespace proto2 {
namespace internal {

namespace {

typedef WireFormatLite WFL;
typedef io::CodedOutputStream Out;

}  // namespace

bool WireFormat::SkipField(io::CodedInputStream* input, uint32 tag,
                           UnknownFieldSet* unknown_fields) {
  const int number = WFL::GetTagFieldNumber(tag);
  switch (WFL::GetTagWireType(tag)) {
    case WFL::WIRETYPE_VARINT: {
      uint64 value;
      if (!input->ReadVarint64(&value)) return false;
      if (unknown_fields != nullptr) unknown_fields->AddVarint(number, value);
      return true;
    }
    case WFL::WIRETYPE_FIXED64: {
      uint64 value;
      if (!input->ReadLittleEndian64(&value)) return false;
      if (unknown_fields != nullptr) unknown_fields->AddFixed64(number, value);
      return true;
    }
    case WFL::WIRETYPE_LENGTH_PREFIXED: {
      uint32 length;
      if (!input->ReadVarint32(&length)) return false;
      if (unknown_fields == nullptr) return input->Skip(static_cast<int>(length));
      return input->ReadString(unknown_fields->AddLengthDelimited(number),
                               static_cast<int>(length));
    }
    case WFL::WIRETYPE_GROUP_START: {
      if (!input->IncrementRecursionDepth()) return false;
      if (!SkipMessage(input, unknown_fields == nullptr ? nullptr
                                                        : unknown_fields->AddGroup(number))) {
        return false;
      }
      input->DecrementRecursionDepth();
      return input->LastTagWas(WFL::MakeTag(number, WFL::WIRETYPE_GROUP_END));
    }
    case WFL::WIRETYPE_FIXED32: {
      uint32 value;
      if (!input->ReadLittleEndian32(&value)) return false;
      if (unknown_fields != nullptr) unknown_fields->AddFixed32(number, value);
      return true;
    }
    default:  // an end tag alone, and wire types 6 and 7
      return false;
  }
}

bool WireFormat::SkipMessage(io::CodedInputStream* input, UnknownFieldSet* unknown_fields) {
  while (true) {
    const uint32 tag = input->ReadTag();
    if (tag == 0 || WFL::GetTagWireType(tag) == WFL::WIRETYPE_GROUP_END) return true;
    if (!SkipField(input, tag, unknown_fields)) return false;
  }
}

bool WireFormat::ReadPackedEnumPreserveUnknowns(io::CodedInputStream* input,
                                                uint32 field_number, bool (*is_valid)(int),
                                                UnknownFieldSet* unknown_fields,
                                                RepeatedField<int>* values) {
  return ReadPackedEnum(input, is_valid, values, [&](int value) {
    unknown_fields->AddVarint(static_cast<int>(field_number),
                              static_cast<uint64>(static_cast<int64>(value)));
  });
}

void WireFormat::SerializeUnknownFields(const UnknownFieldSet& unknown_fields,
                                        io::CodedOutputStream* output) {
  for (int i = 0; i < unknown_fields.field_count(); ++i) {
    const UnknownField& field = unknown_fields.field(i);
    switch (field.type()) {
      case UnknownField::TYPE_VARINT:
        output->WriteVarint32(WFL::MakeTag(field.number(), WFL::WIRETYPE_VARINT));
        output->WriteVarint64(field.varint());
        break;
      case UnknownField::TYPE_FIXED32:
        output->WriteVarint32(WFL::MakeTag(field.number(), WFL::WIRETYPE_FIXED32));
        output->WriteLittleEndian32(field.fixed32());
        break;
      case UnknownField::TYPE_FIXED64:
        output->WriteVarint32(WFL::MakeTag(field.number(), WFL::WIRETYPE_FIXED64));
        output->WriteLittleEndian64(field.fixed64());
        break;
      case UnknownField::TYPE_LENGTH_DELIMITED: {
        output->WriteVarint32(WFL::MakeTag(field.number(), WFL::WIRETYPE_LENGTH_PREFIXED));
        const std::string& data = field.length_delimited();
        output->WriteVarint32(static_cast<uint32>(data.size()));
        output->WriteRawMaybeAliased(data.data(), static_cast<int>(data.size()));
        break;
      }
      case UnknownField::TYPE_GROUP:
        output->WriteVarint32(WFL::MakeTag(field.number(), WFL::WIRETYPE_GROUP_START));
        SerializeUnknownFields(field.group(), output);
        output->WriteVarint32(WFL::MakeTag(field.number(), WFL::WIRETYPE_GROUP_END));
        break;
    }
  }
}

uint8* WireFormat::SerializeUnknownFieldsToArray(const UnknownFieldSet& unknown_fields,
                                                 uint8* target) {
  for (int i = 0; i < unknown_fields.field_count(); ++i) {
    const UnknownField& field = unknown_fields.field(i);
    switch (field.type()) {
      case UnknownField::TYPE_VARINT:
        target = Out::WriteVarint32ToArray(WFL::MakeTag(field.number(), WFL::WIRETYPE_VARINT),
                                           target);
        target = Out::WriteVarint64ToArray(field.varint(), target);
        break;
      case UnknownField::TYPE_FIXED32:
        target = Out::WriteVarint32ToArray(WFL::MakeTag(field.number(), WFL::WIRETYPE_FIXED32),
                                           target);
        target = Out::WriteLittleEndian32ToArray(field.fixed32(), target);
        break;
      case UnknownField::TYPE_FIXED64:
        target = Out::WriteVarint32ToArray(WFL::MakeTag(field.number(), WFL::WIRETYPE_FIXED64),
                                           target);
        target = Out::WriteLittleEndian64ToArray(field.fixed64(), target);
        break;
      case UnknownField::TYPE_LENGTH_DELIMITED:
        target = Out::WriteVarint32ToArray(
            WFL::MakeTag(field.number(), WFL::WIRETYPE_LENGTH_PREFIXED), target);
        target = Out::WriteStringWithSizeToArray(field.length_delimited(), target);
        break;
      case UnknownField::TYPE_GROUP:
        target = Out::WriteVarint32ToArray(
            WFL::MakeTag(field.number(), WFL::WIRETYPE_GROUP_START), target);
        target = SerializeUnknownFieldsToArray(field.group(), target);
        target = Out::WriteVarint32ToArray(WFL::MakeTag(field.number(), WFL::WIRETYPE_GROUP_END),
                                           target);
        break;
    }
  }
  return target;
}

int WireFormat::ComputeUnknownFieldsSize(const UnknownFieldSet& unknown_fields) {
  int size = 0;
  for (int i = 0; i < unknown_fields.field_count(); ++i) {
    const UnknownField& field = unknown_fields.field(i);
    switch (field.type()) {
      case UnknownField::TYPE_VARINT:
        size += Out::VarintSize32(WFL::MakeTag(field.number(), WFL::WIRETYPE_VARINT));
        size += Out::VarintSize64(field.varint());
        break;
      case UnknownField::TYPE_FIXED32:
        size += Out::VarintSize32(WFL::MakeTag(field.number(), WFL::WIRETYPE_FIXED32));
        size += sizeof(int32);
        break;
      case UnknownField::TYPE_FIXED64:
        size += Out::VarintSize32(WFL::MakeTag(field.number(), WFL::WIRETYPE_FIXED64));
        size += sizeof(int64);
        break;
      case UnknownField::TYPE_LENGTH_DELIMITED: {
        size += Out::VarintSize32(WFL::MakeTag(field.number(), WFL::WIRETYPE_LENGTH_PREFIXED));
        const int length = static_cast<int>(field.length_delimited().size());
        size += Out::VarintSize32(static_cast<uint32>(length)) + length;
        break;
      }
      case UnknownField::TYPE_GROUP:
        size += Out::VarintSize32(WFL::MakeTag(field.number(), WFL::WIRETYPE_GROUP_START));
        size += ComputeUnknownFieldsSize(field.group());
        size += Out::VarintSize32(WFL::MakeTag(field.number(), WFL::WIRETYPE_GROUP_END));
        break;
    }
  }
  return size;
}

void WireFormat::SerializeUnknownMessageSetItems(const UnknownFieldSet& unknown_fields,
                                                 io::CodedOutputStream* output) {
  for (int i = 0; i < unknown_fields.field_count(); ++i) {
    const UnknownField& field = unknown_fields.field(i);
    if (field.type() != UnknownField::TYPE_LENGTH_DELIMITED) continue;
    output->WriteVarint32(WFL::kMessageSetItemStartTag);
    output->WriteVarint32(WFL::kMessageSetTypeIdTag);
    output->WriteVarint32(static_cast<uint32>(field.number()));
    output->WriteVarint32(WFL::kMessageSetMessageTag);
    field.SerializeLengthDelimitedNoTag(output);
    output->WriteVarint32(WFL::kMessageSetItemEndTag);
  }
}

uint8* WireFormat::SerializeUnknownMessageSetItemsToArray(const UnknownFieldSet& unknown_fields,
                                                          uint8* target) {
  for (int i = 0; i < unknown_fields.field_count(); ++i) {
    const UnknownField& field = unknown_fields.field(i);
    if (field.type() != UnknownField::TYPE_LENGTH_DELIMITED) continue;
    target = Out::WriteVarint32ToArray(WFL::kMessageSetItemStartTag, target);
    target = Out::WriteVarint32ToArray(WFL::kMessageSetTypeIdTag, target);
    target = Out::WriteVarint32ToArray(static_cast<uint32>(field.number()), target);
    target = Out::WriteVarint32ToArray(WFL::kMessageSetMessageTag, target);
    target = field.SerializeLengthDelimitedNoTagToArray(target);
    target = Out::WriteVarint32ToArray(WFL::kMessageSetItemEndTag, target);
  }
  return target;
}

int WireFormat::ComputeUnknownMessageSetItemsSize(const UnknownFieldSet& unknown_fields) {
  int size = 0;
  for (int i = 0; i < unknown_fields.field_count(); ++i) {
    const UnknownField& field = unknown_fields.field(i);
    if (field.type() != UnknownField::TYPE_LENGTH_DELIMITED) continue;
    size += WFL::kMessageSetItemTagsSize;
    size += Out::VarintSize32(static_cast<uint32>(field.number()));
    const int length = field.GetLengthDelimitedSize();
    size += Out::VarintSize32(static_cast<uint32>(length)) + length;
  }
  return size;
}

}  // namespace internal
}  // namespace proto2
