// The run-time model of message schemas and the pool that builds it.
//
// A FileDescriptor stands for one schema file; inside it Descriptor
// (message type), FieldDescriptor (field or extension), OneofDescriptor,
// EnumDescriptor, EnumValueDescriptor, ServiceDescriptor, MethodDescriptor
// and StreamDescriptor stand for its elements. Descriptors are made only by
// a DescriptorPool from FileDescriptorProto records, are never changed once
// their file is built, and live as long as their pool.
//
//   DescriptorPool pool;
//   const FileDescriptor* file = pool.BuildFile(file_proto);
//   const Descriptor* m = pool.FindMessageTypeByName("pkg.Msg");
//
// Thread-safety: built descriptors are immutable and read without locks. A
// plain pool is filled by one thread and only read afterwards; a pool over
// a fallback database (the generated pool is one) locks itself for every
// lookup and may be used from any thread.

#ifndef NET_PROTO2_PUBLIC_DESCRIPTOR_H_
#define NET_PROTO2_PUBLIC_DESCRIPTOR_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/integral_types.h"

class Mutex;

namespace proto2 {

class Descriptor;
class DescriptorBuilder;
class DescriptorDatabase;
class DescriptorPool;
class EnumDescriptor;
class EnumValueDescriptor;
class FieldDescriptor;
class FileDescriptor;
class FileDescriptorTables;
class MethodDescriptor;
class OneofDescriptor;
class ServiceDescriptor;
class StreamDescriptor;
class Symbol;

class Message;
class DescriptorProto;
class DescriptorProto_ExtensionRange;
class DescriptorProto_ReservedRange;
class EnumDescriptorProto;
class EnumOptions;
class EnumValueDescriptorProto;
class EnumValueOptions;
class FieldDescriptorProto;
class FieldOptions;
class FileDescriptorProto;
class FileOptions;
class MessageOptions;
class MethodDescriptorProto;
class MethodOptions;
class OneofDescriptorProto;
class ServiceDescriptorProto;
class ServiceOptions;
class SourceCodeInfo;
class StreamDescriptorProto;
class StreamOptions;

// A message type.
class Descriptor {
 public:
  struct ExtensionRange {
    int32 start;  // inclusive
    int32 end;    // exclusive
  };
  struct ReservedRange {
    int32 start;  // inclusive
    int32 end;    // exclusive
  };

  const std::string& name() const { return *name_; }
  const std::string& full_name() const { return *full_name_; }
  int index() const;
  const FileDescriptor* file() const { return file_; }
  const Descriptor* containing_type() const { return containing_type_; }
  const MessageOptions& options() const { return *options_; }

  int field_count() const { return field_count_; }
  const FieldDescriptor* field(int i) const;
  int oneof_decl_count() const { return oneof_decl_count_; }
  const OneofDescriptor* oneof_decl(int i) const;
  int nested_type_count() const { return nested_type_count_; }
  const Descriptor* nested_type(int i) const { return nested_types_ + i; }
  int enum_type_count() const { return enum_type_count_; }
  const EnumDescriptor* enum_type(int i) const;
  int extension_range_count() const { return extension_range_count_; }
  const ExtensionRange* extension_range(int i) const { return extension_ranges_ + i; }
  int extension_count() const { return extension_count_; }
  const FieldDescriptor* extension(int i) const;
  int reserved_range_count() const { return reserved_range_count_; }
  const ReservedRange* reserved_range(int i) const { return reserved_ranges_ + i; }
  int reserved_name_count() const { return reserved_name_count_; }
  const std::string& reserved_name(int i) const { return *reserved_names_[i]; }

  const ExtensionRange* FindExtensionRangeContainingNumber(int number) const;
  const ReservedRange* FindReservedRangeContainingNumber(int number) const;
  bool IsExtensionNumber(int number) const {
    return FindExtensionRangeContainingNumber(number) != nullptr;
  }

