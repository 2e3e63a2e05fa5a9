#include "net/proto2/public/descriptor_database.h"

#include <string.h>

#include <atomic>
#include <set>

#include "base/logging.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/descriptor.h"
#include "strings/ascii_ctype.h"

namespace proto2 {

DescriptorDatabase::~DescriptorDatabase() {}

bool DescriptorDatabase::FindAllExtensionNumbers(const std::string& /*extendee_type*/,
                                                 std::vector<int>* /*output*/) {
  return false;
}

bool DescriptorDatabase::FindAllServiceNames(std::vector<std::string>* /*output*/) {
  return false;
}

// ---------------------------------------------------------------------------
// The index.

namespace {

// Whether `sub_symbol` is `symbol` or lies inside it.
bool IsSubSymbol(const std::string& symbol, const std::string& sub_symbol) {
  return sub_symbol == symbol ||
         (sub_symbol.size() > symbol.size() && sub_symbol.compare(0, symbol.size(), symbol) == 0 &&
          sub_symbol[symbol.size()] == '.');
}

bool ValidateSymbolName(const std::string& name) {
  for (char c : name) {
    if (!ascii_isalnum(c) && c != '_' && c != '.') return false;
  }
  return true;
}

template <typename Value>
Value NotFound();
template <>
const FileDescriptorProto* NotFound<const FileDescriptorProto*>() {
  return nullptr;
}
template <>
std::pair<const void*, int> NotFound<std::pair<const void*, int>>() {
  return std::make_pair(nullptr, 0);
}

// The duplicate-file message is logged at most this often per index type.
template <typename Value>
std::atomic<int> duplicate_file_logs{0};

}  // namespace

template <typename Value>
bool DescriptorIndex<Value>::AddFile(const FileDescriptorProto& file, Value value) {
  if (!by_name_.emplace(file.name(), value).second) {
    if (duplicate_file_logs<Value>.fetch_add(1, std::memory_order_relaxed) < 100) {
      LOG(ERROR) << "File already exists in database: " << file.name();
    }
    return false;
  }
  const std::string prefix = file.package().empty() ? "" : file.package() + ".";
  for (const DescriptorProto& message : file.message_type()) {
    if (!AddSymbol(prefix + message.name(), value)) return false;
    if (!AddNestedExtensions(message, value)) return false;
  }
  for (const EnumDescriptorProto& enum_type : file.enum_type()) {
    if (!AddSymbol(prefix + enum_type.name(), value)) return false;
  }
  for (const FieldDescriptorProto& extension : file.extension()) {
    if (!AddSymbol(prefix + extension.name(), value)) return false;
    if (!AddExtension(extension, value)) return false;
  }
  for (const ServiceDescriptorProto& service : file.service()) {
    if (!AddSymbol(prefix + service.name(), value)) return false;
  }
  return true;
}

template <typename Value>
typename std::map<std::string, Value>::const_iterator DescriptorIndex<Value>::FindLastLessOrEqual(
    const std::string& name) const {
  auto it = by_symbol_.upper_bound(name);
  if (it != by_symbol_.begin()) --it;
  return it;
}

template <typename Value>
bool DescriptorIndex<Value>::AddSymbol(const std::string& name, Value value) {
  if (!ValidateSymbolName(name)) {
    LOG(ERROR) << "Invalid symbol name: " << name;
    return false;
  }
  auto iter = FindLastLessOrEqual(name);
  if (iter == by_symbol_.end()) {
    by_symbol_.emplace(name, value);
    return true;
  }
  if (IsSubSymbol(iter->first, name)) {
    LOG(ERROR) << "Symbol name \"" << name << "\" conflicts with the existing symbol \""
               << iter->first << "\".";
    return false;
  }
  ++iter;
  if (iter != by_symbol_.end() && IsSubSymbol(name, iter->first)) {
    LOG(ERROR) << "Symbol name \"" << name << "\" conflicts with the existing symbol \""
               << iter->first << "\".";
    return false;
  }
  by_symbol_.emplace_hint(iter, name, value);
  return true;
}

template <typename Value>
bool DescriptorIndex<Value>::AddNestedExtensions(const DescriptorProto& message, Value value) {
  for (const DescriptorProto& nested : message.nested_type()) {
    if (!AddNestedExtensions(nested, value)) return false;
  }
  for (const FieldDescriptorProto& extension : message.extension()) {
    if (!AddExtension(extension, value)) return false;
  }
  return true;
}

template <typename Value>
bool DescriptorIndex<Value>::AddExtension(const FieldDescriptorProto& field, Value value) {
  // Only fully qualified extendees can be indexed.
  if (field.extendee().empty() || field.extendee()[0] != '.') return true;
  if (!by_extension_.emplace(std::make_pair(field.extendee().substr(1), field.number()), value)
           .second) {
    LOG(ERROR) << "Extension conflicts with extension already in database: extend "
               << field.extendee() << " { " << field.name() << " = " << field.number() << " }";
    return false;
  }
  return true;
}

template <typename Value>
Value DescriptorIndex<Value>::FindFile(const std::string& filename) const {
  auto it = by_name_.find(filename);
  return it == by_name_.end() ? NotFound<Value>() : it->second;
}

template <typename Value>
Value DescriptorIndex<Value>::FindSymbol(const std::string& name) const {
  auto iter = FindLastLessOrEqual(name);
  return iter != by_symbol_.end() && IsSubSymbol(iter->first, name) ? iter->second
                                                                    : NotFound<Value>();
}

template <typename Value>
Value DescriptorIndex<Value>::FindExtension(const std::string& containing_type,
                                            int field_number) const {
  auto it = by_extension_.find(std::make_pair(containing_type, field_number));
  return it == by_extension_.end() ? NotFound<Value>() : it->second;
}

template <typename Value>
bool DescriptorIndex<Value>::FindAllExtensionNumbers(const std::string& containing_type,
                                                     std::vector<int>* output) const {
  bool success = false;
  for (auto it = by_extension_.lower_bound(std::make_pair(containing_type, 0));
       it != by_extension_.end() && it->first.first == containing_type; ++it) {
    output->push_back(it->first.second);
    success = true;
  }
  return success;
}

template class DescriptorIndex<const FileDescriptorProto*>;
template class DescriptorIndex<std::pair<const void*, int>>;

// ---------------------------------------------------------------------------

SimpleDescriptorDatabase::SimpleDescriptorDatabase() {}
SimpleDescriptorDatabase::~SimpleDescriptorDatabase() {}

bool SimpleDescriptorDatabase::Add(const FileDescriptorProto& file) {
  FileDescriptorProto* copy = new FileDescriptorProto;
  copy->CopyFrom(file);
  return AddAndOwn(copy);
}

bool SimpleDescriptorDatabase::AddAndOwn(const FileDescriptorProto* file) {
  files_to_delete_.emplace_back(file);
  return index_.AddFile(*file, file);
}

bool SimpleDescriptorDatabase::MaybeCopy(const FileDescriptorProto* file,
                                         FileDescriptorProto* output) {
  if (file == nullptr) return false;
  output->CopyFrom(*file);
  return true;
}

bool SimpleDescriptorDatabase::FindFileByName(const std::string& filename,
                                              FileDescriptorProto* output) {
  return MaybeCopy(index_.FindFile(filename), output);
}

bool SimpleDescriptorDatabase::FindFileContainingSymbol(const std::string& symbol_name,
                                                        FileDescriptorProto* output) {
  return MaybeCopy(index_.FindSymbol(symbol_name), output);
}

bool SimpleDescriptorDatabase::FindFileContainingExtension(const std::string& containing_type,
                                                           int field_number,
                                                           FileDescriptorProto* output) {
  return MaybeCopy(index_.FindExtension(containing_type, field_number), output);
}

bool SimpleDescriptorDatabase::FindAllExtensionNumbers(const std::string& extendee_type,
                                                       std::vector<int>* output) {
  return index_.FindAllExtensionNumbers(extendee_type, output);
}

bool SimpleDescriptorDatabase::FindAllServiceNames(std::vector<std::string>* output) {
  for (const auto& file : files_to_delete_) {
    for (const ServiceDescriptorProto& service : file->service()) {
      output->push_back(file->package().empty() ? service.name()
                                                : file->package() + "." + service.name());
    }
  }
  return true;
}

// ---------------------------------------------------------------------------

EncodedDescriptorDatabase::EncodedDescriptorDatabase() {}
EncodedDescriptorDatabase::~EncodedDescriptorDatabase() {}

bool EncodedDescriptorDatabase::Add(const void* encoded_file_descriptor, int size) {
  FileDescriptorProto file;
  if (!file.ParseFromArray(encoded_file_descriptor, size)) {
    LOG(ERROR) << "Invalid file descriptor data passed to EncodedDescriptorDatabase::Add().";
    return false;
  }
  return index_.AddFile(file, std::make_pair(encoded_file_descriptor, size));
}

bool EncodedDescriptorDatabase::AddCopy(const void* encoded_file_descriptor, int size) {
  std::unique_ptr<char[]> copy(new char[size > 0 ? size : 1]);
  if (size > 0) memcpy(copy.get(), encoded_file_descriptor, size);
  const void* bytes = copy.get();
  files_to_delete_.push_back(std::move(copy));
  return Add(bytes, size);
}

bool EncodedDescriptorDatabase::MaybeParse(std::pair<const void*, int> encoded_file,
                                           FileDescriptorProto* output) {
  if (encoded_file.first == nullptr) return false;
  return output->ParseFromArray(encoded_file.first, encoded_file.second);
}

bool EncodedDescriptorDatabase::FindNameOfFileContainingSymbol(const std::string& symbol_name,
                                                               std::string* output) {
  std::pair<const void*, int> encoded_file = index_.FindSymbol(symbol_name);
  if (encoded_file.first == nullptr) return false;
  io::CodedInputStream input(static_cast<const uint8*>(encoded_file.first),
                             encoded_file.second);
  // The name usually comes first: read only that.
  const uint32 kNameTag = (FileDescriptorProto::kNameFieldNumber << 3) | 2;
  if (input.ReadTag() == kNameTag) {
    uint32 length;
    return input.ReadVarint32(&length) && input.ReadString(output, static_cast<int>(length));
  }
  FileDescriptorProto file;
  if (!file.ParseFromArray(encoded_file.first, encoded_file.second)) return false;
  *output = file.name();
  return true;
}

bool EncodedDescriptorDatabase::FindFileByName(const std::string& filename,
                                               FileDescriptorProto* output) {
  return MaybeParse(index_.FindFile(filename), output);
}

bool EncodedDescriptorDatabase::FindFileContainingSymbol(const std::string& symbol_name,
                                                         FileDescriptorProto* output) {
  return MaybeParse(index_.FindSymbol(symbol_name), output);
}

bool EncodedDescriptorDatabase::FindFileContainingExtension(const std::string& containing_type,
                                                            int field_number,
                                                            FileDescriptorProto* output) {
  return MaybeParse(index_.FindExtension(containing_type, field_number), output);
}

bool EncodedDescriptorDatabase::FindAllExtensionNumbers(const std::string& extendee_type,
                                                        std::vector<int>* output) {
  return index_.FindAllExtensionNumbers(extendee_type, output);
}

// ---------------------------------------------------------------------------

DescriptorPoolDatabase::DescriptorPoolDatabase(const DescriptorPool& pool) : pool_(pool) {}
DescriptorPoolDatabase::~DescriptorPoolDatabase() {}

bool DescriptorPoolDatabase::FindFileByName(const std::string& filename,
                                            FileDescriptorProto* output) {
  const FileDescriptor* file = pool_.FindFileByName(filename);
  if (file == nullptr) return false;
  output->Clear();
  file->CopyTo(output);
  return true;
}

bool DescriptorPoolDatabase::FindFileContainingSymbol(const std::string& symbol_name,
                                                      FileDescriptorProto* output) {
  const FileDescriptor* file = pool_.FindFileContainingSymbol(symbol_name);
  if (file == nullptr) return false;
  output->Clear();
  file->CopyTo(output);
  return true;
}

bool DescriptorPoolDatabase::FindFileContainingExtension(const std::string& containing_type,
                                                         int field_number,
                                                         FileDescriptorProto* output) {
  const Descriptor* extendee = pool_.FindMessageTypeByName(containing_type);
  if (extendee == nullptr) return false;
  const FieldDescriptor* extension = pool_.FindExtensionByNumber(extendee, field_number);
  if (extension == nullptr) return false;
  output->Clear();
  extension->file()->CopyTo(output);
  return true;
}

bool DescriptorPoolDatabase::FindAllExtensionNumbers(const std::string& extendee_type,
                                                     std::vector<int>* output) {
  const Descriptor* extendee = pool_.FindMessageTypeByName(extendee_type);
  if (extendee == nullptr) return false;
  std::vector<const FieldDescriptor*> extensions;
  pool_.FindAllExtensions(extendee, &extensions);
  for (const FieldDescriptor* extension : extensions) output->push_back(extension->number());
  return true;
}

// ---------------------------------------------------------------------------

MergedDescriptorDatabase::MergedDescriptorDatabase(DescriptorDatabase* source1,
                                                   DescriptorDatabase* source2)
    : sources_{source1, source2} {}

MergedDescriptorDatabase::MergedDescriptorDatabase(
    const std::vector<DescriptorDatabase*>& sources)
    : sources_(sources) {}

MergedDescriptorDatabase::~MergedDescriptorDatabase() {}

bool MergedDescriptorDatabase::FindFileByName(const std::string& filename,
                                              FileDescriptorProto* output) {
  for (DescriptorDatabase* source : sources_) {
    if (source->FindFileByName(filename, output)) return true;
  }
  return false;
}

bool MergedDescriptorDatabase::FindFileContainingSymbol(const std::string& symbol_name,
                                                        FileDescriptorProto* output) {
  for (size_t i = 0; i < sources_.size(); ++i) {
    if (!sources_[i]->FindFileContainingSymbol(symbol_name, output)) continue;
    // An earlier source with a file of that name overrides this answer.
    FileDescriptorProto scratch;
    for (size_t j = 0; j < i; ++j) {
      if (sources_[j]->FindFileByName(output->name(), &scratch)) {
        LOG(INFO) << "Found symbol '" << symbol_name << "' in MergedDescriptorDatabase input "
                  << i << ", but proto file '" << output->name()
                  << "' has conflicting definition in input " << j << ". Ignoring symbol.";
        return false;
      }
    }
    return true;
  }
  return false;
}

bool MergedDescriptorDatabase::FindFileContainingExtension(const std::string& containing_type,
                                                           int field_number,
                                                           FileDescriptorProto* output) {
  for (size_t i = 0; i < sources_.size(); ++i) {
    if (!sources_[i]->FindFileContainingExtension(containing_type, field_number, output)) {
      continue;
    }
    FileDescriptorProto scratch;
    for (size_t j = 0; j < i; ++j) {
      if (sources_[j]->FindFileByName(output->name(), &scratch)) return false;
    }
    return true;
  }
  return false;
}

bool MergedDescriptorDatabase::FindAllExtensionNumbers(const std::string& extendee_type,
                                                       std::vector<int>* output) {
  std::set<int> merged;
  bool success = false;
  for (DescriptorDatabase* source : sources_) {
    std::vector<int> numbers;
    if (source->FindAllExtensionNumbers(extendee_type, &numbers)) {
      merged.insert(numbers.begin(), numbers.end());
      success = true;
    }
  }
  output->insert(output->end(), merged.begin(), merged.end());
  return success;
}

bool MergedDescriptorDatabase::FindAllServiceNames(std::vector<std::string>* output) {
  bool success = false;
  for (DescriptorDatabase* source : sources_) {
    if (source->FindAllServiceNames(output)) success = true;
  }
  return success;
}

}  // namespace proto2
