#include "tools/msgc/descriptor_writer.h"

#include "tools/msgc/wire_writer.h"

namespace msgc {
namespace {

// Field numbers of the descriptor records, by record.
enum FileDescriptorProtoField {
  kFileName = 1,
  kFilePackage = 2,
  kFileMessageType = 4,
  kFileEnumType = 5,
  kFileOptions = 8,
  kFileSyntax = 12,
};
enum DescriptorProtoField {
  kMessageName = 1,
  kMessageField = 2,
  kMessageNestedType = 3,
  kMessageEnumType = 4,
  kMessageExtensionRange = 5,
  kMessageOptions = 7,
  kMessageReservedRange = 9,
  kMessageReservedName = 10,
};
enum RangeField { kRangeStart = 1, kRangeEnd = 2 };
enum FieldDescriptorProtoField {
  kFieldName = 1,
  kFieldNumber = 3,
  kFieldLabel = 4,
  kFieldType = 5,
  kFieldTypeName = 6,
  kFieldDefaultValue = 7,
  kFieldOptions = 8,
};
enum EnumDescriptorProtoField {
  kEnumName = 1,
  kEnumValue = 2,
  kEnumOptions = 3,
};
enum EnumValueDescriptorProtoField {
  kEnumValueName = 1,
  kEnumValueNumber = 2,
  kEnumValueOptions = 3,
};

class Writer {
 public:
  Writer(const Checker& checker, const OptionSchema& options, Errors* errors)
      : checker_(checker), options_(options), errors_(errors) {}

  void WriteOptions(const char* type, const std::vector<OptionSetting>& settings,
                    int number, std::string* out) {
    if (settings.empty()) return;
    std::string bytes;
    if (!options_.Encode(type, settings, errors_, &bytes)) ok_ = false;
    AppendBytes(number, bytes, out);
  }

  void WriteRange(int number, const Range& range, std::string* out) {
    std::string bytes;
    AppendInt(kRangeStart, range.start, &bytes);
    AppendInt(kRangeEnd, range.end, &bytes);
    AppendBytes(number, bytes, out);
  }

  void WriteField(const Field& field, std::string* out) {
    const FieldType& type = checker_.TypeOf(field);
    std::string bytes;
    AppendBytes(kFieldName, field.name, &bytes);
    AppendInt(kFieldNumber, field.number, &bytes);
    int label = field.label == Field::kRequired   ? kLabelRequired
                : field.label == Field::kRepeated ? kLabelRepeated
                                                  : kLabelOptional;
    AppendInt(kFieldLabel, label, &bytes);
    AppendInt(kFieldType, type.type, &bytes);
    if (!type.type_name.empty()) {
      AppendBytes(kFieldTypeName, type.type_name, &bytes);
    }
    if (field.has_default) {
      AppendBytes(kFieldDefaultValue, checker_.DefaultTextOf(field), &bytes);
    }
    WriteOptions("FieldOptions", field.options, kFieldOptions, &bytes);
    AppendBytes(kMessageField, bytes, out);
  }

  void WriteEnum(int number, const Enum& enum_type, std::string* out) {
    std::string bytes;
    AppendBytes(kEnumName, enum_type.name, &bytes);
    for (const EnumValue& value : enum_type.values) {
      std::string v;
      AppendBytes(kEnumValueName, value.name, &v);
      AppendInt(kEnumValueNumber, value.number, &v);
      WriteOptions("EnumValueOptions", value.options, kEnumValueOptions, &v);
      AppendBytes(kEnumValue, v, &bytes);
    }
    WriteOptions("EnumOptions", enum_type.options, kEnumOptions, &bytes);
    AppendBytes(number, bytes, out);
  }