  const FieldDescriptor* FindFieldByNumber(int number) const;
  const FieldDescriptor* FindFieldByName(const std::string& name) const;
  const FieldDescriptor* FindFieldByLowercaseName(const std::string& name) const;
  const FieldDescriptor* FindFieldByCamelcaseName(const std::string& name) const;
  const OneofDescriptor* FindOneofByName(const std::string& name) const;
  const Descriptor* FindNestedTypeByName(const std::string& name) const;
  const EnumDescriptor* FindEnumTypeByName(const std::string& name) const;
  const EnumValueDescriptor* FindEnumValueByName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByLowercaseName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByCamelcaseName(const std::string& name) const;

  void CopyTo(DescriptorProto* proto) const;
  void CopyJsonNameTo(DescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;
  friend class FieldDescriptor;
  friend class MethodDescriptor;
  friend class StreamDescriptor;

  // "." and the full name; a placeholder made for a relative name keeps
  // the name as it was written.
  std::string Reference() const;

  const std::string* name_;
  const std::string* full_name_;
  const FileDescriptor* file_;
  const Descriptor* containing_type_;
  const MessageOptions* options_;
  bool is_placeholder_;
  bool is_unqualified_placeholder_;
  int field_count_;
  FieldDescriptor* fields_;
  int oneof_decl_count_;
  OneofDescriptor* oneof_decls_;
  int nested_type_count_;
  Descriptor* nested_types_;
  int enum_type_count_;
  EnumDescriptor* enum_types_;
  int extension_range_count_;
  ExtensionRange* extension_ranges_;
  int extension_count_;
  FieldDescriptor* extensions_;
  int reserved_range_count_;
  ReservedRange* reserved_ranges_;
  int reserved_name_count_;
  const std::string** reserved_names_;
};

// A field of a message type, or an extension.
class FieldDescriptor {
 public:
  enum Type {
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
    MAX_TYPE = 18,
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
  enum Label {
    LABEL_OPTIONAL = 1,
    LABEL_REQUIRED = 2,
    LABEL_REPEATED = 3,
    MAX_LABEL = 3,
  };

  static constexpr int kMaxNumber = (1 << 29) - 1;
  static constexpr int kFirstReservedNumber = 19000;
  static constexpr int kLastReservedNumber = 19999;

  const std::string& name() const { return *name_; }
  const std::string& full_name() const { return *full_name_; }
  const std::string& lowercase_name() const { return *lowercase_name_; }
  const std::string& camelcase_name() const { return *camelcase_name_; }
  const std::string& json_name() const { return *json_name_; }
  bool has_json_name() const { return has_json_name_; }
  const FileDescriptor* file() const { return file_; }
  int number() const { return number_; }
  Type type() const { return type_; }
  Label label() const { return label_; }
  bool is_extension() const { return is_extension_; }
  int index() const;
  int index_in_oneof() const { return index_in_oneof_; }
  const Descriptor* containing_type() const { return containing_type_; }
  const OneofDescriptor* containing_oneof() const { return containing_oneof_; }
  const Descriptor* extension_scope() const { return extension_scope_; }
  const Descriptor* message_type() const { return message_type_; }
  const EnumDescriptor* enum_type() const { return enum_type_; }
  const FieldOptions& options() const { return *options_; }

  CppType cpp_type() const { return kTypeToCppTypeMap[type_]; }
  const char* type_name() const { return kTypeToName[type_]; }
  static CppType TypeToCppType(Type type) { return kTypeToCppTypeMap[type]; }
  static const char* TypeName(Type type) { return kTypeToName[type]; }
  static const char* CppTypeName(CppType cpp_type) { return kCppTypeToName[cpp_type]; }
  static const char* LabelName(Label label) { return kLabelToName[label]; }
  static bool IsTypePackable(Type type) {
    return type != TYPE_STRING && type != TYPE_GROUP && type != TYPE_MESSAGE && type != TYPE_BYTES;
  }

