// DescriptorPool: construction, the lookups with their fallback to an
// underlay and a database, and the generated pool of compiled-in files.

#include <unordered_set>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/once.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/internal/descriptor_builder.h"
#include "net/proto2/internal/descriptor_tables.h"
#include "net/proto2/public/descriptor.h"
#include "net/proto2/public/descriptor_database.h"

namespace proto2 {

DescriptorPool::DescriptorPool()
    : mutex_(nullptr),
      fallback_database_(nullptr),
      default_error_collector_(nullptr),
      underlay_(nullptr),
      tables_(new Tables),
      enforce_dependencies_(true),
      allow_unknown_(false),
      enforce_weak_(false) {}

DescriptorPool::DescriptorPool(DescriptorDatabase* fallback_database,
                               ErrorCollector* error_collector)
    : mutex_(new Mutex),
      fallback_database_(fallback_database),
      default_error_collector_(error_collector),
      underlay_(nullptr),
      tables_(new Tables),
      enforce_dependencies_(true),
      allow_unknown_(false),
      enforce_weak_(false) {}

DescriptorPool::DescriptorPool(const DescriptorPool* underlay)
    : mutex_(nullptr),
      fallback_database_(nullptr),
      default_error_collector_(nullptr),
      underlay_(underlay),
      tables_(new Tables),
      enforce_dependencies_(true),
      allow_unknown_(false),
      enforce_weak_(false) {}

DescriptorPool::~DescriptorPool() { delete mutex_; }

void DescriptorPool::AddUnusedImportTrackFile(const std::string& file_name) {
  unused_import_track_files_.insert(file_name);
}

void DescriptorPool::ClearUnusedImportTrackFiles() { unused_import_track_files_.clear(); }

void DescriptorPool::ClearKnownBad() const {
  tables_->known_bad_symbols_.clear();
  tables_->known_bad_files_.clear();
}

bool DescriptorPool::InternalIsFileLoaded(const std::string& filename) const {
  MutexLockMaybe lock(mutex_);
  return tables_->FindFile(filename) != nullptr;
}

// ---------------------------------------------------------------------------
// Building.

const FileDescriptor* DescriptorPool::BuildFile(const FileDescriptorProto& proto) {
  return BuildFileCollectingErrors(proto, nullptr);
}

const FileDescriptor* DescriptorPool::BuildFileCollectingErrors(const FileDescriptorProto& proto,
                                                                ErrorCollector* error_collector) {
  CHECK(fallback_database_ == nullptr)
      << "Cannot call BuildFile on a DescriptorPool that uses a DescriptorDatabase.  You must "
         "instead find a way to get your file into the underlying database.";
  CHECK(mutex_ == nullptr);
  ClearKnownBad();
  return DescriptorBuilder(this, tables_.get(), error_collector).BuildFile(proto);
}

const FileDescriptor* DescriptorPool::BuildFileFromDatabase(
    const FileDescriptorProto& proto) const {
  mutex_->AssertHeld();
  if (tables_->known_bad_files_.count(proto.name()) != 0) return nullptr;
  const FileDescriptor* result =
      DescriptorBuilder(this, tables_.get(), default_error_collector_).BuildFile(proto);
  if (result == nullptr) tables_->known_bad_files_.insert(proto.name());
  return result;
}

bool DescriptorPool::TryFindFileInFallbackDatabase(const std::string& name) const {
  if (fallback_database_ == nullptr) return false;
  if (tables_->known_bad_files_.count(name) != 0) return false;
  FileDescriptorProto file_proto;
  if (fallback_database_->FindFileByName(name, &file_proto) &&
      BuildFileFromDatabase(file_proto) != nullptr) {
    return true;
  }
  tables_->known_bad_files_.insert(name);
  return false;
}

bool DescriptorPool::IsSubSymbolOfBuiltType(const std::string& name) const {
  std::string prefix = name;
  for (;;) {
    const std::string::size_type dot = prefix.rfind('.');
    if (dot == std::string::npos) break;
    prefix.erase(dot);
    Symbol symbol = tables_->FindSymbol(prefix);
    // A member of a built type would already be in the tables.
    if (!symbol.IsNull() && symbol.type != Symbol::PACKAGE) return true;
  }
  return underlay_ != nullptr && underlay_->IsSubSymbolOfBuiltType(name);
}

bool DescriptorPool::TryFindSymbolInFallbackDatabase(const std::string& name) const {
  if (fallback_database_ == nullptr) return false;
  if (tables_->known_bad_symbols_.count(name) != 0) return false;
  FileDescriptorProto file_proto;
  if (IsSubSymbolOfBuiltType(name) ||
      !fallback_database_->FindFileContainingSymbol(name, &file_proto) ||
      // Already built without the symbol: building again cannot help.
      tables_->FindFile(file_proto.name()) != nullptr ||
      BuildFileFromDatabase(file_proto) == nullptr) {
    tables_->known_bad_symbols_.insert(name);
    return false;
  }
  return true;
}

bool DescriptorPool::TryFindExtensionInFallbackDatabase(const Descriptor* extendee,
                                                        int number) const {
  if (fallback_database_ == nullptr) return false;
  FileDescriptorProto file_proto;
  return fallback_database_->FindFileContainingExtension(extendee->full_name(), number,
                                                          &file_proto) &&
         tables_->FindFile(file_proto.name()) == nullptr &&
         BuildFileFromDatabase(file_proto) != nullptr;
}

// ---------------------------------------------------------------------------
// Lookups.

const FileDescriptor* DescriptorPool::FindFileByName(const std::string& name) const {
  MutexLockMaybe lock(mutex_);
  ClearKnownBad();
  const FileDescriptor* result = tables_->FindFile(name);
  if (result != nullptr) return result;
  if (underlay_ != nullptr) {
    result = underlay_->FindFileByName(name);
    if (result != nullptr) return result;
  }
  if (TryFindFileInFallbackDatabase(name)) return tables_->FindFile(name);
  return nullptr;
}

const FileDescriptor* DescriptorPool::FindFileContainingSymbol(
    const std::string& symbol_name) const {
  MutexLockMaybe lock(mutex_);
  ClearKnownBad();
  Symbol result = tables_->FindSymbol(symbol_name);
  if (!result.IsNull()) return result.GetFile();
  if (underlay_ != nullptr) {
    const FileDescriptor* file = underlay_->FindFileContainingSymbol(symbol_name);
    if (file != nullptr) return file;
  }
  if (TryFindSymbolInFallbackDatabase(symbol_name)) {
    return tables_->FindSymbol(symbol_name).GetFile();
  }
  return nullptr;
}

Symbol DescriptorPool::FindByNameHelper(const std::string& name) const {
  MutexLockMaybe lock(mutex_);
  ClearKnownBad();
  Symbol result = tables_->FindSymbol(name);
  if (result.IsNull() && underlay_ != nullptr) result = underlay_->FindByNameHelper(name);
  if (result.IsNull() && TryFindSymbolInFallbackDatabase(name)) {
    result = tables_->FindSymbol(name);
  }
  return result;
}

const Descriptor* DescriptorPool::FindMessageTypeByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::MESSAGE ? s.descriptor : nullptr;
}

