#include "net/proto2/internal/descriptor_builder.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/logging.h"
#include "base/mutex.h"
#include "net/proto2/internal/descriptor.pb.h"
#include "net/proto2/io/public/tokenizer.h"
#include "net/proto2/public/generated_message_util.h"
#include "strings/ascii_ctype.h"
#include "strings/escaping.h"
#include "strings/substitute.h"

namespace proto2 {

namespace {

const char kNonLinkedWeakMessageReplacementName[] = "proto2.Empty";

bool IsLetterDigitOrUnderscore(char c) { return ascii_isalnum(c) || c == '_'; }

// The option messages whose extensions make a file one of custom options.
bool IsOptionsMessage(const std::string& name) {
  static const char* const kNames[] = {
      "proto2.MessageOptions", "proto2.FileOptions",     "proto2.FieldOptions",
      "proto2.EnumOptions",    "proto2.EnumValueOptions", "proto2.ServiceOptions",
      "proto2.MethodOptions",  "proto2.StreamOptions",
  };
  for (const char* n : kNames) {
    if (name == n) return true;
  }
  return false;
}

bool IsInPackage(const FileDescriptor* file, const std::string& package_name) {
  const std::string& package = file->package();
  return package.compare(0, package_name.size(), package_name) == 0 &&
         (package.size() == package_name.size() || package[package_name.size()] == '.');
}

bool ExistingFileMatchesProto(const FileDescriptor* existing, const FileDescriptorProto& proto) {
  FileDescriptorProto existing_proto;
  existing->CopyTo(&existing_proto);
  if (existing->syntax() == FileDescriptor::SYNTAX_PROTO2 && proto.has_syntax()) {
    existing_proto.set_syntax(FileDescriptor::SyntaxName(existing->syntax()));
  }
  return existing_proto.SerializeAsString() == proto.SerializeAsString();
}

}  // namespace

DescriptorBuilder::DescriptorBuilder(const DescriptorPool* pool, DescriptorPool::Tables* tables,
                                     DescriptorPool::ErrorCollector* error_collector)
    : pool_(pool), tables_(tables), error_collector_(error_collector) {}

// ---------------------------------------------------------------------------
// Reporting.

void DescriptorBuilder::AddError(const std::string& element_name, const Message& descriptor,
                                 ErrorLocation location, const std::string& error) {
  if (error_collector_ != nullptr) {
    error_collector_->AddError(filename_, element_name, &descriptor, location, error);
  } else {
    if (!had_errors_) LOG(ERROR) << "Invalid proto descriptor for file \"" << filename_ << "\":";
    LOG(ERROR) << "  " << element_name << ": " << error;
  }
  had_errors_ = true;
}

void DescriptorBuilder::AddWarning(const std::string& element_name, const Message& descriptor,
                                   ErrorLocation location, const std::string& error) {
  if (error_collector_ != nullptr) {
    error_collector_->AddWarning(filename_, element_name, &descriptor, location, error);
  } else {
    LOG(WARNING) << filename_ << " " << element_name << ": " << error;
  }
}

void DescriptorBuilder::AddNotDefinedError(const std::string& element_name,
                                           const Message& descriptor, ErrorLocation location,
                                           const std::string& undefined_symbol) {
  if (undeclared_dependency_ == nullptr && resolved_undefined_name_.empty()) {
    AddError(element_name, descriptor, location,
             "\"" + undefined_symbol + "\" is not defined.");
    return;
  }
  if (undeclared_dependency_ != nullptr) {
    AddError(element_name, descriptor, location,
             "\"" + undeclared_dependency_name_ + "\" seems to be defined in \"" +
                 undeclared_dependency_->name() + "\", which is not imported by \"" + filename_ +
                 "\".  To use it here, please add the necessary import.");
  }
  if (!resolved_undefined_name_.empty()) {
    AddError(element_name, descriptor, location,
             "\"" + undefined_symbol + "\" is resolved to \"" + resolved_undefined_name_ +
                 "\", which is not defined. The innermost scope is searched first in name "
                 "resolution. Consider using a leading '.'(i.e., \"." +
                 undefined_symbol + "\") to start from the outermost scope.");
  }
}

void DescriptorBuilder::AddRecursiveImportError(const FileDescriptorProto& proto, int from_here) {
  std::string error = "File recursively imports itself: ";
  for (size_t i = from_here; i < tables_->pending_files_.size(); ++i) {
    error += tables_->pending_files_[i] + " -> ";
  }
  error += proto.name();
  AddError(proto.name(), proto, ErrorLocation::OTHER, error);
}

void DescriptorBuilder::AddTwiceListedError(const FileDescriptorProto& proto, int index) {
  AddError(proto.name(), proto, ErrorLocation::OTHER,
           "Import \"" + proto.dependency(index) + "\" was listed twice.");
}

void DescriptorBuilder::AddImportError(const FileDescriptorProto& proto, int index) {
  const std::string& name = proto.dependency(index);
  AddError(proto.name(), proto, ErrorLocation::OTHER,
           pool_->fallback_database_ == nullptr
               ? "Import \"" + name + "\" has not been loaded."
               : "Import \"" + name + "\" was not found or had errors.");
}

// ---------------------------------------------------------------------------
// Symbol lookup.

Symbol DescriptorBuilder::FindSymbolNotEnforcingDeps(const std::string& name) {
  // The builder's own pool is already locked by the caller; an underlay is
  // locked for its own lookup.
  Symbol result = tables_->FindSymbol(name);
  if (result.IsNull() && pool_->underlay_ != nullptr) {
    result = pool_->underlay_->FindByNameHelper(name);
  }
  if (result.IsNull() && pool_->TryFindSymbolInFallbackDatabase(name)) {
    result = tables_->FindSymbol(name);
  }
  return result;
}

Symbol DescriptorBuilder::FindSymbol(const std::string& name) {
  Symbol result = FindSymbolNotEnforcingDeps(name);
  if (result.IsNull() || !pool_->enforce_dependencies_) return result;
  const FileDescriptor* file = result.GetFile();
  if (file == file_ || dependencies_.count(file) != 0) {
    unused_dependencies_.erase(file);
    return result;
  }
  if (result.type == Symbol::PACKAGE) {
    // A package spans files: visible when this file or an import lies in it.
    if (IsInPackage(file_, name)) return result;
    for (const FileDescriptor* dep : dependencies_) {
      if (dep != nullptr && IsInPackage(dep, name)) return result;
    }
  }
  undeclared_dependency_ = file;
  undeclared_dependency_name_ = name;
  return kNullSymbol;
}

Symbol DescriptorBuilder::LookupSymbolNoPlaceholder(const std::string& name,
                                                    const std::string& relative_to,
                                                    ResolveMode resolve_mode) {
  undeclared_dependency_ = nullptr;
  resolved_undefined_name_.clear();
  if (!name.empty() && name[0] == '.') return FindSymbol(name.substr(1));

  const std::string::size_type first_dot = name.find('.');
  const std::string first_part = first_dot == std::string::npos ? name : name.substr(0, first_dot);
  std::string scope_to_try = relative_to;
  while (true) {
    const std::string::size_type dot = scope_to_try.rfind('.');
    if (dot == std::string::npos) return FindSymbol(name);
    scope_to_try.erase(dot);
    const size_t old_size = scope_to_try.size();
    scope_to_try += ".";
    scope_to_try += first_part;
    Symbol result = FindSymbol(scope_to_try);
    if (!result.IsNull()) {
      if (first_part.size() < name.size()) {
        // A compound name binds where its first part is an aggregate.
        if (result.IsAggregate()) {
          scope_to_try.append(name, first_part.size(), std::string::npos);
          result = FindSymbol(scope_to_try);
          if (result.IsNull()) resolved_undefined_name_ = scope_to_try;
          return result;
        }
      } else if (resolve_mode != LOOKUP_TYPES || result.IsType()) {
        return result;
      }
    }
    scope_to_try.erase(old_size);
  }
}

Symbol DescriptorBuilder::LookupSymbol(const std::string& name, const std::string& relative_to,
                                       PlaceholderType placeholder_type,
                                       ResolveMode resolve_mode) {
  Symbol result = LookupSymbolNoPlaceholder(name, relative_to, resolve_mode);
  if (result.IsNull() && pool_->allow_unknown_) result = NewPlaceholder(name, placeholder_type);
  return result;
}

Symbol DescriptorBuilder::NewPlaceholder(const std::string& name,
                                         PlaceholderType placeholder_type) {
  if (!ValidateQualifiedName(name)) return kNullSymbol;
  const std::string* full_name = AllocateString(name[0] == '.' ? name.substr(1) : name);
  const std::string* placeholder_name;
  const std::string* placeholder_package;
  const std::string::size_type dot = full_name->rfind('.');
  if (dot == std::string::npos) {
    placeholder_name = full_name;
    placeholder_package = &internal::GetEmptyString();
  } else {
    placeholder_package = AllocateString(full_name->substr(0, dot));
    placeholder_name = AllocateString(full_name->substr(dot + 1));
  }
  FileDescriptor* file = NewPlaceholderFile(*full_name + ".placeholder.proto");
  file->package_ = placeholder_package;
  const bool unqualified = name[0] != '.';

  if (placeholder_type == PLACEHOLDER_ENUM) {
    file->enum_type_count_ = 1;
    file->enum_types_ = tables_->AllocateArray<EnumDescriptor>(1);
    EnumDescriptor* e = file->enum_types_;
    memset(static_cast<void*>(e), 0, sizeof(*e));
    e->full_name_ = full_name;
    e->name_ = placeholder_name;
    e->file_ = file;
    e->options_ = &EnumOptions::default_instance();
    e->is_placeholder_ = true;
    e->is_unqualified_placeholder_ = unqualified;
    e->value_count_ = 1;
    e->values_ = tables_->AllocateArray<EnumValueDescriptor>(1);
    EnumValueDescriptor* v = e->values_;
    memset(static_cast<void*>(v), 0, sizeof(*v));
    v->name_ = AllocateString("PLACEHOLDER_VALUE");
    v->full_name_ = placeholder_package->empty()
                        ? v->name_
                        : AllocateString(*placeholder_package + ".PLACEHOLDER_VALUE");
    v->number_ = 0;
    v->type_ = e;
    v->options_ = &EnumValueOptions::default_instance();
    return Symbol(static_cast<const EnumDescriptor*>(e));
  }
  file->message_type_count_ = 1;
  file->message_types_ = tables_->AllocateArray<Descriptor>(1);
  Descriptor* m = file->message_types_;
  memset(static_cast<void*>(m), 0, sizeof(*m));
  m->full_name_ = full_name;
  m->name_ = placeholder_name;
  m->file_ = file;
  m->options_ = &MessageOptions::default_instance();
  m->is_placeholder_ = true;
  m->is_unqualified_placeholder_ = unqualified;
  if (placeholder_type == PLACEHOLDER_EXTENDABLE_MESSAGE) {
    m->extension_range_count_ = 1;
    m->extension_ranges_ = tables_->AllocateArray<Descriptor::ExtensionRange>(1);
    m->extension_ranges_->start = 1;
    m->extension_ranges_->end = FieldDescriptor::kMaxNumber + 1;
  }
  return Symbol(static_cast<const Descriptor*>(m));
}

FileDescriptor* DescriptorBuilder::NewPlaceholderFile(const std::string& name) {
  FileDescriptor* file = tables_->Allocate<FileDescriptor>();
  memset(static_cast<void*>(file), 0, sizeof(*file));
  file->name_ = AllocateString(name);
  file->package_ = &internal::GetEmptyString();
  file->pool_ = pool_;
  file->options_ = &FileOptions::default_instance();
  file->tables_ = &FileDescriptorTables::GetEmptyInstance();
  file->source_code_info_ = &SourceCodeInfo::default_instance();
  file->is_placeholder_ = true;
  file->syntax_ = FileDescriptor::SYNTAX_PROTO2;
  return file;
}

// ---------------------------------------------------------------------------
// Names and registration.

void DescriptorBuilder::ValidateSymbolName(const std::string& name, const std::string& full_name,
                                           const Message& descriptor) {
  if (name.empty()) {
    AddError(full_name, descriptor, ErrorLocation::NAME, "Missing name.");
    return;
  }
  for (char c : name) {
    if (!IsLetterDigitOrUnderscore(c)) {
      AddError(full_name, descriptor, ErrorLocation::NAME,
               "\"" + name + "\" is not a valid identifier.");
    }
  }
}

bool DescriptorBuilder::ValidateQualifiedName(const std::string& name) {
  bool last_was_period = false;
  for (char c : name) {
    if (IsLetterDigitOrUnderscore(c)) {
      last_was_period = false;
    } else if (c == '.') {
      if (last_was_period) return false;
      last_was_period = true;
    } else {
      return false;
    }
  }
  return !name.empty() && !last_was_period;
}

bool DescriptorBuilder::AddSymbol(const std::string& full_name, const void* parent,
                                  const std::string& name, const Message& descriptor,
                                  Symbol symbol) {
  if (parent == nullptr) parent = file_;
  if (tables_->AddSymbol(full_name, symbol)) {
    if (!file_tables_->AddAliasUnderParent(parent, name, symbol)) {
      LOG(FATAL) << "\"" << full_name
                 << "\" not previously defined in symbols_by_name_, but was defined in "
                    "symbols_by_parent_; this shouldn't be possible.";
    }
    return true;
  }
  const FileDescriptor* other_file = tables_->FindSymbol(full_name).GetFile();
  if (other_file == file_) {
    const std::string::size_type dot = full_name.rfind('.');
    if (dot == std::string::npos) {
      AddError(full_name, descriptor, ErrorLocation::NAME,
               "\"" + full_name + "\" is already defined.");
    } else {
      AddError(full_name, descriptor, ErrorLocation::NAME,
               "\"" + full_name.substr(dot + 1) + "\" is already defined in \"" +
                   full_name.substr(0, dot) + "\".");
    }
  } else {
    AddError(full_name, descriptor, ErrorLocation::NAME,
             "\"" + full_name + "\" is already defined in file \"" + other_file->name() + "\".");
  }
  return false;
}

void DescriptorBuilder::AddPackage(const std::string& name, const Message& descriptor,
                                   const FileDescriptor* file) {
  if (tables_->AddSymbol(name, Symbol::Package(file))) {
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos) {
      ValidateSymbolName(name, name, descriptor);
    } else {
      AddPackage(*AllocateString(name.substr(0, dot)), descriptor, file);
      ValidateSymbolName(name.substr(dot + 1), name, descriptor);
    }
    return;
  }
  Symbol existing = tables_->FindSymbol(name);
  if (existing.type != Symbol::PACKAGE) {
    AddError(name, descriptor, ErrorLocation::NAME,
             "\"" + name + "\" is already defined (as something other than a package) in file \"" +
                 existing.GetFile()->name() + "\".");
  }
}