  bool is_required() const { return label_ == LABEL_REQUIRED; }
  bool is_optional() const { return label_ == LABEL_OPTIONAL; }
  bool is_repeated() const { return label_ == LABEL_REPEATED; }
  bool is_packable() const { return is_repeated() && IsTypePackable(type_); }
  bool is_packed() const;
  bool is_map() const;

  bool has_default_value() const { return has_default_value_; }
  int32 default_value_int32() const { return default_value_int32_; }
  int64 default_value_int64() const { return default_value_int64_; }
  uint32 default_value_uint32() const { return default_value_uint32_; }
  uint64 default_value_uint64() const { return default_value_uint64_; }
  double default_value_double() const { return default_value_double_; }
  float default_value_float() const { return default_value_float_; }
  bool default_value_bool() const { return default_value_bool_; }
  const EnumValueDescriptor* default_value_enum() const { return default_value_enum_; }
  const std::string& default_value_string() const { return *default_value_string_; }
  // The default as schema text; `quote_string_type` puts string and bytes
  // values, C-escaped, between double quotes.
  std::string DefaultValueAsString(bool quote_string_type) const;

  void CopyTo(FieldDescriptorProto* proto) const;
  void CopyJsonNameTo(FieldDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;

  static const CppType kTypeToCppTypeMap[MAX_TYPE + 1];
  static const char* const kTypeToName[MAX_TYPE + 1];
  static const char* const kCppTypeToName[MAX_CPPTYPE + 1];
  static const char* const kLabelToName[MAX_LABEL + 1];

  const std::string* name_;
  const std::string* full_name_;
  const std::string* lowercase_name_;
  const std::string* camelcase_name_;
  bool has_json_name_;
  const std::string* json_name_;
  const FileDescriptor* file_;
  int number_;
  Type type_;
  Label label_;
  bool is_extension_;
  int index_in_oneof_;
  const Descriptor* containing_type_;
  const OneofDescriptor* containing_oneof_;
  const Descriptor* extension_scope_;
  const Descriptor* message_type_;
  const EnumDescriptor* enum_type_;
  const FieldOptions* options_;
  bool has_default_value_;
  union {
    int32 default_value_int32_;
    int64 default_value_int64_;
    uint32 default_value_uint32_;
    uint64 default_value_uint64_;
    float default_value_float_;
    double default_value_double_;
    bool default_value_bool_;
    const EnumValueDescriptor* default_value_enum_;
    const std::string* default_value_string_;
  };
};

class OneofDescriptor {
 public:
  const std::string& name() const { return *name_; }
  const std::string& full_name() const { return *full_name_; }
  int index() const;
  const Descriptor* containing_type() const { return containing_type_; }
  int field_count() const { return field_count_; }
  const FieldDescriptor* field(int i) const { return fields_[i]; }

  void CopyTo(OneofDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;

  const std::string* name_;
  const std::string* full_name_;
  const Descriptor* containing_type_;
  int field_count_;
  const FieldDescriptor** fields_;
};

class EnumDescriptor {
 public:
  const std::string& name() const { return *name_; }
  const std::string& full_name() const { return *full_name_; }
  int index() const;
  const FileDescriptor* file() const { return file_; }
  const Descriptor* containing_type() const { return containing_type_; }
  const EnumOptions& options() const { return *options_; }
  int value_count() const { return value_count_; }
  const EnumValueDescriptor* value(int i) const;

  const EnumValueDescriptor* FindValueByName(const std::string& name) const;
  // The first value declared with `number`, or null.
  const EnumValueDescriptor* FindValueByNumber(int number) const;
  // As FindValueByNumber, but a number the enum does not declare gets a
  // value of its own, made once and kept for the life of the process.
  const EnumValueDescriptor* FindValueByNumberCreatingIfUnknown(int number) const;