  void WriteMessage(int number, const Message& message, std::string* out) {
    std::string bytes;
    AppendBytes(kMessageName, message.name, &bytes);
    for (const Field& field : message.fields) WriteField(field, &bytes);
    for (const auto& nested : message.nested) {
      WriteMessage(kMessageNestedType, *nested, &bytes);
    }
    for (const Enum& e : message.enums) WriteEnum(kMessageEnumType, e, &bytes);
    for (const Range& r : message.extension_ranges) {
      WriteRange(kMessageExtensionRange, r, &bytes);
    }
    WriteOptions("MessageOptions", message.options, kMessageOptions, &bytes);
    for (const Range& r : message.reserved_ranges) {
      WriteRange(kMessageReservedRange, r, &bytes);
    }
    for (const std::string& name : message.reserved_names) {
      AppendBytes(kMessageReservedName, name, &bytes);
    }
    AppendBytes(number, bytes, out);
  }

  bool ok() const { return ok_; }

 private:
  const Checker& checker_;
  const OptionSchema& options_;
  Errors* errors_;
  bool ok_ = true;
};

}  // namespace

bool WriteFileDescriptor(const File& file, const Checker& checker,
                         const OptionSchema& options, Errors* errors,
                         std::string* out) {
  Writer writer(checker, options, errors);
  AppendBytes(kFileName, file.name, out);
  if (!file.package.empty()) AppendBytes(kFilePackage, file.package, out);
  for (const auto& m : file.messages) {
    writer.WriteMessage(kFileMessageType, *m, out);
  }
  for (const Enum& e : file.enums) writer.WriteEnum(kFileEnumType, e, out);
  writer.WriteOptions("FileOptions", file.options, kFileOptions, out);
  if (file.proto3) AppendBytes(kFileSyntax, "proto3", out);
  return writer.ok();
}

const std::vector<WrittenField>& WrittenFieldNumbers() {
  static const std::vector<WrittenField> kFields = {
      {"proto2.FileDescriptorProto", "name", kFileName},
      {"proto2.FileDescriptorProto", "package", kFilePackage},
      {"proto2.FileDescriptorProto", "message_type", kFileMessageType},
      {"proto2.FileDescriptorProto", "enum_type", kFileEnumType},
      {"proto2.FileDescriptorProto", "options", kFileOptions},
      {"proto2.FileDescriptorProto", "syntax", kFileSyntax},
      {"proto2.DescriptorProto", "name", kMessageName},
      {"proto2.DescriptorProto", "field", kMessageField},
      {"proto2.DescriptorProto", "nested_type", kMessageNestedType},
      {"proto2.DescriptorProto", "enum_type", kMessageEnumType},
      {"proto2.DescriptorProto", "extension_range", kMessageExtensionRange},
      {"proto2.DescriptorProto", "options", kMessageOptions},
      {"proto2.DescriptorProto", "reserved_range", kMessageReservedRange},
      {"proto2.DescriptorProto", "reserved_name", kMessageReservedName},
      {"proto2.DescriptorProto.ExtensionRange", "start", kRangeStart},
      {"proto2.DescriptorProto.ExtensionRange", "end", kRangeEnd},
      {"proto2.DescriptorProto.ReservedRange", "start", kRangeStart},
      {"proto2.DescriptorProto.ReservedRange", "end", kRangeEnd},
      {"proto2.FieldDescriptorProto", "name", kFieldName},
      {"proto2.FieldDescriptorProto", "number", kFieldNumber},
      {"proto2.FieldDescriptorProto", "label", kFieldLabel},
      {"proto2.FieldDescriptorProto", "type", kFieldType},
      {"proto2.FieldDescriptorProto", "type_name", kFieldTypeName},
      {"proto2.FieldDescriptorProto", "default_value", kFieldDefaultValue},
      {"proto2.FieldDescriptorProto", "options", kFieldOptions},
      {"proto2.EnumDescriptorProto", "name", kEnumName},
      {"proto2.EnumDescriptorProto", "value", kEnumValue},
      {"proto2.EnumDescriptorProto", "options", kEnumOptions},
      {"proto2.EnumValueDescriptorProto", "name", kEnumValueName},
      {"proto2.EnumValueDescriptorProto", "number", kEnumValueNumber},
      {"proto2.EnumValueDescriptorProto", "options", kEnumValueOptions},
  };
  return kFields;
}

}  // namespace msgc