template <typename Options>
const Options* DescriptorBuilder::AllocateOptions(const Options& options) {
  Options* result = tables_->AllocateMessage<Options>();
  result->CopyFrom(options);
  return result;
}

// ---------------------------------------------------------------------------
// The file.

const FileDescriptor* DescriptorBuilder::BuildFile(const FileDescriptorProto& proto) {
  filename_ = proto.name();

  const FileDescriptor* existing = tables_->FindFile(filename_);
  if (existing != nullptr && ExistingFileMatchesProto(existing, proto)) return existing;

  for (size_t i = 0; i < tables_->pending_files_.size(); ++i) {
    if (tables_->pending_files_[i] == proto.name()) {
      AddRecursiveImportError(proto, static_cast<int>(i));
      return nullptr;
    }
  }

  // Imports come from the database before the checkpoint: they stay even if
  // this file fails.
  if (pool_->fallback_database_ != nullptr) {
    tables_->pending_files_.push_back(proto.name());
    for (int i = 0; i < proto.dependency_size(); ++i) {
      const std::string& dep = proto.dependency(i);
      if (tables_->FindFile(dep) == nullptr &&
          (pool_->underlay_ == nullptr || pool_->underlay_->FindFileByName(dep) == nullptr)) {
        pool_->TryFindFileInFallbackDatabase(dep);
      }
    }
    tables_->pending_files_.pop_back();
  }

  tables_->AddCheckpoint();

  FileDescriptor* result = tables_->Allocate<FileDescriptor>();
  memset(static_cast<void*>(result), 0, sizeof(*result));
  file_ = result;
  result->is_placeholder_ = false;
  if (proto.has_source_code_info()) {
    SourceCodeInfo* info = tables_->AllocateMessage<SourceCodeInfo>();
    info->CopyFrom(proto.source_code_info());
    result->source_code_info_ = info;
  } else {
    result->source_code_info_ = &SourceCodeInfo::default_instance();
  }
  file_tables_ = tables_->AllocateFileTables();
  result->tables_ = file_tables_;

  if (!proto.has_name()) {
    AddError("", proto, ErrorLocation::OTHER, "Missing field: FileDescriptorProto.name.");
  }

  if (proto.syntax().empty() || proto.syntax() == "proto2") {
    result->syntax_ = FileDescriptor::SYNTAX_PROTO2;
  } else if (proto.syntax() == "proto3") {
    result->syntax_ = FileDescriptor::SYNTAX_PROTO3;
  } else {
    result->syntax_ = FileDescriptor::SYNTAX_UNKNOWN;
    AddError(proto.name(), proto, ErrorLocation::OTHER,
             "Unrecognized syntax: " + proto.syntax());
  }

  result->name_ = AllocateString(proto.name());
  result->package_ =
      proto.has_package() ? AllocateString(proto.package()) : &internal::GetEmptyString();
  result->pool_ = pool_;

  if (!tables_->AddFile(result)) {
    AddError(proto.name(), proto, ErrorLocation::OTHER,
             "A file with this name is already in the pool.");
    tables_->RollbackToLastCheckpoint();
    return nullptr;
  }
  if (!result->package().empty()) AddPackage(result->package(), proto, result);

  // Direct imports.
  std::set<int> weak_deps(proto.weak_dependency().begin(), proto.weak_dependency().end());
  std::set<std::string> seen_dependencies;
  unused_dependencies_.clear();
  result->dependency_count_ = proto.dependency_size();
  AllocateArray(proto.dependency_size(), &result->dependencies_);
  for (int i = 0; i < proto.dependency_size(); ++i) {
    const std::string& name = proto.dependency(i);
    if (!seen_dependencies.insert(name).second) AddTwiceListedError(proto, i);
    const FileDescriptor* dependency = tables_->FindFile(name);
    if (dependency == nullptr && pool_->underlay_ != nullptr) {
      dependency = pool_->underlay_->FindFileByName(name);
    }
    if (dependency != nullptr) {
      if (pool_->enforce_dependencies_ &&
          pool_->unused_import_track_files_.count(proto.name()) != 0 &&
          dependency->public_dependency_count() == 0) {
        unused_dependencies_.insert(dependency);
      }
    } else if (pool_->allow_unknown_) {
      dependency = NewPlaceholderFile(name);
    } else if (pool_->enforce_weak_) {
      AddImportError(proto, i);
    } else if (weak_deps.count(i) != 0) {
      dependency = NewPlaceholderFile(name);
    } else {
      AddImportError(proto, i);
    }
    result->dependencies_[i] = dependency;
  }

  // Public imports.
  AllocateArray(proto.public_dependency_size(), &result->public_dependencies_);
  int public_count = 0;
  for (int index : proto.public_dependency()) {
    if (index < 0 || index >= proto.dependency_size()) {
      AddError(proto.name(), proto, ErrorLocation::OTHER, "Invalid public dependency index.");
    } else {
      result->public_dependencies_[public_count++] = index;
      unused_dependencies_.erase(result->dependencies_[index]);
    }
  }
  result->public_dependency_count_ = public_count;

  dependencies_.clear();
  for (int i = 0; i < result->dependency_count(); ++i) {
    RecordPublicDependencies(result->dependencies_[i]);
  }

  // Weak imports.
  AllocateArray(proto.weak_dependency_size(), &result->weak_dependencies_);
  int weak_count = 0;
  for (int index : proto.weak_dependency()) {
    if (index < 0 || index >= proto.dependency_size()) {
      AddError(proto.name(), proto, ErrorLocation::OTHER, "Invalid weak dependency index.");
    } else {
      result->weak_dependencies_[weak_count++] = index;
    }
  }
  result->weak_dependency_count_ = weak_count;

  BuildArray(proto.message_type(), &result->message_type_count_, &result->message_types_,
             [&](const auto& input, auto* output) { BuildMessage(input, nullptr, output); });
  BuildArray(proto.enum_type(), &result->enum_type_count_, &result->enum_types_,
             [&](const auto& input, auto* output) { BuildEnum(input, nullptr, output); });
  BuildArray(proto.service(), &result->service_count_, &result->services_,
             [&](const auto& input, auto* output) { BuildService(input, output); });
  BuildArray(proto.extension(), &result->extension_count_, &result->extensions_,
             [&](const auto& input, auto* output) {
               BuildFieldOrExtension(input, nullptr, output, true);
             });

  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;

  CrossLinkFile(result, proto);

  if (result->weak_dependency_count() > 0 && result->options().cc_api_version() == 2 &&
      FindSymbol(kNonLinkedWeakMessageReplacementName).IsNull()) {
    AddError(proto.name(), proto, ErrorLocation::OTHER,
             "To use weak fields in proto2 C++ API, an explicit dependency to "
             "net/proto2/proto/empty.proto must be added.");
  }

  if (!unused_dependencies_.empty()) LogUnusedDependency(proto);

  if (had_errors_) {
    tables_->RollbackToLastCheckpoint();
    return nullptr;
  }
  tables_->ClearLastCheckpoint();
  return result;
}