const FieldDescriptor* DescriptorPool::FindFieldByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::FIELD && !s.field_descriptor->is_extension() ? s.field_descriptor
                                                                        : nullptr;
}

const FieldDescriptor* DescriptorPool::FindExtensionByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::FIELD && s.field_descriptor->is_extension() ? s.field_descriptor
                                                                       : nullptr;
}

const OneofDescriptor* DescriptorPool::FindOneofByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::ONEOF ? s.oneof_descriptor : nullptr;
}

const EnumDescriptor* DescriptorPool::FindEnumTypeByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::ENUM ? s.enum_descriptor : nullptr;
}

const EnumValueDescriptor* DescriptorPool::FindEnumValueByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::ENUM_VALUE ? s.enum_value_descriptor : nullptr;
}

const ServiceDescriptor* DescriptorPool::FindServiceByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::SERVICE ? s.service_descriptor : nullptr;
}

const MethodDescriptor* DescriptorPool::FindMethodByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::METHOD ? s.method_descriptor : nullptr;
}

const StreamDescriptor* DescriptorPool::FindStreamByName(const std::string& name) const {
  Symbol s = FindByNameHelper(name);
  return s.type == Symbol::STREAM ? s.stream_descriptor : nullptr;
}

const FieldDescriptor* DescriptorPool::FindExtensionByNumber(const Descriptor* extendee,
                                                             int number) const {
  MutexLockMaybe lock(mutex_);
  ClearKnownBad();
  const FieldDescriptor* result = tables_->FindExtension(extendee, number);
  if (result != nullptr) return result;
  if (underlay_ != nullptr) {
    result = underlay_->FindExtensionByNumber(extendee, number);
    if (result != nullptr) return result;
  }
  if (TryFindExtensionInFallbackDatabase(extendee, number)) {
    return tables_->FindExtension(extendee, number);
  }
  return nullptr;
}