  void CopyTo(EnumDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;
  friend class FieldDescriptor;
  friend class FileDescriptorTables;
  friend class EnumValueDescriptor;

  const std::string* name_;
  const std::string* full_name_;
  const FileDescriptor* file_;
  const Descriptor* containing_type_;
  const EnumOptions* options_;
  bool is_placeholder_;
  bool is_unqualified_placeholder_;
  int value_count_;
  EnumValueDescriptor* values_;
};

class EnumValueDescriptor {
 public:
  const std::string& name() const { return *name_; }
  // The enum's scope plus the value's name: values are siblings of their
  // enum type.
  const std::string& full_name() const { return *full_name_; }
  // -1 for a value made for an unknown number.
  int index() const;
  int number() const { return number_; }
  const EnumDescriptor* type() const { return type_; }
  const EnumValueOptions& options() const { return *options_; }

  void CopyTo(EnumValueDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;
  friend class FileDescriptorTables;

  const std::string* name_;
  const std::string* full_name_;
  int number_;
  const EnumDescriptor* type_;
  const EnumValueOptions* options_;
};

class ServiceDescriptor {
 public:
  const std::string& name() const { return *name_; }
  const std::string& full_name() const { return *full_name_; }
  int index() const;
  const FileDescriptor* file() const { return file_; }
  const ServiceOptions& options() const { return *options_; }
  int method_count() const { return method_count_; }
  const MethodDescriptor* method(int i) const;
  int stream_count() const { return stream_count_; }
  const StreamDescriptor* stream(int i) const;

  const MethodDescriptor* FindMethodByName(const std::string& name) const;
  const StreamDescriptor* FindStreamByName(const std::string& name) const;

  void CopyTo(ServiceDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;

  const std::string* name_;
  const std::string* full_name_;
  const FileDescriptor* file_;
  const ServiceOptions* options_;
  int method_count_;
  MethodDescriptor* methods_;
  int stream_count_;
  StreamDescriptor* streams_;
};

class MethodDescriptor {
 public:
  const std::string& name() const { return *name_; }
  const std::string& full_name() const { return *full_name_; }
  int index() const;
  const ServiceDescriptor* service() const { return service_; }
  const Descriptor* input_type() const { return input_type_; }
  const Descriptor* output_type() const { return output_type_; }
  const MethodOptions& options() const { return *options_; }
  bool client_streaming() const { return client_streaming_; }
  bool server_streaming() const { return server_streaming_; }

  void CopyTo(MethodDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;

  const std::string* name_;
  const std::string* full_name_;
  const ServiceDescriptor* service_;
  const Descriptor* input_type_;
  const Descriptor* output_type_;
  const MethodOptions* options_;
  bool client_streaming_;
  bool server_streaming_;
};

// A message stream of a service, with one message type for each direction.
class StreamDescriptor {
 public:
  const std::string& name() const { return *name_; }
  const std::string& full_name() const { return *full_name_; }
  int index() const;
  const ServiceDescriptor* service() const { return service_; }
  const Descriptor* client_message_type() const { return client_message_type_; }
  const Descriptor* server_message_type() const { return server_message_type_; }
  const StreamOptions& options() const { return *options_; }

  void CopyTo(StreamDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;

  const std::string* name_;
  const std::string* full_name_;
  const ServiceDescriptor* service_;
  const Descriptor* client_message_type_;
  const Descriptor* server_message_type_;
  const StreamOptions* options_;
};

class FileDescriptor {
 public:
  enum Syntax {
    SYNTAX_UNKNOWN = 0,
    SYNTAX_PROTO2 = 2,
    SYNTAX_PROTO3 = 3,
  };