void DescriptorBuilder::RecordPublicDependencies(const FileDescriptor* file) {
  if (file == nullptr || !dependencies_.insert(file).second) return;
  for (int i = 0; i < file->public_dependency_count(); ++i) {
    RecordPublicDependencies(file->public_dependency(i));
  }
}

void DescriptorBuilder::LogUnusedDependency(const FileDescriptorProto& proto) {
  for (int s = 0; s < file_->service_count(); ++s) {
    const ServiceDescriptor* service = file_->service(s);
    for (int m = 0; m < service->method_count(); ++m) {
      const MethodOptions& options = service->method(m)->options();
      if (options.has_stream_type()) FindSymbol(options.stream_type());
      if (options.has_legacy_result_type()) FindSymbol(options.legacy_result_type());
      if (options.has_legacy_stream_type()) FindSymbol(options.legacy_stream_type());
    }
  }
  for (const FileDescriptor* unused : unused_dependencies_) {
    bool defines_custom_options = false;
    for (int i = 0; i < unused->extension_count(); ++i) {
      if (IsOptionsMessage(unused->extension(i)->containing_type()->full_name())) {
        defines_custom_options = true;
        break;
      }
    }
    if (!defines_custom_options) {
      AddWarning(unused->name(), proto, ErrorLocation::OTHER,
                 "Import " + unused->name() + " but not used.");
    }
  }
}

