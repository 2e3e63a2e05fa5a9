// The storage and indexes behind a DescriptorPool: Symbol, the tagged
// pointer the name indexes hold; FileDescriptorTables, the indexes scoped to
// one built file; DescriptorPool::Tables, the pool-wide storage and indexes
// with the checkpoints that let a failed build be undone.
//
// Tables has no lock: its pool serialises access. FileDescriptorTables are
// read without locks once their file is built; only the values made for
// unknown enum numbers are added later, under the instance's own mutex.

#ifndef NET_PROTO2_INTERNAL_DESCRIPTOR_TABLES_H_
#define NET_PROTO2_INTERNAL_DESCRIPTOR_TABLES_H_

#include <string.h>

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/integral_types.h"
#include "base/mutex.h"
#include "net/proto2/public/descriptor.h"

namespace proto2 {

class Message;

class Symbol {
 public:
  enum Type {
    NULL_SYMBOL,
    MESSAGE,
    FIELD,
    ONEOF,
    ENUM,
    ENUM_VALUE,
    SERVICE,
    METHOD,
    STREAM,
    PACKAGE,
  };

  Symbol() : type(NULL_SYMBOL), descriptor(nullptr) {}
  explicit Symbol(const Descriptor* d) : type(MESSAGE), descriptor(d) {}
  explicit Symbol(const FieldDescriptor* d) : type(FIELD), field_descriptor(d) {}
  explicit Symbol(const OneofDescriptor* d) : type(ONEOF), oneof_descriptor(d) {}
  explicit Symbol(const EnumDescriptor* d) : type(ENUM), enum_descriptor(d) {}
  explicit Symbol(const EnumValueDescriptor* d) : type(ENUM_VALUE), enum_value_descriptor(d) {}
  explicit Symbol(const ServiceDescriptor* d) : type(SERVICE), service_descriptor(d) {}
  explicit Symbol(const MethodDescriptor* d) : type(METHOD), method_descriptor(d) {}
  explicit Symbol(const StreamDescriptor* d) : type(STREAM), stream_descriptor(d) {}
  static Symbol Package(const FileDescriptor* file) {
    Symbol s;
    s.type = PACKAGE;
    s.package_file_descriptor = file;
    return s;
  }

  bool IsNull() const { return type == NULL_SYMBOL; }
  bool IsType() const { return type == MESSAGE || type == ENUM; }
  bool IsAggregate() const {
    return type == MESSAGE || type == PACKAGE || type == ENUM || type == SERVICE;
  }
  const FileDescriptor* GetFile() const;

  Type type;
  union {
    const Descriptor* descriptor;
    const FieldDescriptor* field_descriptor;
    const OneofDescriptor* oneof_descriptor;
    const EnumDescriptor* enum_descriptor;
    const EnumValueDescriptor* enum_value_descriptor;
    const ServiceDescriptor* service_descriptor;
    const MethodDescriptor* method_descriptor;
    const StreamDescriptor* stream_descriptor;
    const FileDescriptor* package_file_descriptor;
  };
};

extern const Symbol kNullSymbol;

// h = 5·h + byte, from 0.
inline size_t ClassicStringHash(const char* s) {
  size_t h = 0;
  for (; *s != '\0'; ++s) h = 5 * h + static_cast<unsigned char>(*s);
  return h;
}

struct CStringHash {
  size_t operator()(const char* s) const { return ClassicStringHash(s); }
};
struct CStringEqual {
  bool operator()(const char* a, const char* b) const { return strcmp(a, b) == 0; }
};

using PointerStringPair = std::pair<const void*, const char*>;
struct PointerStringPairHash {
  size_t operator()(const PointerStringPair& p) const {
    return reinterpret_cast<uintptr_t>(p.first) * 0xffff + ClassicStringHash(p.second);
  }
};
struct PointerStringPairEqual {
  bool operator()(const PointerStringPair& a, const PointerStringPair& b) const {
    return a.first == b.first && strcmp(a.second, b.second) == 0;
  }
};

using PointerIntegerPair = std::pair<const void*, int>;
struct PointerIntegerPairHash {
  size_t operator()(const PointerIntegerPair& p) const {
    return reinterpret_cast<uintptr_t>(p.first) * 0xffff +
           static_cast<size_t>(static_cast<int64>(p.second));
  }
};

// Names compared with "." and "_" alike and letters without case.
char CanonicalizeChar(char c);
struct CaseInsensitiveHash {
  size_t operator()(const char* s) const;
};
struct CaseInsensitiveComparison {
  bool operator()(const char* a, const char* b) const;
};

class FileDescriptorTables {
 public:
  FileDescriptorTables();
  FileDescriptorTables(const FileDescriptorTables&) = delete;
  FileDescriptorTables& operator=(const FileDescriptorTables&) = delete;