  const std::string& name() const { return *name_; }
  const std::string& package() const { return *package_; }
  const DescriptorPool* pool() const { return pool_; }
  int dependency_count() const { return dependency_count_; }
  const FileDescriptor* dependency(int i) const { return dependencies_[i]; }
  int public_dependency_count() const { return public_dependency_count_; }
  const FileDescriptor* public_dependency(int i) const {
    return dependencies_[public_dependencies_[i]];
  }
  int weak_dependency_count() const { return weak_dependency_count_; }
  const FileDescriptor* weak_dependency(int i) const {
    return dependencies_[weak_dependencies_[i]];
  }
  int message_type_count() const { return message_type_count_; }
  const Descriptor* message_type(int i) const { return message_types_ + i; }
  int enum_type_count() const { return enum_type_count_; }
  const EnumDescriptor* enum_type(int i) const { return enum_types_ + i; }
  int service_count() const { return service_count_; }
  const ServiceDescriptor* service(int i) const { return services_ + i; }
  int extension_count() const { return extension_count_; }
  const FieldDescriptor* extension(int i) const { return extensions_ + i; }
  Syntax syntax() const { return syntax_; }
  static const char* SyntaxName(Syntax syntax);
  const FileOptions& options() const { return *options_; }

  const Descriptor* FindMessageTypeByName(const std::string& name) const;
  const EnumDescriptor* FindEnumTypeByName(const std::string& name) const;
  const EnumValueDescriptor* FindEnumValueByName(const std::string& name) const;
  const ServiceDescriptor* FindServiceByName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByLowercaseName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByCamelcaseName(const std::string& name) const;

  // Writes the file back as its schema record, without source information
  // or implicit JSON names (the two companions below add them).
  void CopyTo(FileDescriptorProto* proto) const;
  void CopyJsonNameTo(FileDescriptorProto* proto) const;
  void CopySourceCodeInfoTo(FileDescriptorProto* proto) const;

 private:
  friend class DescriptorBuilder;
  friend class Descriptor;
  friend class EnumDescriptor;
  friend class FieldDescriptor;
  friend class ServiceDescriptor;

  const std::string* name_;
  const std::string* package_;
  const DescriptorPool* pool_;
  int dependency_count_;
  const FileDescriptor** dependencies_;
  int public_dependency_count_;
  int* public_dependencies_;
  int weak_dependency_count_;
  int* weak_dependencies_;
  int message_type_count_;
  Descriptor* message_types_;
  int enum_type_count_;
  EnumDescriptor* enum_types_;
  int service_count_;
  ServiceDescriptor* services_;
  int extension_count_;
  Syntax syntax_;
  bool is_placeholder_;
  FieldDescriptor* extensions_;
  const FileOptions* options_;
  const FileDescriptorTables* tables_;
  const SourceCodeInfo* source_code_info_;
};

// Builds, owns and indexes the descriptors of a set of schema files.
class DescriptorPool {
 public:
  // The receiver of the problems a build finds.
  class ErrorCollector {
   public:
    enum ErrorLocation {
      NAME,
      NUMBER,
      TYPE,
      EXTENDEE,
      DEFAULT_VALUE,
      INPUT_TYPE,
      OUTPUT_TYPE,
      OPTION_NAME,
      OPTION_VALUE,
      OTHER,
    };
    virtual ~ErrorCollector() {}
    virtual void AddError(const std::string& filename, const std::string& element_name,
                          const Message* descriptor, ErrorLocation location,
                          const std::string& message) = 0;
    virtual void AddWarning(const std::string& filename, const std::string& element_name,
                            const Message* descriptor, ErrorLocation location,
                            const std::string& message) {
      (void)filename;
      (void)element_name;
      (void)descriptor;
      (void)location;
      (void)message;
    }
  };

  // A plain pool, filled with BuildFile.
  DescriptorPool();
  // A pool that builds files from `fallback_database` the first time a
  // lookup needs them, reporting build errors to `error_collector` (or to
  // the log when it is null). Neither is owned. Safe for concurrent use.
  explicit DescriptorPool(DescriptorDatabase* fallback_database,
                          ErrorCollector* error_collector = nullptr);
  // A pool whose lookups fall through to `underlay`, which is not owned and
  // must outlive it.
  explicit DescriptorPool(const DescriptorPool* underlay);
  ~DescriptorPool();
  DescriptorPool(const DescriptorPool&) = delete;
  DescriptorPool& operator=(const DescriptorPool&) = delete;