// ---------------------------------------------------------------------------
// Messages, enums and services.

namespace {

std::string Scoped(const std::string& scope, const std::string& name) {
  return scope.empty() ? name : scope + "." + name;
}

}  // namespace

void DescriptorBuilder::BuildMessage(const DescriptorProto& proto, const Descriptor* parent,
                                     Descriptor* result) {
  const std::string& scope = parent == nullptr ? file_->package() : parent->full_name();
  const std::string* full_name = AllocateString(Scoped(scope, proto.name()));
  ValidateSymbolName(proto.name(), *full_name, proto);
  result->name_ = AllocateString(proto.name());
  result->full_name_ = full_name;
  result->file_ = file_;
  result->containing_type_ = parent;
  result->is_placeholder_ = false;
  result->is_unqualified_placeholder_ = false;

  BuildArray(proto.oneof_decl(), &result->oneof_decl_count_, &result->oneof_decls_,
             [&](const auto& input, auto* output) { BuildOneof(input, result, output); });
  BuildArray(proto.field(), &result->field_count_, &result->fields_,
             [&](const auto& input, auto* output) {
               BuildFieldOrExtension(input, result, output, false);
             });
  BuildArray(proto.nested_type(), &result->nested_type_count_, &result->nested_types_,
             [&](const auto& input, auto* output) { BuildMessage(input, result, output); });
  BuildArray(proto.enum_type(), &result->enum_type_count_, &result->enum_types_,
             [&](const auto& input, auto* output) { BuildEnum(input, result, output); });
  BuildArray(proto.extension_range(), &result->extension_range_count_, &result->extension_ranges_,
             [&](const auto& input, auto* output) { BuildExtensionRange(input, result, output); });
  BuildArray(proto.extension(), &result->extension_count_, &result->extensions_,
             [&](const auto& input, auto* output) {
               BuildFieldOrExtension(input, result, output, true);
             });
  BuildArray(proto.reserved_range(), &result->reserved_range_count_, &result->reserved_ranges_,
             [&](const auto& input, auto* output) { BuildReservedRange(input, result, output); });
  result->reserved_name_count_ = proto.reserved_name_size();
  AllocateArray(proto.reserved_name_size(), &result->reserved_names_);
  for (int i = 0; i < proto.reserved_name_size(); ++i) {
    result->reserved_names_[i] = AllocateString(proto.reserved_name(i));
  }
  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;

  AddSymbol(*full_name, parent, *result->name_, proto,
            Symbol(static_cast<const Descriptor*>(result)));
  CheckMessageRanges(proto, result);
}

void DescriptorBuilder::CheckMessageRanges(const DescriptorProto& proto, const Descriptor* result) {
  const std::string& full_name = result->full_name();
  const auto overlap = [](int start1, int end1, int start2, int end2) {
    return start2 < end1 && start1 < end2;
  };
  for (int i = 0; i < result->reserved_range_count(); ++i) {
    const Descriptor::ReservedRange* r1 = result->reserved_range(i);
    for (int j = i + 1; j < result->reserved_range_count(); ++j) {
      const Descriptor::ReservedRange* r2 = result->reserved_range(j);
      if (overlap(r1->start, r1->end, r2->start, r2->end)) {
        AddError(full_name, proto.reserved_range(i), ErrorLocation::NUMBER,
                 strings::Substitute(
                     "Reserved range $0 to $1 overlaps with already-defined range $2 to $3.",
                     r2->start, r2->end - 1, r1->start, r1->end - 1));
      }
    }
  }
  std::set<std::string> reserved_names;
  for (int i = 0; i < result->reserved_name_count(); ++i) {
    const std::string& name = result->reserved_name(i);
    if (!reserved_names.insert(name).second) {
      AddError(name, proto, ErrorLocation::NAME,
               strings::Substitute("Field name \"$0\" is reserved multiple times.", name));
    }
  }
  for (int i = 0; i < result->field_count(); ++i) {
    const FieldDescriptor* field = result->field(i);
    for (int j = 0; j < result->extension_range_count(); ++j) {
      const Descriptor::ExtensionRange* range = result->extension_range(j);
      if (range->start <= field->number() && field->number() < range->end) {
        AddError(field->full_name(), proto.extension_range(j), ErrorLocation::NUMBER,
                 strings::Substitute("Extension range $0 to $1 includes field \"$2\" ($3).",
                                     range->start, range->end - 1, field->name(),
                                     field->number()));
      }
    }
    for (int j = 0; j < result->reserved_range_count(); ++j) {
      const Descriptor::ReservedRange* range = result->reserved_range(j);
      if (range->start <= field->number() && field->number() < range->end) {
        AddError(field->full_name(), proto.reserved_range(j), ErrorLocation::NUMBER,
                 strings::Substitute("Field \"$0\" uses reserved number $1.", field->name(),
                                     field->number()));
      }
    }
    if (reserved_names.count(field->name()) != 0) {
      AddError(field->full_name(), proto.field(i), ErrorLocation::NAME,
               strings::Substitute("Field name \"$0\" is reserved.", field->name()));
    }
  }
  for (int i = 0; i < result->extension_range_count(); ++i) {
    const Descriptor::ExtensionRange* range1 = result->extension_range(i);
    for (int j = 0; j < result->reserved_range_count(); ++j) {
      const Descriptor::ReservedRange* reserved = result->reserved_range(j);
      if (overlap(range1->start, range1->end, reserved->start, reserved->end)) {
        AddError(full_name, proto.extension_range(i), ErrorLocation::NUMBER,
                 strings::Substitute(
                     "Extension range $0 to $1 overlaps with reserved range $2 to $3.",
                     range1->start, range1->end - 1, reserved->start, reserved->end - 1));
      }
    }
    for (int j = i + 1; j < result->extension_range_count(); ++j) {
      const Descriptor::ExtensionRange* range2 = result->extension_range(j);
      if (overlap(range1->start, range1->end, range2->start, range2->end)) {
        AddError(full_name, proto.extension_range(j), ErrorLocation::NUMBER,
                 strings::Substitute(
                     "Extension range $0 to $1 overlaps with already-defined range $2 to $3.",
                     range2->start, range2->end - 1, range1->start, range1->end - 1));
      }
    }
  }
}

