// DescriptorBuilder turns one FileDescriptorProto into a FileDescriptor
// owned by a pool: it builds every element, resolves the names that refer
// to other elements, and either commits the file or rolls the pool back to
// where it was. One builder serves one BuildFile call, on one thread; the
// caller holds the pool's mutex when the pool has one.

#ifndef NET_PROTO2_INTERNAL_DESCRIPTOR_BUILDER_H_
#define NET_PROTO2_INTERNAL_DESCRIPTOR_BUILDER_H_

#include <set>
#include <string>

#include "net/proto2/internal/descriptor_tables.h"
#include "net/proto2/public/descriptor.h"
#include "net/proto2/public/repeated_field.h"

namespace proto2 {

class DescriptorBuilder {
 public:
  DescriptorBuilder(const DescriptorPool* pool, DescriptorPool::Tables* tables,
                    DescriptorPool::ErrorCollector* error_collector);
  DescriptorBuilder(const DescriptorBuilder&) = delete;
  DescriptorBuilder& operator=(const DescriptorBuilder&) = delete;

  // Null on failure, after every problem was reported.
  const FileDescriptor* BuildFile(const FileDescriptorProto& proto);

  // Lower-camel ("foo_bar" -> "fooBar") or upper-camel form of a name.
  static std::string ToCamelCase(const std::string& input, bool lower_first);

 private:
  using ErrorLocation = DescriptorPool::ErrorCollector::ErrorLocation;
  enum ResolveMode { LOOKUP_ALL, LOOKUP_TYPES };
  enum PlaceholderType { PLACEHOLDER_MESSAGE, PLACEHOLDER_ENUM, PLACEHOLDER_EXTENDABLE_MESSAGE };

  void AddError(const std::string& element_name, const Message& descriptor,
                ErrorLocation location, const std::string& error);
  void AddWarning(const std::string& element_name, const Message& descriptor,
                  ErrorLocation location, const std::string& error);
  void AddNotDefinedError(const std::string& element_name, const Message& descriptor,
                          ErrorLocation location, const std::string& undefined_symbol);
  void AddRecursiveImportError(const FileDescriptorProto& proto, int from_here);
  void AddTwiceListedError(const FileDescriptorProto& proto, int index);
  void AddImportError(const FileDescriptorProto& proto, int index);

  void RecordPublicDependencies(const FileDescriptor* file);
  FileDescriptor* NewPlaceholderFile(const std::string& name);
  Symbol NewPlaceholder(const std::string& name, PlaceholderType placeholder_type);
  void LogUnusedDependency(const FileDescriptorProto& proto);

  Symbol FindSymbolNotEnforcingDeps(const std::string& name);
  Symbol FindSymbol(const std::string& name);
  Symbol LookupSymbolNoPlaceholder(const std::string& name, const std::string& relative_to,
                                   ResolveMode resolve_mode = LOOKUP_ALL);
  Symbol LookupSymbol(const std::string& name, const std::string& relative_to,
                      PlaceholderType placeholder_type = PLACEHOLDER_MESSAGE,
                      ResolveMode resolve_mode = LOOKUP_ALL);

  const std::string* AllocateString(const std::string& value) {
    return tables_->AllocateString(value);
  }
  template <typename T>
  void AllocateArray(int size, T** output) {
    *output = tables_->AllocateArray<T>(size);
  }
  // Sets *count, allocates *output in the pool and builds each input into
  // its slot with build_one(input, slot).
  template <typename Input, typename Output, typename BuildOne>
  void BuildArray(const RepeatedPtrField<Input>& inputs, int* count, Output** output,
                  BuildOne build_one) {
    *count = inputs.size();
    AllocateArray(inputs.size(), output);
    for (int i = 0; i < inputs.size(); ++i) build_one(inputs.Get(i), &(*output)[i]);
  }
  // A pool-owned copy of an element's options.
  template <typename Options>
  const Options* AllocateOptions(const Options& options);

  void ValidateSymbolName(const std::string& name, const std::string& full_name,
                          const Message& descriptor);
  static bool ValidateQualifiedName(const std::string& name);
  bool AddSymbol(const std::string& full_name, const void* parent, const std::string& name,
                 const Message& descriptor, Symbol symbol);
  void AddPackage(const std::string& name, const Message& descriptor,
                  const FileDescriptor* file);

  void BuildMessage(const DescriptorProto& proto, const Descriptor* parent, Descriptor* result);
  void BuildFieldOrExtension(const FieldDescriptorProto& proto, const Descriptor* parent,
                             FieldDescriptor* result, bool is_extension);
  void BuildOneof(const OneofDescriptorProto& proto, Descriptor* parent,
                  OneofDescriptor* result);
  void BuildExtensionRange(const DescriptorProto_ExtensionRange& proto, const Descriptor* parent,
                           Descriptor::ExtensionRange* result);
  void BuildReservedRange(const DescriptorProto_ReservedRange& proto, const Descriptor* parent,
                          Descriptor::ReservedRange* result);
  void BuildEnum(const EnumDescriptorProto& proto, const Descriptor* parent,
                 EnumDescriptor* result);
  void BuildEnumValue(const EnumValueDescriptorProto& proto, const EnumDescriptor* parent,
                      EnumValueDescriptor* result);
  void BuildService(const ServiceDescriptorProto& proto, ServiceDescriptor* result);
  void BuildMethod(const MethodDescriptorProto& proto, const ServiceDescriptor* parent,
                   MethodDescriptor* result);
  void BuildStream(const StreamDescriptorProto& proto, const ServiceDescriptor* parent,
                   StreamDescriptor* result);
  void CheckMessageRanges(const DescriptorProto& proto, const Descriptor* result);
  void ParseDefaultValue(const FieldDescriptorProto& proto, FieldDescriptor* result);

  void CrossLinkFile(FileDescriptor* file, const FileDescriptorProto& proto);
  void CrossLinkMessage(Descriptor* message, const DescriptorProto& proto);
  void CrossLinkField(FieldDescriptor* field, const FieldDescriptorProto& proto);
  void CrossLinkEnum(EnumDescriptor* enum_type, const EnumDescriptorProto& proto);
  void CrossLinkService(ServiceDescriptor* service, const ServiceDescriptorProto& proto);
  void CrossLinkMethod(MethodDescriptor* method, const MethodDescriptorProto& proto);
  void CrossLinkStream(StreamDescriptor* stream, const StreamDescriptorProto& proto);
  const Descriptor* LinkMessageType(const std::string& type_name, const std::string& full_name,
                                    const Message& proto, ErrorLocation location);

  const DescriptorPool* pool_;
  DescriptorPool::Tables* tables_;
  DescriptorPool::ErrorCollector* error_collector_;
  bool had_errors_ = false;
  std::string filename_;
  FileDescriptor* file_ = nullptr;
  FileDescriptorTables* file_tables_ = nullptr;
  std::set<const FileDescriptor*> dependencies_;
  std::set<const FileDescriptor*> unused_dependencies_;
  // What the last lookup learnt, for the not-defined error.
  const FileDescriptor* undeclared_dependency_ = nullptr;
  std::string undeclared_dependency_name_;
  std::string resolved_undefined_name_;
};

}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_DESCRIPTOR_BUILDER_H_