  // The pool of every compiled-in schema file, built on first use.
  static const DescriptorPool* generated_pool();
  static DescriptorPool* internal_generated_pool();

  // Builds one file into a plain pool. Null when the record has errors,
  // which go to the log; the pool is then unchanged. The same record built
  // again returns the file already built.
  const FileDescriptor* BuildFile(const FileDescriptorProto& proto);
  const FileDescriptor* BuildFileCollectingErrors(const FileDescriptorProto& proto,
                                                  ErrorCollector* error_collector);

  // Name lookups; full names without a leading dot. Null when not found.
  const FileDescriptor* FindFileByName(const std::string& name) const;
  const FileDescriptor* FindFileContainingSymbol(const std::string& symbol_name) const;
  const Descriptor* FindMessageTypeByName(const std::string& name) const;
  const FieldDescriptor* FindFieldByName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByName(const std::string& name) const;
  const OneofDescriptor* FindOneofByName(const std::string& name) const;
  const EnumDescriptor* FindEnumTypeByName(const std::string& name) const;
  const EnumValueDescriptor* FindEnumValueByName(const std::string& name) const;
  const ServiceDescriptor* FindServiceByName(const std::string& name) const;
  const MethodDescriptor* FindMethodByName(const std::string& name) const;
  const StreamDescriptor* FindStreamByName(const std::string& name) const;
  const FieldDescriptor* FindExtensionByNumber(const Descriptor* extendee, int number) const;
  // Appends the extensions of `extendee`, ascending by number, then those
  // the underlay knows.
  void FindAllExtensions(const Descriptor* extendee,
                         std::vector<const FieldDescriptor*>* out) const;
  bool FindAllServiceNames(std::vector<std::string>* output) const;

  // Lets a file use symbols of files it does not import.
  void InternalDontEnforceDependencies() { enforce_dependencies_ = false; }
  // Files named here warn about imports they do not use.
  void AddUnusedImportTrackFile(const std::string& file_name);
  void ClearUnusedImportTrackFiles();
  bool InternalIsFileLoaded(const std::string& filename) const;

  // Registration of compiled-in schema files, called only by generated
  // code at load. The bytes stay valid for the life of the process; bytes
  // that do not parse, or a file registered twice, stop the process.
  static void InternalAddGeneratedFile(const void* encoded_file_descriptor, int size);
  static void InternalRegisterCaseInsensitiveGeneratedTypeName(const char* name);
  static const char* InternalFindCaseInsensitiveGeneratedTypeName(const char* name);
  // Puts `database` (not owned, never freed) behind the generated one.
  static void InternalMergeIntoGeneratedDb(DescriptorDatabase* database);
  static bool InternalFindGeneratedFileContainingSymbol(const std::string& symbol_name,
                                                        std::string* filename);

  class Tables;

 private:
  friend class DescriptorBuilder;
  friend class FileDescriptorTables;

  Symbol FindByNameHelper(const std::string& name) const;
  bool TryFindFileInFallbackDatabase(const std::string& name) const;
  bool TryFindSymbolInFallbackDatabase(const std::string& name) const;
  bool TryFindExtensionInFallbackDatabase(const Descriptor* extendee, int number) const;
  const FileDescriptor* BuildFileFromDatabase(const FileDescriptorProto& proto) const;
  bool IsSubSymbolOfBuiltType(const std::string& name) const;
  void ClearKnownBad() const;

  Mutex* mutex_;  // owned; only in a pool over a fallback database
  DescriptorDatabase* fallback_database_;  // guarded by mutex_
  ErrorCollector* default_error_collector_;
  const DescriptorPool* underlay_;
  std::unique_ptr<Tables> tables_;  // guarded by mutex_ when there is one
  bool enforce_dependencies_;
  bool allow_unknown_;
  bool enforce_weak_;
  std::set<std::string> unused_import_track_files_;
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_DESCRIPTOR_H_