void DescriptorBuilder::BuildOneof(const OneofDescriptorProto& proto, Descriptor* parent,
                                   OneofDescriptor* result) {
  const std::string* full_name = AllocateString(parent->full_name() + "." + proto.name());
  ValidateSymbolName(proto.name(), *full_name, proto);
  result->name_ = AllocateString(proto.name());
  result->full_name_ = full_name;
  result->containing_type_ = parent;
  result->field_count_ = 0;
  result->fields_ = nullptr;
  AddSymbol(*full_name, parent, *result->name_, proto,
            Symbol(static_cast<const OneofDescriptor*>(result)));
}

void DescriptorBuilder::BuildExtensionRange(const DescriptorProto_ExtensionRange& proto,
                                            const Descriptor* parent,
                                            Descriptor::ExtensionRange* result) {
  result->start = proto.start();
  result->end = proto.end();
  if (result->start <= 0) {
    AddError(parent->full_name(), proto, ErrorLocation::NUMBER,
             "Extension numbers must be positive integers.");
  }
  if (result->start >= result->end) {
    AddError(parent->full_name(), proto, ErrorLocation::NUMBER,
             "Extension range end number must be greater than start number.");
  }
}

void DescriptorBuilder::BuildReservedRange(const DescriptorProto_ReservedRange& proto,
                                           const Descriptor* parent,
                                           Descriptor::ReservedRange* result) {
  result->start = proto.start();
  result->end = proto.end();
  if (result->start <= 0) {
    AddError(parent->full_name(), proto, ErrorLocation::NUMBER,
             "Reserved numbers must be positive integers.");
  }
}

void DescriptorBuilder::BuildEnum(const EnumDescriptorProto& proto, const Descriptor* parent,
                                  EnumDescriptor* result) {
  const std::string& scope = parent == nullptr ? file_->package() : parent->full_name();
  const std::string* full_name = AllocateString(Scoped(scope, proto.name()));
  ValidateSymbolName(proto.name(), *full_name, proto);
  result->name_ = AllocateString(proto.name());
  result->full_name_ = full_name;
  result->file_ = file_;
  result->containing_type_ = parent;
  result->is_placeholder_ = false;
  result->is_unqualified_placeholder_ = false;
  if (proto.value_size() == 0) {
    AddError(*full_name, proto, ErrorLocation::NAME, "Enums must contain at least one value.");
  }
  BuildArray(proto.value(), &result->value_count_, &result->values_,
             [&](const auto& input, auto* output) { BuildEnumValue(input, result, output); });
  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;
  AddSymbol(*full_name, parent, *result->name_, proto,
            Symbol(static_cast<const EnumDescriptor*>(result)));
}

void DescriptorBuilder::BuildEnumValue(const EnumValueDescriptorProto& proto,
                                       const EnumDescriptor* parent, EnumValueDescriptor* result) {
  result->name_ = AllocateString(proto.name());
  result->number_ = proto.number();
  result->type_ = parent;
  // Values are siblings of their enum type.
  std::string full_name = parent->full_name();
  full_name.resize(full_name.size() - parent->name().size());
  full_name += *result->name_;
  result->full_name_ = AllocateString(full_name);
  ValidateSymbolName(proto.name(), full_name, proto);
  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;

  const Symbol symbol(static_cast<const EnumValueDescriptor*>(result));
  const bool added_to_outer_scope =
      AddSymbol(*result->full_name_, parent->containing_type(), *result->name_, proto, symbol);
  const bool added_to_inner_scope =
      file_tables_->AddAliasUnderParent(parent, *result->name_, symbol);
  if (added_to_inner_scope && !added_to_outer_scope) {
    const std::string& outer = parent->containing_type() == nullptr
                                   ? file_->package()
                                   : parent->containing_type()->full_name();
    const std::string outer_scope = outer.empty() ? "the global scope" : "\"" + outer + "\"";
    AddError(*result->full_name_, proto, ErrorLocation::NAME,
             "Note that enum values use C++ scoping rules, meaning that enum values are siblings "
             "of their type, not children of it.  Therefore, \"" +
                 result->name() + "\" must be unique within " + outer_scope +
                 ", not just within \"" + parent->name() + "\".");
  }
  file_tables_->AddEnumValueByNumber(result);
}

void DescriptorBuilder::BuildService(const ServiceDescriptorProto& proto,
                                     ServiceDescriptor* result) {
  const std::string* full_name = AllocateString(Scoped(file_->package(), proto.name()));
  ValidateSymbolName(proto.name(), *full_name, proto);
  result->name_ = AllocateString(proto.name());
  result->full_name_ = full_name;
  result->file_ = file_;
  BuildArray(proto.method(), &result->method_count_, &result->methods_,
             [&](const auto& input, auto* output) { BuildMethod(input, result, output); });
  BuildArray(proto.stream(), &result->stream_count_, &result->streams_,
             [&](const auto& input, auto* output) { BuildStream(input, result, output); });
  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;
  AddSymbol(*full_name, nullptr, *result->name_, proto,
            Symbol(static_cast<const ServiceDescriptor*>(result)));
}

