#include "net/proto2/internal/descriptor_tables.h"

#include <stdlib.h>

#include "base/logging.h"
#include "base/once.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "strings/ascii_ctype.h"

namespace proto2 {

const Symbol kNullSymbol;

const FileDescriptor* Symbol::GetFile() const {
  switch (type) {
    case NULL_SYMBOL:
      return nullptr;
    case MESSAGE:
      return descriptor->file();
    case FIELD:
      return field_descriptor->file();
    case ONEOF:
      return oneof_descriptor->containing_type()->file();
    case ENUM:
      return enum_descriptor->file();
    case ENUM_VALUE:
      return enum_value_descriptor->type()->file();
    case SERVICE:
      return service_descriptor->file();
    case METHOD:
      return method_descriptor->service()->file();
    case STREAM:
      return stream_descriptor->service()->file();
    case PACKAGE:
      return package_file_descriptor;
  }
  return nullptr;
}

char CanonicalizeChar(char c) { return c == '.' ? '_' : ascii_tolower(c); }

size_t CaseInsensitiveHash::operator()(const char* s) const {
  size_t h = 0;
  for (; *s != '\0'; ++s) h = 5 * h + static_cast<unsigned char>(CanonicalizeChar(*s));
  return h;
}

bool CaseInsensitiveComparison::operator()(const char* a, const char* b) const {
  for (;; ++a, ++b) {
    if (CanonicalizeChar(*a) != CanonicalizeChar(*b)) return false;
    if (*a == '\0') return true;
  }
}

// ---------------------------------------------------------------------------

FileDescriptorTables::FileDescriptorTables()
    : symbols_by_parent_(3),
      fields_by_lowercase_name_(3),
      fields_by_camelcase_name_(3),
      fields_by_number_(3),
      enum_values_by_number_(3),
      unknown_enum_values_by_number_(3) {}

namespace {

FileDescriptorTables* empty_file_tables = nullptr;

void InitEmptyFileTables() { empty_file_tables = new FileDescriptorTables; }

template <typename Map>
typename Map::mapped_type FindOrNull(const Map& map, const typename Map::key_type& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

const FileDescriptorTables& FileDescriptorTables::GetEmptyInstance() {
  static TavrelOnceType once = TAVREL_ONCE_INIT;
  TavrelOnceInit(&once, &InitEmptyFileTables);
  return *empty_file_tables;
}

bool FileDescriptorTables::AddAliasUnderParent(const void* parent, const std::string& name,
                                               Symbol symbol) {
  return symbols_by_parent_.emplace(PointerStringPair(parent, name.c_str()), symbol).second;
}

bool FileDescriptorTables::AddFieldByNumber(const FieldDescriptor* field) {
  return fields_by_number_
      .emplace(PointerIntegerPair(field->containing_type(), field->number()), field)
      .second;
}

void FileDescriptorTables::AddFieldByStylizedNames(const FieldDescriptor* field) {
  const void* parent;
  if (!field->is_extension()) {
    parent = field->containing_type();
  } else if (field->extension_scope() != nullptr) {
    parent = field->extension_scope();
  } else {
    parent = field->file();
  }
  fields_by_lowercase_name_.emplace(PointerStringPair(parent, field->lowercase_name().c_str()),
                                    field);
  fields_by_camelcase_name_.emplace(PointerStringPair(parent, field->camelcase_name().c_str()),
                                    field);
}

bool FileDescriptorTables::AddEnumValueByNumber(const EnumValueDescriptor* value) {
  return enum_values_by_number_.emplace(PointerIntegerPair(value->type(), value->number()), value)
      .second;
}

Symbol FileDescriptorTables::FindNestedSymbol(const void* parent, const char* name) const {
  auto it = symbols_by_parent_.find(PointerStringPair(parent, name));
  return it == symbols_by_parent_.end() ? kNullSymbol : it->second;
}

Symbol FileDescriptorTables::FindNestedSymbolOfType(const void* parent, const char* name,
                                                    Symbol::Type type) const {
  Symbol result = FindNestedSymbol(parent, name);
  return result.type == type ? result : kNullSymbol;
}

const FieldDescriptor* FileDescriptorTables::FindFieldByNumber(const Descriptor* parent,
                                                               int number) const {
  return FindOrNull(fields_by_number_, PointerIntegerPair(parent, number));
}

const FieldDescriptor* FileDescriptorTables::FindFieldByLowercaseName(const void* parent,
                                                                      const char* name) const {
  return FindOrNull(fields_by_lowercase_name_, PointerStringPair(parent, name));
}

const FieldDescriptor* FileDescriptorTables::FindFieldByCamelcaseName(const void* parent,
                                                                      const char* name) const {
  return FindOrNull(fields_by_camelcase_name_, PointerStringPair(parent, name));
}

const EnumValueDescriptor* FileDescriptorTables::FindEnumValueByNumber(
    const EnumDescriptor* parent, int number) const {
  return FindOrNull(enum_values_by_number_, PointerIntegerPair(parent, number));
}

const EnumValueDescriptor* FileDescriptorTables::FindEnumValueByNumberCreatingIfUnknown(
    const EnumDescriptor* parent, int number) const {
  // Declared values never change after the build: no lock.
  const EnumValueDescriptor* declared = FindEnumValueByNumber(parent, number);
  if (declared != nullptr) return declared;
  const PointerIntegerPair key(parent, number);
  {
    ReaderMutexLock lock(&unknown_enum_values_mu_);
    const EnumValueDescriptor* made = FindOrNull(unknown_enum_values_by_number_, key);
    if (made != nullptr) return made;
  }
  WriterMutexLock lock(&unknown_enum_values_mu_);
  const EnumValueDescriptor* made = FindOrNull(unknown_enum_values_by_number_, key);
  if (made != nullptr) return made;

  // The value lives in the generated pool's tables so that it outlives any
  // pool; that pool's mutex keeps this allocation apart from its builds.
  const std::string name =
      "UNKNOWN_ENUM_VALUE_" + parent->name() + "_" + std::to_string(number);
  DescriptorPool* pool = DescriptorPool::internal_generated_pool();
  EnumValueDescriptor* result;
  {
    MutexLock pool_lock(pool->mutex_);
    DescriptorPool::Tables* tables = pool->tables_.get();
    result = tables->Allocate<EnumValueDescriptor>();
    result->name_ = tables->AllocateString(name);
    result->full_name_ = tables->AllocateString(parent->full_name() + "." + name);
  }
  result->number_ = number;
  result->type_ = parent;
  result->options_ = &EnumValueOptions::default_instance();
  unknown_enum_values_by_number_.emplace(key, result);
  return result;
}

// ---------------------------------------------------------------------------

DescriptorPool::Tables::Tables()
    : known_bad_files_(3),
      known_bad_symbols_(3),
      extensions_loaded_from_db_(3),
      symbols_by_name_(3),
      files_by_name_(3) {}

DescriptorPool::Tables::~Tables() {
  CHECK(checkpoints_.empty());
  for (Message* m : messages_) delete m;
  for (void* p : allocations_) operator delete(p);
  for (std::string* s : strings_) delete s;
  for (FileDescriptorTables* t : file_tables_) delete t;
}

void DescriptorPool::Tables::AddCheckpoint() {
  checkpoints_.push_back(CheckPoint{
      static_cast<int>(strings_.size()),
      static_cast<int>(messages_.size()),
      static_cast<int>(file_tables_.size()),
      static_cast<int>(allocations_.size()),
      static_cast<int>(symbols_after_checkpoint_.size()),
      static_cast<int>(files_after_checkpoint_.size()),
      static_cast<int>(extensions_after_checkpoint_.size()),
  });
}

void DescriptorPool::Tables::ClearLastCheckpoint() {
  CHECK(!checkpoints_.empty());
  checkpoints_.pop_back();
  if (checkpoints_.empty()) {
    // Only an outer rollback could still need these.
    symbols_after_checkpoint_.clear();
    files_after_checkpoint_.clear();
    extensions_after_checkpoint_.clear();
  }
}

void DescriptorPool::Tables::RollbackToLastCheckpoint() {
  CHECK(!checkpoints_.empty());
  const CheckPoint& c = checkpoints_.back();
  // The keys point into owned strings: erase them before the strings go.
  for (size_t i = c.symbols_before; i < symbols_after_checkpoint_.size(); ++i) {
    symbols_by_name_.erase(symbols_after_checkpoint_[i]);
  }
  for (size_t i = c.files_before; i < files_after_checkpoint_.size(); ++i) {
    files_by_name_.erase(files_after_checkpoint_[i]);
  }
  for (size_t i = c.extensions_before; i < extensions_after_checkpoint_.size(); ++i) {
    extensions_.erase(extensions_after_checkpoint_[i]);
  }
  symbols_after_checkpoint_.resize(c.symbols_before);
  files_after_checkpoint_.resize(c.files_before);
  extensions_after_checkpoint_.resize(c.extensions_before);
  for (size_t i = c.strings_before; i < strings_.size(); ++i) delete strings_[i];
  for (size_t i = c.messages_before; i < messages_.size(); ++i) delete messages_[i];
  for (size_t i = c.file_tables_before; i < file_tables_.size(); ++i) delete file_tables_[i];
  for (size_t i = c.allocations_before; i < allocations_.size(); ++i) {
    operator delete(allocations_[i]);
  }
  strings_.resize(c.strings_before);
  messages_.resize(c.messages_before);
  file_tables_.resize(c.file_tables_before);
  allocations_.resize(c.allocations_before);
  checkpoints_.pop_back();
}

Symbol DescriptorPool::Tables::FindSymbol(const std::string& name) const {
  auto it = symbols_by_name_.find(name.c_str());
  return it == symbols_by_name_.end() ? kNullSymbol : it->second;
}

const FileDescriptor* DescriptorPool::Tables::FindFile(const std::string& name) const {
  return FindOrNull(files_by_name_, name.c_str());
}

const FieldDescriptor* DescriptorPool::Tables::FindExtension(const Descriptor* extendee,
                                                            int number) const {
  return FindOrNull(extensions_, std::make_pair(extendee, number));
}

void DescriptorPool::Tables::FindAllExtensions(const Descriptor* extendee,
                                               std::vector<const FieldDescriptor*>* out) const {
  for (auto it = extensions_.lower_bound(std::make_pair(extendee, 0));
       it != extensions_.end() && it->first.first == extendee; ++it) {
    out->push_back(it->second);
  }
}

bool DescriptorPool::Tables::AddSymbol(const std::string& full_name, Symbol symbol) {
  if (!symbols_by_name_.emplace(full_name.c_str(), symbol).second) return false;
  symbols_after_checkpoint_.push_back(full_name.c_str());
  return true;
}

bool DescriptorPool::Tables::AddFile(const FileDescriptor* file) {
  if (!files_by_name_.emplace(file->name().c_str(), file).second) return false;
  files_after_checkpoint_.push_back(file->name().c_str());
  return true;
}

bool DescriptorPool::Tables::AddExtension(const FieldDescriptor* field) {
  const auto key = std::make_pair(field->containing_type(), field->number());
  if (!extensions_.emplace(key, field).second) return false;
  extensions_after_checkpoint_.push_back(key);
  return true;
}

const std::string* DescriptorPool::Tables::AllocateString(const std::string& value) {
  std::string* result = new std::string(value);
  strings_.push_back(result);
  return result;
}

FileDescriptorTables* DescriptorPool::Tables::AllocateFileTables() {
  FileDescriptorTables* result = new FileDescriptorTables;
  file_tables_.push_back(result);
  return result;
}

void* DescriptorPool::Tables::AllocateBytes(int size) {
  if (size == 0) return nullptr;
  void* result = operator new(size);
  allocations_.push_back(result);
  return result;
}

}  // namespace proto2
