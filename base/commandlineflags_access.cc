#include "base/commandlineflags_access.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/commandlineflag.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_exit.h"
#include "base/commandlineflags_parser.h"
#include "base/commandlineflags_registry.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"

DECLARE_bool(silent_init);

namespace base {
namespace internal {
namespace {

// The defining file without the build prefix that ends in "/tavrel3/", and
// without leading slashes.
std::string CleanFileName(const char* path) {
  const char kMarker[] = "/tavrel3/";
  const size_t marker_length = sizeof kMarker - 1;
  const size_t length = strlen(path);
  size_t start = 0;
  for (size_t i = length; i-- > 1;) {
    if (path[i] == '/' && strncmp(path + i, kMarker, marker_length) == 0) {
      start = i + marker_length;
      break;
    }
  }
  while (path[start] == '/') ++start;
  return path + start;
}

// Registry lock held.
void FillCommandLineFlagInfo(CommandLineFlag* flag, CommandLineFlagInfo* info) {
  info->name = flag->name;
  info->type = flag->type_name;
  info->description = flag->help != nullptr ? flag->help : "";
  info->filename = CleanFileName(flag->filename);
  UpdateModifiedBit(flag);
  {
    FlagLock lock(flag);
    info->current_value = Unparse(flag->op, flag->current_storage);
    info->default_value = Unparse(flag->op, flag->default_storage);
    info->is_default = !flag->modified;
  }
  info->has_validator_fn = flag->validator != nullptr;
  info->flag_ptr = IsEncapsulated(flag) ? nullptr : flag->current_storage;
}

bool FilenameFlagnameCmp(const CommandLineFlagInfo& a,
                         const CommandLineFlagInfo& b) {
  const int cmp = strcmp(a.filename.c_str(), b.filename.c_str());
  if (cmp != 0) return cmp < 0;
  return strcmp(a.name.c_str(), b.name.c_str()) < 0;
}

bool AddFlagValidator(const void* flag_ptr, ValidateFnProto validate_fn) {
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  FlagRegistryLock lock(registry);
  CommandLineFlag* flag = registry->FindFlagViaPtrLocked(flag_ptr);
  if (flag == nullptr) {
    LOG(WARNING) << "Ignoring RegisterValidateFunction() for flag pointer "
                 << flag_ptr << ": no flag found at that address";
    return false;
  }
  if (validate_fn == flag->validator) return true;
  if (validate_fn != nullptr && flag->validator != nullptr) {
    LOG(WARNING) << "Ignoring RegisterValidateFunction() for flag '"
                 << flag->name << "': validate-fn already registered";
    return false;
  }
  flag->validator = validate_fn;
  return true;
}

}  // namespace

FlagSaverImpl::~FlagSaverImpl() {
  for (SavedFlag& saved : backup_registry_) {
    Delete(saved.op, saved.current_copy);
    Delete(saved.op, saved.default_copy);
  }
}

void FlagSaverImpl::SaveFromRegistry() {
  FlagRegistryLock lock(registry_);
  CHECK(backup_registry_.empty());
  for (auto& entry : registry_->flags()) {
    CommandLineFlag* flag = entry.second;
    if (IsRetired(flag)) continue;
    FlagLock flag_lock(flag);
    SavedFlag saved;
    saved.name = flag->name;
    saved.op = flag->op;
    saved.validator = flag->validator;
    saved.modified = flag->modified;
    saved.on_command_line = flag->on_command_line;
    saved.current_copy = Clone(flag->op, flag->current_storage);
    saved.default_copy = Clone(flag->op, flag->default_storage);
    saved.modification_count = flag->modification_count;
    backup_registry_.push_back(saved);
  }
}

void FlagSaverImpl::RestoreToRegistry() {
  FlagRegistryLock lock(registry_);
  for (const SavedFlag& saved : backup_registry_) {
    CommandLineFlag* flag = registry_->FindFlagLocked(saved.name.c_str());
    if (flag == nullptr) continue;
    FlagLock flag_lock(flag);
    flag->validator = saved.validator;
    flag->modified = saved.modified;
    flag->on_command_line = saved.on_command_line;
    if (flag->modification_count != saved.modification_count ||
        ChangedDirectly(flag, flag->default_storage, saved.default_copy)) {
      ++flag->modification_count;
      Copy(flag->op, saved.default_copy, flag->default_storage);
    }
    if (flag->modification_count != saved.modification_count ||
        ChangedDirectly(flag, flag->current_storage, saved.current_copy)) {
      ++flag->modification_count;
      Copy(flag->op, saved.current_copy, flag->current_storage);
      UpdateCopy(flag);
      Validate(flag, flag->current_storage);
    }
  }
}

}  // namespace internal

bool IsValidFlagValue(const char* name, const char* value) {
  using namespace base::internal;
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  FlagRegistryLock lock(registry);
  CommandLineFlag* flag = registry->FindFlagLocked(name);
  if (flag == nullptr) return false;
  void* tentative = New(flag->op);
  std::string error;
  const bool valid =
      Parse(flag->op, value, tentative, &error) && Validate(flag, tentative);
  Delete(flag->op, tentative);
  return valid;
}

bool SpecifiedOnCommandLine(const char* name) {
  using namespace base::internal;
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  FlagRegistryLock lock(registry);
  CommandLineFlag* flag = registry->FindFlagLocked(name);
  if (flag == nullptr || IsRetired(flag)) return false;
  FlagLock flag_lock(flag);
  return flag->on_command_line;
}

}  // namespace base