void DescriptorBuilder::BuildMethod(const MethodDescriptorProto& proto,
                                    const ServiceDescriptor* parent, MethodDescriptor* result) {
  result->name_ = AllocateString(proto.name());
  result->service_ = parent;
  result->full_name_ = AllocateString(parent->full_name() + "." + proto.name());
  ValidateSymbolName(proto.name(), *result->full_name_, proto);
  result->input_type_ = nullptr;
  result->output_type_ = nullptr;
  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;
  result->client_streaming_ = proto.client_streaming();
  result->server_streaming_ = proto.server_streaming();
  AddSymbol(*result->full_name_, parent, *result->name_, proto,
            Symbol(static_cast<const MethodDescriptor*>(result)));
}

void DescriptorBuilder::BuildStream(const StreamDescriptorProto& proto,
                                    const ServiceDescriptor* parent, StreamDescriptor* result) {
  result->name_ = AllocateString(proto.name());
  result->service_ = parent;
  result->full_name_ = AllocateString(parent->full_name() + "." + proto.name());
  ValidateSymbolName(proto.name(), *result->full_name_, proto);
  result->client_message_type_ = nullptr;
  result->server_message_type_ = nullptr;
  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;
  AddSymbol(*result->full_name_, parent, *result->name_, proto,
            Symbol(static_cast<const StreamDescriptor*>(result)));
}

// ---------------------------------------------------------------------------
// Fields and extensions.

std::string DescriptorBuilder::ToCamelCase(const std::string& input, bool lower_first) {
  bool capitalize_next = !lower_first;
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (c == '_') {
      capitalize_next = true;
    } else if (capitalize_next) {
      result.push_back(ascii_toupper(c));
      capitalize_next = false;
    } else {
      result.push_back(c);
    }
  }
  if (lower_first && !result.empty()) result[0] = ascii_tolower(result[0]);
  return result;
}

void DescriptorBuilder::BuildFieldOrExtension(const FieldDescriptorProto& proto,
                                              const Descriptor* parent, FieldDescriptor* result,
                                              bool is_extension) {
  const std::string& scope = parent == nullptr ? file_->package() : parent->full_name();
  const std::string* full_name = AllocateString(Scoped(scope, proto.name()));
  ValidateSymbolName(proto.name(), *full_name, proto);
  result->name_ = AllocateString(proto.name());
  result->full_name_ = full_name;
  result->file_ = file_;
  result->number_ = proto.number();
  result->is_extension_ = is_extension;
  result->index_in_oneof_ = 0;

  std::string lowercase_name = proto.name();
  for (char& c : lowercase_name) c = ascii_tolower(c);
  result->lowercase_name_ =
      lowercase_name == proto.name() ? result->name_ : AllocateString(lowercase_name);
  result->camelcase_name_ = AllocateString(ToCamelCase(proto.name(), true));
  result->has_json_name_ = proto.has_json_name();
  result->json_name_ =
      proto.has_json_name() ? AllocateString(proto.json_name()) : result->camelcase_name_;

  result->type_ = static_cast<FieldDescriptor::Type>(proto.type());
  result->label_ = static_cast<FieldDescriptor::Label>(proto.label());
  if (is_extension && result->label_ == FieldDescriptor::LABEL_REQUIRED) {
    AddError(*full_name, proto, ErrorLocation::TYPE,
             "Message extensions cannot have required fields.");
  }
  result->containing_type_ = nullptr;
  result->extension_scope_ = nullptr;
  result->message_type_ = nullptr;
  result->enum_type_ = nullptr;
  result->containing_oneof_ = nullptr;
  result->has_default_value_ = proto.has_default_value();
  result->default_value_uint64_ = 0;

  if (proto.has_default_value() && result->is_repeated()) {
    AddError(*full_name, proto, ErrorLocation::DEFAULT_VALUE,
             "Repeated fields can't have default values.");
  }
  if (proto.has_type()) ParseDefaultValue(proto, result);

  if (result->number_ <= 0) {
    AddError(*full_name, proto, ErrorLocation::NUMBER, "Field numbers must be positive integers.");
  } else if (!is_extension && result->number_ > FieldDescriptor::kMaxNumber) {
    AddError(*full_name, proto, ErrorLocation::NUMBER,
             strings::Substitute("Field numbers cannot be greater than $0.",
                                 FieldDescriptor::kMaxNumber));
  } else if (result->number_ >= FieldDescriptor::kFirstReservedNumber &&
             result->number_ <= FieldDescriptor::kLastReservedNumber) {
    AddError(*full_name, proto, ErrorLocation::NUMBER,
             strings::Substitute("Field numbers $0 through $1 are reserved for the protocol "
                                 "message library implementation.",
                                 FieldDescriptor::kFirstReservedNumber,
                                 FieldDescriptor::kLastReservedNumber));
  }

  if (is_extension) {
    if (!proto.has_extendee()) {
      AddError(*full_name, proto, ErrorLocation::EXTENDEE,
               "FieldDescriptorProto.extendee not set for extension field.");
    }
    result->extension_scope_ = parent;
    if (proto.has_oneof_index()) {
      AddError(*full_name, proto, ErrorLocation::OTHER,
               "FieldDescriptorProto.oneof_index should not be set for extensions.");
    }
  } else {
    if (proto.has_extendee()) {
      AddError(*full_name, proto, ErrorLocation::EXTENDEE,
               "FieldDescriptorProto.extendee set for non-extension field.");
    }
    result->containing_type_ = parent;
    if (proto.has_oneof_index()) {
      if (proto.oneof_index() < 0 || proto.oneof_index() >= parent->oneof_decl_count()) {
        AddError(*full_name, proto, ErrorLocation::OTHER,
                 strings::Substitute("FieldDescriptorProto.oneof_index $0 is out of range for "
                                     "type \"$1\".",
                                     proto.oneof_index(), parent->name()));
      } else {
        result->containing_oneof_ = parent->oneof_decl(proto.oneof_index());
      }
    }
  }

  result->options_ = proto.has_options() ? AllocateOptions(proto.options()) : nullptr;
  AddSymbol(*full_name, parent, *result->name_, proto,
            Symbol(static_cast<const FieldDescriptor*>(result)));
}