void DescriptorPool::FindAllExtensions(const Descriptor* extendee,
                                       std::vector<const FieldDescriptor*>* out) const {
  MutexLockMaybe lock(mutex_);
  ClearKnownBad();
  if (fallback_database_ != nullptr && tables_->extensions_loaded_from_db_.count(extendee) == 0) {
    std::vector<int> numbers;
    if (fallback_database_->FindAllExtensionNumbers(extendee->full_name(), &numbers)) {
      for (int number : numbers) {
        if (tables_->FindExtension(extendee, number) == nullptr) {
          TryFindExtensionInFallbackDatabase(extendee, number);
        }
      }
      tables_->extensions_loaded_from_db_.insert(extendee);
    }
  }
  tables_->FindAllExtensions(extendee, out);
  if (underlay_ != nullptr) underlay_->FindAllExtensions(extendee, out);
}

bool DescriptorPool::FindAllServiceNames(std::vector<std::string>* output) const {
  bool result = fallback_database_ != nullptr && fallback_database_->FindAllServiceNames(output);
  if (underlay_ != nullptr) result = underlay_->FindAllServiceNames(output) || result;
  return result;
}

// ---------------------------------------------------------------------------
// The generated pool.

namespace {

struct GeneratedPoolState {
  EncodedDescriptorDatabase* database;
  DescriptorPool* pool;
  // The type names are compiled-in strings, used in place.
  std::unordered_set<const char*, CaseInsensitiveHash, CaseInsensitiveComparison>* names;
};

GeneratedPoolState generated_state;  // written once under the once-control below

void InitGeneratedPool() {
  generated_state.database = new EncodedDescriptorDatabase;
  generated_state.pool = new DescriptorPool(generated_state.database);
  generated_state.names =
      new std::unordered_set<const char*, CaseInsensitiveHash, CaseInsensitiveComparison>;
}

const GeneratedPoolState& GeneratedPool() {
  static TavrelOnceType once = TAVREL_ONCE_INIT;
  TavrelOnceInit(&once, &InitGeneratedPool);
  return generated_state;
}

}  // namespace

const DescriptorPool* DescriptorPool::generated_pool() { return GeneratedPool().pool; }

DescriptorPool* DescriptorPool::internal_generated_pool() { return GeneratedPool().pool; }

void DescriptorPool::InternalAddGeneratedFile(const void* encoded_file_descriptor, int size) {
  // The records are parsed with the descriptor schema's own classes, whose
  // file registers itself here first.
  FileDescriptorProto::default_instance();
  EncodedDescriptorDatabase* generated_database_ = GeneratedPool().database;
  // Registration runs at load, on the loading thread, before any lookup.
  CHECK(generated_database_->Add(encoded_file_descriptor, size));
}

void DescriptorPool::InternalRegisterCaseInsensitiveGeneratedTypeName(const char* name) {
  GeneratedPool().names->insert(name);
}

const char* DescriptorPool::InternalFindCaseInsensitiveGeneratedTypeName(const char* name) {
  const auto& names = *GeneratedPool().names;
  auto it = names.find(name);
  return it == names.end() ? nullptr : *it;
}

void DescriptorPool::InternalMergeIntoGeneratedDb(DescriptorDatabase* database) {
  DescriptorPool* pool = GeneratedPool().pool;
  MutexLock lock(pool->mutex_);
  pool->fallback_database_ = new MergedDescriptorDatabase(pool->fallback_database_, database);
}

bool DescriptorPool::InternalFindGeneratedFileContainingSymbol(const std::string& symbol_name,
                                                               std::string* filename) {
  return GeneratedPool().database->FindNameOfFileContainingSymbol(symbol_name, filename);
}

}  // namespace proto2