using base::internal::CommandLineFlag;
using base::internal::FlagLock;
using base::internal::FlagRegistry;
using base::internal::FlagRegistryLock;

bool GetCommandLineOption(const char* name, std::string* value) {
  if (name == nullptr) return false;
  CHECK(value != nullptr);
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  FlagRegistryLock lock(registry);
  CommandLineFlag* flag = registry->FindFlagLocked(name);
  if (flag == nullptr || base::internal::IsRetired(flag)) return false;
  FlagLock flag_lock(flag);
  *value = base::internal::Unparse(flag->op, flag->current_storage);
  return true;
}

std::string SetCommandLineOptionWithMode(const char* name, const char* value,
                                         FlagSettingMode mode) {
  std::string result;
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  {
    FlagRegistryLock lock(registry);
    CommandLineFlag* flag = registry->FindFlagLocked(name);
    if (flag == nullptr || base::internal::IsRetired(flag)) return result;
    base::internal::CommandLineFlagParser parser(registry,
                                                 base::internal::kProgrammatic);
    std::string error;
    result = parser.ProcessSingleOptionLocked(flag, value, mode, &error);
    if (result.empty()) {
      base::internal::ReportError(base::internal::kDoNotDie, error);
      return result;
    }
  }
  if (!FLAGS_silent_init && base::internal::LoggingIsProbablySetUp()) {
    VLOG(1) << (mode == kSetDefault ? "default value of " : "") << "FLAGS_"
            << result;
  }
  return result;
}

std::string SetCommandLineOption(const char* name, const char* value) {
  return SetCommandLineOptionWithMode(name, value, kSetValue);
}

bool GetCommandLineFlagInfo(const char* name, CommandLineFlagInfo* OUTPUT) {
  if (name == nullptr) return false;
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  FlagRegistryLock lock(registry);
  CommandLineFlag* flag = registry->FindFlagLocked(name);
  if (flag == nullptr || base::internal::IsRetired(flag)) return false;
  CHECK(OUTPUT != nullptr);
  base::internal::FillCommandLineFlagInfo(flag, OUTPUT);
  return true;
}

CommandLineFlagInfo GetCommandLineFlagInfoOrDie(const char* name) {
  CommandLineFlagInfo info;
  if (GetCommandLineFlagInfo(name, &info)) return info;
  if (!base::internal::ExitIsCaught()) {
    LOG(FATAL) << ": flag " << name << " does not exist";
  }
  fprintf(stderr, "FATAL ERROR: flag name '%s' doesn't exist\n", name);
  CommandLineFlagsExitInternal(1);
  return info;
}

void GetAllFlags(std::vector<CommandLineFlagInfo>* output) {
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  {
    FlagRegistryLock lock(registry);
    for (auto& entry : registry->flags()) {
      CommandLineFlag* flag = entry.second;
      if (base::internal::IsRetired(flag)) continue;
      output->push_back(CommandLineFlagInfo());
      base::internal::FillCommandLineFlagInfo(flag, &output->back());
    }
  }
  std::sort(output->begin(), output->end(),
            base::internal::FilenameFlagnameCmp);
}

bool RegisterFlagValidator(const bool* flag_ptr,
                           bool (*validate_fn)(const char*, bool)) {
  return base::internal::AddFlagValidator(
      flag_ptr, reinterpret_cast<base::internal::ValidateFnProto>(validate_fn));
}
bool RegisterFlagValidator(const int32* flag_ptr,
                           bool (*validate_fn)(const char*, int32)) {
  return base::internal::AddFlagValidator(
      flag_ptr, reinterpret_cast<base::internal::ValidateFnProto>(validate_fn));
}
bool RegisterFlagValidator(const int64* flag_ptr,
                           bool (*validate_fn)(const char*, int64)) {
  return base::internal::AddFlagValidator(
      flag_ptr, reinterpret_cast<base::internal::ValidateFnProto>(validate_fn));
}
bool RegisterFlagValidator(const uint64* flag_ptr,
                           bool (*validate_fn)(const char*, uint64)) {
  return base::internal::AddFlagValidator(
      flag_ptr, reinterpret_cast<base::internal::ValidateFnProto>(validate_fn));
}
bool RegisterFlagValidator(const double* flag_ptr,
                           bool (*validate_fn)(const char*, double)) {
  return base::internal::AddFlagValidator(
      flag_ptr, reinterpret_cast<base::internal::ValidateFnProto>(validate_fn));
}
bool RegisterFlagValidator(const std::string* flag_ptr,
                           bool (*validate_fn)(const char*,
                                               const std::string&)) {
  return base::internal::AddFlagValidator(
      flag_ptr, reinterpret_cast<base::internal::ValidateFnProto>(validate_fn));
}

FlagSaver::FlagSaver()
    : impl_(new base::internal::FlagSaverImpl(FlagRegistry::GlobalRegistry())) {
  impl_->SaveFromRegistry();
}

FlagSaver::~FlagSaver() {
  impl_->RestoreToRegistry();
  delete impl_;
}