void DescriptorBuilder::ParseDefaultValue(const FieldDescriptorProto& proto,
                                          FieldDescriptor* result) {
  if (!proto.has_default_value()) {
    switch (result->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
        result->default_value_string_ = &internal::GetEmptyString();
        break;
      case FieldDescriptor::CPPTYPE_ENUM:
        result->default_value_enum_ = nullptr;
        break;
      default:
        result->default_value_uint64_ = 0;  // every numeric zero and false
        break;
    }
    return;
  }
  const std::string& text = proto.default_value();
  char* end = nullptr;
  bool parsed_number = true;
  errno = 0;
  switch (result->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      result->default_value_int32_ = static_cast<int32>(strtol(text.c_str(), &end, 0));
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      result->default_value_int64_ = strtoll(text.c_str(), &end, 0);
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      result->default_value_uint32_ = static_cast<uint32>(strtoul(text.c_str(), &end, 0));
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      result->default_value_uint64_ = strtoull(text.c_str(), &end, 0);
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      if (text == "inf") {
        result->default_value_double_ = std::numeric_limits<double>::infinity();
        parsed_number = false;
      } else if (text == "-inf") {
        result->default_value_double_ = -std::numeric_limits<double>::infinity();
        parsed_number = false;
      } else if (text == "nan") {
        result->default_value_double_ = std::numeric_limits<double>::quiet_NaN();
        parsed_number = false;
      } else {
        result->default_value_double_ = io::NoLocaleStrtod(text.c_str(), &end);
      }
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      if (text == "inf") {
        result->default_value_float_ = std::numeric_limits<float>::infinity();
        parsed_number = false;
      } else if (text == "-inf") {
        result->default_value_float_ = -std::numeric_limits<float>::infinity();
        parsed_number = false;
      } else if (text == "nan") {
        result->default_value_float_ = std::numeric_limits<float>::quiet_NaN();
        parsed_number = false;
      } else {
        result->default_value_float_ =
            io::SafeDoubleToFloat(io::NoLocaleStrtod(text.c_str(), &end));
      }
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      parsed_number = false;
      if (text == "true") {
        result->default_value_bool_ = true;
      } else if (text == "false") {
        result->default_value_bool_ = false;
      } else {
        AddError(result->full_name(), proto, ErrorLocation::DEFAULT_VALUE,
                 "Boolean default must be true or false.");
      }
      break;
    case FieldDescriptor::CPPTYPE_ENUM:
      // Resolved by cross-linking.
      parsed_number = false;
      result->default_value_enum_ = nullptr;
      break;
    case FieldDescriptor::CPPTYPE_STRING:
      parsed_number = false;
      result->default_value_string_ =
          AllocateString(result->type() == FieldDescriptor::TYPE_BYTES
                             ? strings::UnescapeCEscapeString(text)
                             : text);
      break;
    case FieldDescriptor::CPPTYPE_MESSAGE:
      parsed_number = false;
      AddError(result->full_name(), proto, ErrorLocation::DEFAULT_VALUE,
               "Messages can't have default values.");
      result->has_default_value_ = false;
      break;
  }
  if (parsed_number && (text.empty() || *end != '\0')) {
    AddError(result->full_name(), proto, ErrorLocation::DEFAULT_VALUE,
             "Couldn't parse default value \"" + text + "\".");
  }
}

// ---------------------------------------------------------------------------
// Cross-linking.

void DescriptorBuilder::CrossLinkFile(FileDescriptor* file, const FileDescriptorProto& proto) {
  if (file->options_ == nullptr) file->options_ = &FileOptions::default_instance();
  for (int i = 0; i < file->message_type_count(); ++i) {
    CrossLinkMessage(&file->message_types_[i], proto.message_type(i));
  }
  for (int i = 0; i < file->extension_count(); ++i) {
    CrossLinkField(&file->extensions_[i], proto.extension(i));
  }
  for (int i = 0; i < file->enum_type_count(); ++i) {
    CrossLinkEnum(&file->enum_types_[i], proto.enum_type(i));
  }
  for (int i = 0; i < file->service_count(); ++i) {
    CrossLinkService(&file->services_[i], proto.service(i));
  }
}

void DescriptorBuilder::CrossLinkMessage(Descriptor* message, const DescriptorProto& proto) {
  if (message->options_ == nullptr) message->options_ = &MessageOptions::default_instance();
  for (int i = 0; i < message->nested_type_count(); ++i) {
    CrossLinkMessage(&message->nested_types_[i], proto.nested_type(i));
  }
  for (int i = 0; i < message->enum_type_count(); ++i) {
    CrossLinkEnum(&message->enum_types_[i], proto.enum_type(i));
  }
  for (int i = 0; i < message->field_count(); ++i) {
    CrossLinkField(&message->fields_[i], proto.field(i));
  }
  for (int i = 0; i < message->extension_count(); ++i) {
    CrossLinkField(&message->extensions_[i], proto.extension(i));
  }

  // Count each oneof's fields, which must be consecutive.
  for (int i = 0; i < message->field_count(); ++i) {
    const OneofDescriptor* oneof = message->field(i)->containing_oneof();
    if (oneof == nullptr) continue;
    OneofDescriptor* mutable_oneof = &message->oneof_decls_[oneof->index()];
    if (oneof->field_count() > 0 && message->field(i - 1)->containing_oneof() != oneof) {
      AddError(message->full_name() + "." + message->field(i - 1)->name(), proto.field(i - 1),
               ErrorLocation::OTHER,
               strings::Substitute("Fields in the same oneof must be defined consecutively. "
                                   "\"$0\" cannot be defined before the completion of the "
                                   "\"$1\" oneof definition.",
                                   message->field(i - 1)->name(), oneof->name()));
    }
    ++mutable_oneof->field_count_;
  }
  for (int i = 0; i < message->oneof_decl_count(); ++i) {
    OneofDescriptor* oneof = &message->oneof_decls_[i];
    if (oneof->field_count() == 0) {
      AddError(message->full_name() + "." + oneof->name(), proto.oneof_decl(i),
               ErrorLocation::NAME, "Oneof must have at least one field.");
    }
    oneof->fields_ = tables_->AllocateArray<const FieldDescriptor*>(oneof->field_count_);
    oneof->field_count_ = 0;
  }
  for (int i = 0; i < message->field_count(); ++i) {
    FieldDescriptor* field = &message->fields_[i];
    if (field->containing_oneof() == nullptr) continue;
    OneofDescriptor* oneof = &message->oneof_decls_[field->containing_oneof()->index()];
    field->index_in_oneof_ = oneof->field_count_;
    oneof->fields_[oneof->field_count_++] = field;
  }
}