  // The instance placeholder files point at; never freed.
  static const FileDescriptorTables& GetEmptyInstance();

  bool AddAliasUnderParent(const void* parent, const std::string& name, Symbol symbol);
  bool AddFieldByNumber(const FieldDescriptor* field);
  void AddFieldByStylizedNames(const FieldDescriptor* field);
  bool AddEnumValueByNumber(const EnumValueDescriptor* value);

  Symbol FindNestedSymbol(const void* parent, const char* name) const;
  Symbol FindNestedSymbolOfType(const void* parent, const char* name, Symbol::Type type) const;
  const FieldDescriptor* FindFieldByNumber(const Descriptor* parent, int number) const;
  const FieldDescriptor* FindFieldByLowercaseName(const void* parent, const char* name) const;
  const FieldDescriptor* FindFieldByCamelcaseName(const void* parent, const char* name) const;
  const EnumValueDescriptor* FindEnumValueByNumber(const EnumDescriptor* parent, int number) const;
  const EnumValueDescriptor* FindEnumValueByNumberCreatingIfUnknown(const EnumDescriptor* parent,
                                                                    int number) const;

 private:
  template <typename V>
  using ByName = std::unordered_map<PointerStringPair, V, PointerStringPairHash,
                                    PointerStringPairEqual>;
  template <typename V>
  using ByNumber = std::unordered_map<PointerIntegerPair, V, PointerIntegerPairHash>;

  ByName<Symbol> symbols_by_parent_;
  ByName<const FieldDescriptor*> fields_by_lowercase_name_;
  ByName<const FieldDescriptor*> fields_by_camelcase_name_;
  ByNumber<const FieldDescriptor*> fields_by_number_;
  ByNumber<const EnumValueDescriptor*> enum_values_by_number_;
  // Values made for unknown numbers; guarded by unknown_enum_values_mu_.
  mutable ByNumber<const EnumValueDescriptor*> unknown_enum_values_by_number_;
  mutable Mutex unknown_enum_values_mu_;
};

class DescriptorPool::Tables {
 public:
  Tables();
  ~Tables();
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // Transactions of the builder; they nest.
  void AddCheckpoint();
  void ClearLastCheckpoint();
  void RollbackToLastCheckpoint();

  Symbol FindSymbol(const std::string& name) const;
  const FileDescriptor* FindFile(const std::string& name) const;
  const FieldDescriptor* FindExtension(const Descriptor* extendee, int number) const;
  void FindAllExtensions(const Descriptor* extendee,
                         std::vector<const FieldDescriptor*>* out) const;

  // Insert if absent; false when the key was taken.
  bool AddSymbol(const std::string& full_name, Symbol symbol);
  bool AddFile(const FileDescriptor* file);
  bool AddExtension(const FieldDescriptor* field);

  // Memory owned by the tables until they are destroyed or a rollback
  // passes it.
  const std::string* AllocateString(const std::string& value);
  FileDescriptorTables* AllocateFileTables();
  void* AllocateBytes(int size);
  template <typename T>
  T* Allocate() {
    return static_cast<T*>(AllocateBytes(sizeof(T)));
  }
  template <typename T>
  T* AllocateArray(int count) {
    return static_cast<T*>(AllocateBytes(static_cast<int>(sizeof(T)) * count));
  }
  template <typename T>
  T* AllocateMessage() {
    T* message = new T;
    messages_.push_back(message);
    return message;
  }

  std::vector<std::string> pending_files_;
  std::unordered_set<std::string> known_bad_files_;
  std::unordered_set<std::string> known_bad_symbols_;
  std::unordered_set<const Descriptor*> extensions_loaded_from_db_;

 private:
  struct CheckPoint {
    int strings_before;
    int messages_before;
    int file_tables_before;
    int allocations_before;
    int symbols_before;
    int files_before;
    int extensions_before;
  };

  std::vector<std::string*> strings_;
  std::vector<Message*> messages_;
  std::vector<FileDescriptorTables*> file_tables_;
  std::vector<void*> allocations_;
  std::unordered_map<const char*, Symbol, CStringHash, CStringEqual> symbols_by_name_;
  std::unordered_map<const char*, const FileDescriptor*, CStringHash, CStringEqual> files_by_name_;
  std::map<std::pair<const Descriptor*, int>, const FieldDescriptor*> extensions_;
  std::vector<CheckPoint> checkpoints_;
  std::vector<const char*> symbols_after_checkpoint_;
  std::vector<const char*> files_after_checkpoint_;
  std::vector<std::pair<const Descriptor*, int>> extensions_after_checkpoint_;
};

}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_DESCRIPTOR_TABLES_H_
