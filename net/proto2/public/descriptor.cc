#include "net/proto2/public/descriptor.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/once.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/io/public/tokenizer.h"
#include "net/proto2/public/descriptor_database.h"
#include "net/proto2/internal/descriptor_tables.h"
#include "strings/ascii_ctype.h"
#include "strings/escaping.h"
#include "strings/number_format.h"
#include "strings/substitute.h"

namespace proto2 {

const FieldDescriptor::CppType FieldDescriptor::kTypeToCppTypeMap[MAX_TYPE + 1] = {
    static_cast<CppType>(0),  // guard
    CPPTYPE_DOUBLE, CPPTYPE_FLOAT,  CPPTYPE_INT64,   CPPTYPE_UINT64, CPPTYPE_INT32,
    CPPTYPE_UINT64, CPPTYPE_UINT32, CPPTYPE_BOOL,    CPPTYPE_STRING, CPPTYPE_MESSAGE,
    CPPTYPE_MESSAGE, CPPTYPE_STRING, CPPTYPE_UINT32, CPPTYPE_ENUM,   CPPTYPE_INT32,
    CPPTYPE_INT64,  CPPTYPE_INT32,  CPPTYPE_INT64,
};

const char* const FieldDescriptor::kTypeToName[MAX_TYPE + 1] = {
    "ERROR",  "double", "float",   "int64",  "uint64",   "int32",    "fixed64",
    "fixed32", "bool",  "string",  "group",  "message",  "bytes",    "uint32",
    "enum",   "sfixed32", "sfixed64", "sint32", "sint64",
};

const char* const FieldDescriptor::kCppTypeToName[MAX_CPPTYPE + 1] = {
    "ERROR", "int32", "int64", "uint32", "uint64", "double",
    "float", "bool",  "enum",  "string", "message",
};

const char* const FieldDescriptor::kLabelToName[MAX_LABEL + 1] = {
    "ERROR", "optional", "required", "repeated",
};

// ---------------------------------------------------------------------------
// The model's derived operations.

const char* FileDescriptor::SyntaxName(Syntax syntax) {
  switch (syntax) {
    case SYNTAX_UNKNOWN:
      return "unknown";
    case SYNTAX_PROTO2:
      return "proto2";
    case SYNTAX_PROTO3:
      return "proto3";
  }
  LOG(FATAL) << "can't reach here.";
  return nullptr;
}

int Descriptor::index() const {
  return static_cast<int>(containing_type_ == nullptr ? this - file_->message_types_
                                                      : this - containing_type_->nested_types_);
}

int EnumDescriptor::index() const {
  return static_cast<int>(containing_type_ == nullptr ? this - file_->enum_types_
                                                      : this - containing_type_->enum_type(0));
}

int FieldDescriptor::index() const {
  if (!is_extension_) return static_cast<int>(this - containing_type_->fields_);
  if (extension_scope_ != nullptr) return static_cast<int>(this - extension_scope_->extensions_);
  return static_cast<int>(this - file_->extensions_);
}

int OneofDescriptor::index() const {
  return static_cast<int>(this - containing_type_->oneof_decl(0));
}

int EnumValueDescriptor::index() const {
  const EnumValueDescriptor* first = type_->values_;
  if (this < first || this >= first + type_->value_count_) return -1;
  return static_cast<int>(this - first);
}

int ServiceDescriptor::index() const { return static_cast<int>(this - file_->services_); }
int MethodDescriptor::index() const { return static_cast<int>(this - service_->method(0)); }
int StreamDescriptor::index() const { return static_cast<int>(this - service_->stream(0)); }

const FieldDescriptor* Descriptor::field(int i) const { return fields_ + i; }
const OneofDescriptor* Descriptor::oneof_decl(int i) const { return oneof_decls_ + i; }
const EnumDescriptor* Descriptor::enum_type(int i) const { return enum_types_ + i; }
const FieldDescriptor* Descriptor::extension(int i) const { return extensions_ + i; }
const EnumValueDescriptor* EnumDescriptor::value(int i) const { return values_ + i; }
const MethodDescriptor* ServiceDescriptor::method(int i) const { return methods_ + i; }
const StreamDescriptor* ServiceDescriptor::stream(int i) const { return streams_ + i; }

const Descriptor::ExtensionRange* Descriptor::FindExtensionRangeContainingNumber(
    int number) const {
  for (int i = 0; i < extension_range_count_; ++i) {
    if (number >= extension_ranges_[i].start && number < extension_ranges_[i].end) {
      return &extension_ranges_[i];
    }
  }
  return nullptr;
}

const Descriptor::ReservedRange* Descriptor::FindReservedRangeContainingNumber(int number) const {
  for (int i = 0; i < reserved_range_count_; ++i) {
    if (number >= reserved_ranges_[i].start && number < reserved_ranges_[i].end) {
      return &reserved_ranges_[i];
    }
  }
  return nullptr;
}

bool FieldDescriptor::is_packed() const {
  if (!is_packable()) return false;
  if (file_->syntax() == FileDescriptor::SYNTAX_PROTO2) {
    return options_ != nullptr && options_->packed();
  }
  return options_ == nullptr || !options_->has_packed() || options_->packed();
}

bool FieldDescriptor::is_map() const {
  return type_ == TYPE_MESSAGE && message_type_ != nullptr &&
         message_type_->options().map_entry();
}

std::string FieldDescriptor::DefaultValueAsString(bool quote_string_type) const {
  CHECK(has_default_value()) << "No default value";
  switch (cpp_type()) {
    case CPPTYPE_INT32:
      return std::to_string(default_value_int32_);
    case CPPTYPE_INT64:
      return std::to_string(default_value_int64_);
    case CPPTYPE_UINT32:
      return std::to_string(default_value_uint32_);
    case CPPTYPE_UINT64:
      return std::to_string(default_value_uint64_);
    case CPPTYPE_FLOAT:
      return SimpleFtoa(default_value_float_);
    case CPPTYPE_DOUBLE:
      return SimpleDtoa(default_value_double_);
    case CPPTYPE_BOOL:
      return default_value_bool_ ? "true" : "false";
    case CPPTYPE_STRING:
      if (quote_string_type) return "\"" + strings::CEscape(*default_value_string_) + "\"";
      if (type_ == TYPE_BYTES) return strings::CEscape(*default_value_string_);
      return *default_value_string_;
    case CPPTYPE_ENUM:
      return default_value_enum_->name();
    case CPPTYPE_MESSAGE:
      LOG(FATAL) << "Messages can't have default values!";
      break;
  }
  LOG(FATAL) << "Can't get here: failed to get default value as string";
  return "";
}

// ---------------------------------------------------------------------------
// Copying descriptors back to schema records.

namespace {

template <typename Options>
bool HasOwnOptions(const Options* options) {
  return options != &Options::default_instance();
}

}  // namespace

std::string Descriptor::Reference() const {
  return is_unqualified_placeholder_ ? full_name() : "." + full_name();
}

void FileDescriptor::CopyTo(FileDescriptorProto* proto) const {
  proto->set_name(name());
  if (!package().empty()) proto->set_package(package());
  if (syntax() == SYNTAX_PROTO3) proto->set_syntax(SyntaxName(syntax()));
  for (int i = 0; i < dependency_count(); ++i) proto->add_dependency(dependency(i)->name());
  for (int i = 0; i < public_dependency_count(); ++i) {
    proto->add_public_dependency(public_dependencies_[i]);
  }
  for (int i = 0; i < weak_dependency_count(); ++i) {
    proto->add_weak_dependency(weak_dependencies_[i]);
  }
  for (int i = 0; i < message_type_count(); ++i) message_type(i)->CopyTo(proto->add_message_type());
  for (int i = 0; i < enum_type_count(); ++i) enum_type(i)->CopyTo(proto->add_enum_type());
  for (int i = 0; i < service_count(); ++i) service(i)->CopyTo(proto->add_service());
  for (int i = 0; i < extension_count(); ++i) extension(i)->CopyTo(proto->add_extension());
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
}

void FileDescriptor::CopyJsonNameTo(FileDescriptorProto* proto) const {
  if (message_type_count() != proto->message_type_size() ||
      extension_count() != proto->extension_size()) {
    LOG(ERROR) << "Cannot copy json_name to a proto of a different size.";
    return;
  }
  for (int i = 0; i < message_type_count(); ++i) {
    message_type(i)->CopyJsonNameTo(proto->mutable_message_type(i));
  }
  for (int i = 0; i < extension_count(); ++i) {
    extension(i)->CopyJsonNameTo(proto->mutable_extension(i));
  }
}

void FileDescriptor::CopySourceCodeInfoTo(FileDescriptorProto* proto) const {
  if (source_code_info_ != nullptr && source_code_info_ != &SourceCodeInfo::default_instance()) {
    proto->mutable_source_code_info()->CopyFrom(*source_code_info_);
  }
}

void Descriptor::CopyTo(DescriptorProto* proto) const {
  proto->set_name(name());
  for (int i = 0; i < field_count(); ++i) field(i)->CopyTo(proto->add_field());
  for (int i = 0; i < oneof_decl_count(); ++i) oneof_decl(i)->CopyTo(proto->add_oneof_decl());
  for (int i = 0; i < nested_type_count(); ++i) nested_type(i)->CopyTo(proto->add_nested_type());
  for (int i = 0; i < enum_type_count(); ++i) enum_type(i)->CopyTo(proto->add_enum_type());
  for (int i = 0; i < extension_range_count(); ++i) {
    DescriptorProto::ExtensionRange* range = proto->add_extension_range();
    range->set_start(extension_range(i)->start);
    range->set_end(extension_range(i)->end);
  }
  for (int i = 0; i < extension_count(); ++i) extension(i)->CopyTo(proto->add_extension());
  for (int i = 0; i < reserved_range_count(); ++i) {
    DescriptorProto::ReservedRange* range = proto->add_reserved_range();
    range->set_start(reserved_range(i)->start);
    range->set_end(reserved_range(i)->end);
  }
  for (int i = 0; i < reserved_name_count(); ++i) proto->add_reserved_name(reserved_name(i));
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
}

void Descriptor::CopyJsonNameTo(DescriptorProto* proto) const {
  if (field_count() != proto->field_size() || nested_type_count() != proto->nested_type_size() ||
      extension_count() != proto->extension_size()) {
    LOG(ERROR) << "Cannot copy json_name to a proto of a different size.";
    return;
  }
  for (int i = 0; i < field_count(); ++i) field(i)->CopyJsonNameTo(proto->mutable_field(i));
  for (int i = 0; i < nested_type_count(); ++i) {
    nested_type(i)->CopyJsonNameTo(proto->mutable_nested_type(i));
  }
  for (int i = 0; i < extension_count(); ++i) {
    extension(i)->CopyJsonNameTo(proto->mutable_extension(i));
  }
}

void FieldDescriptor::CopyTo(FieldDescriptorProto* proto) const {
  proto->set_name(name());
  proto->set_number(number());
  if (has_json_name_) proto->set_json_name(json_name());
  proto->set_label(static_cast<FieldDescriptorProto::Label>(label()));
  proto->set_type(static_cast<FieldDescriptorProto::Type>(type()));
  if (is_extension()) proto->set_extendee(containing_type()->Reference());
  if (cpp_type() == CPPTYPE_MESSAGE) {
    // A placeholder may stand for an enum just as well.
    if (message_type()->is_placeholder_) proto->clear_type();
    proto->set_type_name(message_type()->Reference());
  } else if (cpp_type() == CPPTYPE_ENUM) {
    proto->set_type_name(enum_type()->is_unqualified_placeholder_
                             ? enum_type()->full_name()
                             : "." + enum_type()->full_name());
  }
  if (has_default_value()) proto->set_default_value(DefaultValueAsString(false));
  if (containing_oneof() != nullptr && !is_extension()) {
    proto->set_oneof_index(containing_oneof()->index());
  }
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
}

void FieldDescriptor::CopyJsonNameTo(FieldDescriptorProto* proto) const {
  proto->set_json_name(json_name());
}

void OneofDescriptor::CopyTo(OneofDescriptorProto* proto) const { proto->set_name(name()); }

void EnumDescriptor::CopyTo(EnumDescriptorProto* proto) const {
  proto->set_name(name());
  for (int i = 0; i < value_count(); ++i) value(i)->CopyTo(proto->add_value());
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
}

void EnumValueDescriptor::CopyTo(EnumValueDescriptorProto* proto) const {
  proto->set_name(name());
  proto->set_number(number());
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
}

void ServiceDescriptor::CopyTo(ServiceDescriptorProto* proto) const {
  proto->set_name(name());
  for (int i = 0; i < method_count(); ++i) method(i)->CopyTo(proto->add_method());
  for (int i = 0; i < stream_count(); ++i) stream(i)->CopyTo(proto->add_stream());
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
}

void MethodDescriptor::CopyTo(MethodDescriptorProto* proto) const {
  proto->set_name(name());
  proto->set_input_type(input_type()->Reference());
  proto->set_output_type(output_type()->Reference());
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
  if (client_streaming_) proto->set_client_streaming(true);
  if (server_streaming_) proto->set_server_streaming(true);
}

void StreamDescriptor::CopyTo(StreamDescriptorProto* proto) const {
  proto->set_name(name());
  proto->set_client_message_type(client_message_type()->Reference());
  proto->set_server_message_type(server_message_type()->Reference());
  if (HasOwnOptions(options_)) proto->mutable_options()->CopyFrom(*options_);
}

// ---------------------------------------------------------------------------
// Lookups inside one element.

namespace {

template <typename T>
const T* SymbolAs(const Symbol& symbol);
template <>
const Descriptor* SymbolAs<Descriptor>(const Symbol& s) {
  return s.type == Symbol::MESSAGE ? s.descriptor : nullptr;
}
template <>
const FieldDescriptor* SymbolAs<FieldDescriptor>(const Symbol& s) {
  return s.type == Symbol::FIELD ? s.field_descriptor : nullptr;
}
template <>
const OneofDescriptor* SymbolAs<OneofDescriptor>(const Symbol& s) {
  return s.type == Symbol::ONEOF ? s.oneof_descriptor : nullptr;
}
template <>
const EnumDescriptor* SymbolAs<EnumDescriptor>(const Symbol& s) {
  return s.type == Symbol::ENUM ? s.enum_descriptor : nullptr;
}
template <>
const EnumValueDescriptor* SymbolAs<EnumValueDescriptor>(const Symbol& s) {
  return s.type == Symbol::ENUM_VALUE ? s.enum_value_descriptor : nullptr;
}
template <>
const ServiceDescriptor* SymbolAs<ServiceDescriptor>(const Symbol& s) {
  return s.type == Symbol::SERVICE ? s.service_descriptor : nullptr;
}
template <>
const MethodDescriptor* SymbolAs<MethodDescriptor>(const Symbol& s) {
  return s.type == Symbol::METHOD ? s.method_descriptor : nullptr;
}
template <>
const StreamDescriptor* SymbolAs<StreamDescriptor>(const Symbol& s) {
  return s.type == Symbol::STREAM ? s.stream_descriptor : nullptr;
}

template <typename T>
const T* Nested(const FileDescriptorTables* tables, const void* parent, const std::string& name) {
  return SymbolAs<T>(tables->FindNestedSymbol(parent, name.c_str()));
}

const FieldDescriptor* OnlyField(const FieldDescriptor* f) {
  return f != nullptr && !f->is_extension() ? f : nullptr;
}

const FieldDescriptor* OnlyExtension(const FieldDescriptor* f) {
  return f != nullptr && f->is_extension() ? f : nullptr;
}

}  // namespace

const FieldDescriptor* Descriptor::FindFieldByNumber(int number) const {
  return OnlyField(file_->tables_->FindFieldByNumber(this, number));
}
const FieldDescriptor* Descriptor::FindFieldByLowercaseName(const std::string& name) const {
  return OnlyField(file_->tables_->FindFieldByLowercaseName(this, name.c_str()));
}
const FieldDescriptor* Descriptor::FindFieldByCamelcaseName(const std::string& name) const {
  return OnlyField(file_->tables_->FindFieldByCamelcaseName(this, name.c_str()));
}
const FieldDescriptor* Descriptor::FindFieldByName(const std::string& name) const {
  return OnlyField(Nested<FieldDescriptor>(file_->tables_, this, name));
}
const OneofDescriptor* Descriptor::FindOneofByName(const std::string& name) const {
  return Nested<OneofDescriptor>(file_->tables_, this, name);
}
const FieldDescriptor* Descriptor::FindExtensionByName(const std::string& name) const {
  return OnlyExtension(Nested<FieldDescriptor>(file_->tables_, this, name));
}
const FieldDescriptor* Descriptor::FindExtensionByLowercaseName(const std::string& name) const {
  return OnlyExtension(file_->tables_->FindFieldByLowercaseName(this, name.c_str()));
}
const FieldDescriptor* Descriptor::FindExtensionByCamelcaseName(const std::string& name) const {
  return OnlyExtension(file_->tables_->FindFieldByCamelcaseName(this, name.c_str()));
}
const Descriptor* Descriptor::FindNestedTypeByName(const std::string& name) const {
  return Nested<Descriptor>(file_->tables_, this, name);
}
const EnumDescriptor* Descriptor::FindEnumTypeByName(const std::string& name) const {
  return Nested<EnumDescriptor>(file_->tables_, this, name);
}
const EnumValueDescriptor* Descriptor::FindEnumValueByName(const std::string& name) const {
  return Nested<EnumValueDescriptor>(file_->tables_, this, name);
}

const EnumValueDescriptor* EnumDescriptor::FindValueByName(const std::string& name) const {
  return Nested<EnumValueDescriptor>(file_->tables_, this, name);
}
const EnumValueDescriptor* EnumDescriptor::FindValueByNumber(int number) const {
  return file_->tables_->FindEnumValueByNumber(this, number);
}
const EnumValueDescriptor* EnumDescriptor::FindValueByNumberCreatingIfUnknown(int number) const {
  return file_->tables_->FindEnumValueByNumberCreatingIfUnknown(this, number);
}

const MethodDescriptor* ServiceDescriptor::FindMethodByName(const std::string& name) const {
  return Nested<MethodDescriptor>(file_->tables_, this, name);
}
const StreamDescriptor* ServiceDescriptor::FindStreamByName(const std::string& name) const {
  return Nested<StreamDescriptor>(file_->tables_, this, name);
}

const Descriptor* FileDescriptor::FindMessageTypeByName(const std::string& name) const {
  return Nested<Descriptor>(tables_, this, name);
}
const EnumDescriptor* FileDescriptor::FindEnumTypeByName(const std::string& name) const {
  return Nested<EnumDescriptor>(tables_, this, name);
}
const EnumValueDescriptor* FileDescriptor::FindEnumValueByName(const std::string& name) const {
  return Nested<EnumValueDescriptor>(tables_, this, name);
}
const ServiceDescriptor* FileDescriptor::FindServiceByName(const std::string& name) const {
  return Nested<ServiceDescriptor>(tables_, this, name);
}
const FieldDescriptor* FileDescriptor::FindExtensionByName(const std::string& name) const {
  return OnlyExtension(Nested<FieldDescriptor>(tables_, this, name));
}
const FieldDescriptor* FileDescriptor::FindExtensionByLowercaseName(const std::string& name) const {
  return OnlyExtension(tables_->FindFieldByLowercaseName(this, name.c_str()));
}
const FieldDescriptor* FileDescriptor::FindExtensionByCamelcaseName(const std::string& name) const {
  return OnlyExtension(tables_->FindFieldByCamelcaseName(this, name.c_str()));
}

}  // namespace proto2