void DescriptorBuilder::CrossLinkField(FieldDescriptor* field, const FieldDescriptorProto& proto) {
  if (field->options_ == nullptr) field->options_ = &FieldOptions::default_instance();
  const std::string& full_name = field->full_name();

  if (proto.has_extendee()) {
    Symbol extendee =
        LookupSymbol(proto.extendee(), full_name, PLACEHOLDER_EXTENDABLE_MESSAGE, LOOKUP_ALL);
    if (extendee.IsNull()) {
      AddNotDefinedError(full_name, proto, ErrorLocation::EXTENDEE, proto.extendee());
      return;
    }
    if (extendee.type != Symbol::MESSAGE) {
      AddError(full_name, proto, ErrorLocation::EXTENDEE,
               "\"" + proto.extendee() + "\" is not a message type.");
      return;
    }
    field->containing_type_ = extendee.descriptor;
    if (!field->containing_type()->IsExtensionNumber(field->number())) {
      AddError(full_name, proto, ErrorLocation::NUMBER,
               strings::Substitute("\"$0\" does not declare $1 as an extension number.",
                                   field->containing_type()->full_name(), field->number()));
    }
  }

  if (field->containing_oneof() != nullptr && field->label() != FieldDescriptor::LABEL_OPTIONAL) {
    AddError(full_name, proto, ErrorLocation::NAME,
             "Fields of oneofs must themselves have label LABEL_OPTIONAL.");
  }

  if (proto.has_type_name()) {
    const bool expecting_enum =
        proto.type() == FieldDescriptorProto::TYPE_ENUM || proto.has_default_value();
    Symbol type = LookupSymbol(proto.type_name(), full_name,
                               expecting_enum ? PLACEHOLDER_ENUM : PLACEHOLDER_MESSAGE,
                               LOOKUP_TYPES);
    if (type.IsNull() && !pool_->enforce_weak_ && proto.options().weak()) {
      type = FindSymbol(kNonLinkedWeakMessageReplacementName);
    }
    if (type.IsNull()) {
      AddNotDefinedError(full_name, proto, ErrorLocation::TYPE, proto.type_name());
      return;
    }
    if (!proto.has_type()) {
      if (type.type == Symbol::MESSAGE) {
        field->type_ = FieldDescriptor::TYPE_MESSAGE;
      } else if (type.type == Symbol::ENUM) {
        field->type_ = FieldDescriptor::TYPE_ENUM;
      } else {
        AddError(full_name, proto, ErrorLocation::TYPE,
                 "\"" + proto.type_name() + "\" is not a type.");
        return;
      }
    }
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (type.type != Symbol::MESSAGE) {
        AddError(full_name, proto, ErrorLocation::TYPE,
                 "\"" + proto.type_name() + "\" is not a message type.");
        return;
      }
      field->message_type_ = type.descriptor;
      if (field->has_default_value()) {
        AddError(full_name, proto, ErrorLocation::DEFAULT_VALUE,
                 "Messages can't have default values.");
      }
    } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
      if (type.type != Symbol::ENUM) {
        AddError(full_name, proto, ErrorLocation::TYPE,
                 "\"" + proto.type_name() + "\" is not an enum type.");
        return;
      }
      field->enum_type_ = type.enum_descriptor;
      if (field->enum_type()->is_placeholder_) field->has_default_value_ = false;
      if (field->has_default_value()) {
        if (!io::Tokenizer::IsIdentifier(proto.default_value())) {
          AddError(full_name, proto, ErrorLocation::DEFAULT_VALUE,
                   "Default value for an enum field must be an identifier.");
        } else {
          Symbol value = LookupSymbolNoPlaceholder(proto.default_value(),
                                                   field->enum_type()->full_name());
          if (value.type == Symbol::ENUM_VALUE &&
              value.enum_value_descriptor->type() == field->enum_type()) {
            field->default_value_enum_ = value.enum_value_descriptor;
          } else {
            AddError(full_name, proto, ErrorLocation::DEFAULT_VALUE,
                     "Enum type \"" + field->enum_type()->full_name() +
                         "\" has no value named \"" + proto.default_value() + "\".");
          }
        }
      } else if (field->enum_type()->value_count() > 0) {
        field->default_value_enum_ = field->enum_type()->value(0);
      }
    } else {
      AddError(full_name, proto, ErrorLocation::TYPE, "Field with primitive type has type_name.");
    }
  } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ||
             field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
    AddError(full_name, proto, ErrorLocation::TYPE,
             "Field with message or enum type missing type_name.");
  }

  if (file_tables_->AddFieldByNumber(field)) {
    if (field->is_extension() && !tables_->AddExtension(field)) {
      const FieldDescriptor* other =
          tables_->FindExtension(field->containing_type(), field->number());
      AddWarning(full_name, proto, ErrorLocation::NUMBER,
                 strings::Substitute("Extension number $0 has already been used in \"$1\" by "
                                     "extension \"$2\" defined in $3.",
                                     field->number(), field->containing_type()->full_name(),
                                     other->full_name(), other->file()->name()));
    }
  } else {
    const FieldDescriptor* other =
        file_tables_->FindFieldByNumber(field->containing_type(), field->number());
    if (field->is_extension()) {
      AddError(full_name, proto, ErrorLocation::NUMBER,
               strings::Substitute(
                   "Extension number $0 has already been used in \"$1\" by extension \"$2\".",
                   field->number(), field->containing_type()->full_name(), other->full_name()));
    } else {
      AddError(full_name, proto, ErrorLocation::NUMBER,
               strings::Substitute("Field number $0 has already been used in \"$1\" by field "
                                   "\"$2\".",
                                   field->number(), field->containing_type()->full_name(),
                                   other->name()));
    }
  }
  file_tables_->AddFieldByStylizedNames(field);
}

void DescriptorBuilder::CrossLinkEnum(EnumDescriptor* enum_type,
                                      const EnumDescriptorProto& proto) {
  (void)proto;
  if (enum_type->options_ == nullptr) enum_type->options_ = &EnumOptions::default_instance();
  for (int i = 0; i < enum_type->value_count(); ++i) {
    EnumValueDescriptor* value = &enum_type->values_[i];
    if (value->options_ == nullptr) value->options_ = &EnumValueOptions::default_instance();
  }
}

void DescriptorBuilder::CrossLinkService(ServiceDescriptor* service,
                                         const ServiceDescriptorProto& proto) {
  if (service->options_ == nullptr) service->options_ = &ServiceOptions::default_instance();
  for (int i = 0; i < service->method_count(); ++i) {
    CrossLinkMethod(&service->methods_[i], proto.method(i));
  }
  for (int i = 0; i < service->stream_count(); ++i) {
    CrossLinkStream(&service->streams_[i], proto.stream(i));
  }
}

const Descriptor* DescriptorBuilder::LinkMessageType(const std::string& type_name,
                                                     const std::string& full_name,
                                                     const Message& proto,
                                                     ErrorLocation location) {
  Symbol type = LookupSymbol(type_name, full_name, PLACEHOLDER_MESSAGE, LOOKUP_ALL);
  if (type.IsNull()) {
    AddNotDefinedError(full_name, proto, location, type_name);
    return nullptr;
  }
  if (type.type != Symbol::MESSAGE) {
    AddError(full_name, proto, location, "\"" + type_name + "\" is not a message type.");
    return nullptr;
  }
  return type.descriptor;
}

void DescriptorBuilder::CrossLinkMethod(MethodDescriptor* method,
                                        const MethodDescriptorProto& proto) {
  if (method->options_ == nullptr) method->options_ = &MethodOptions::default_instance();
  method->input_type_ =
      LinkMessageType(proto.input_type(), method->full_name(), proto, ErrorLocation::INPUT_TYPE);
  method->output_type_ = LinkMessageType(proto.output_type(), method->full_name(), proto,
                                         ErrorLocation::OUTPUT_TYPE);
}

void DescriptorBuilder::CrossLinkStream(StreamDescriptor* stream,
                                        const StreamDescriptorProto& proto) {
  if (stream->options_ == nullptr) stream->options_ = &StreamOptions::default_instance();
  stream->client_message_type_ = LinkMessageType(proto.client_message_type(), stream->full_name(),
                                                 proto, ErrorLocation::INPUT_TYPE);
  stream->server_message_type_ = LinkMessageType(proto.server_message_type(), stream->full_name(),
                                                 proto, ErrorLocation::OUTPUT_TYPE);
}

}  // namespace proto2
