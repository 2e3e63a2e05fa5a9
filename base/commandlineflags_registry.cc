#include "base/commandlineflags_registry.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/commandlineflag.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_exit.h"
#include "base/commandlineflags_ops.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/status_message.h"
#include "base/stringprintf.h"

namespace base {
namespace internal {
namespace {

FlagRegistry* global_registry = nullptr;  // set once under registry_init_once
TavrelOnceType registry_init_once = TAVREL_ONCE_INIT;

// Taken only inside FlagLock, to create a flag's own lock once.
Mutex flag_lock_init_mutex(base::LINKER_INITIALIZED);

// Frees what the registry owns of one record.
void DestroyFlag(CommandLineFlag* flag) {
  if (IsRetired(flag) || IsEncapsulated(flag)) {
    if (flag->current_storage != nullptr) {
      Delete(flag->op, flag->current_storage);
    }
    if (flag->default_storage != nullptr) {
      Delete(flag->op, flag->default_storage);
    }
    flag->current_storage = nullptr;
    flag->default_storage = nullptr;
    flag->cached_value.store(kFlagValueNotCached, std::memory_order_release);
  }
  delete flag->value_lock.exchange(nullptr, std::memory_order_acq_rel);
  if (!IsEncapsulated(flag)) delete flag;
}

}  // namespace

void FlagRegistry::InitGlobalRegistry() { global_registry = new FlagRegistry; }

FlagRegistry* FlagRegistry::GlobalRegistry() {
  TavrelOnceInit(&registry_init_once, &InitGlobalRegistry);
  return global_registry;
}

void FlagRegistry::DeleteGlobalRegistry() {
  delete global_registry;
  global_registry = nullptr;
}

FlagRegistry::~FlagRegistry() {
  for (auto& entry : flags_) DestroyFlag(entry.second);
}

void FlagRegistry::RegisterFlag(CommandLineFlag* flag, void* current_storage) {
  FlagRegistryLock lock(this);
  auto inserted = flags_.insert(FlagMap::value_type(flag->name, flag));
  if (!inserted.second) {
    // The messages go out whole: the longest exceeds ReportErrorF's buffer.
    CommandLineFlag* old = inserted.first->second;
    if (IsRetired(old) != IsRetired(flag)) {
      const CommandLineFlag* normal = IsRetired(old) ? flag : old;
      ReportError(
          kDie,
          StringPrintf("ERROR: retired flag '%s' was defined normally in file "
                       "'%s'.\n",
                       flag->name, normal->filename));
    } else if (old->op != flag->op) {
      ReportError(
          kDie,
          StringPrintf(
              "ERROR: flag '%s' was defined more than once but with "
              "differing types. Defined in files '%s' and '%s' with types "
              "'%s' and '%s', respectively.\n",
              flag->name, old->filename, flag->filename, old->type_name,
              flag->type_name));
    } else if (IsRetired(old) && IsRetired(flag)) {
      // Retiring a name twice is harmless.
      DestroyFlag(flag);
      return;
    } else if (strcmp(old->filename, flag->filename) != 0) {
      ReportError(
          kDie,
          StringPrintf(
              "ERROR: flag '%s' was defined more than once (in files '%s' "
              "and '%s').\n",
              flag->name, old->filename, flag->filename));
    } else {
      ReportError(
          kDie, StringPrintf(
                    "ERROR: something wrong with flag '%s' in file '%s'.  One "
                    "possibility: file '%s' is being linked both statically "
                    "and dynamically into this executable. e.g. some files "
                    "listed as srcs to a test and also listed as srcs of some "
                    "shared lib deps of the same test.\n",
                    flag->name, flag->filename, flag->filename));
    }
  }
  if (current_storage != nullptr) flags_by_ptr_[current_storage] = flag;
}

CommandLineFlag* FlagRegistry::FindFlagLocked(const char* name) {
  auto it = flags_.find(name);
  if (it == flags_.end()) return nullptr;
  if (IsRetired(it->second)) {
    fprintf(stderr, "ERROR: accessing retired flag '%s'\n", name);
  }
  return it->second;
}

CommandLineFlag* FlagRegistry::FindFlagViaPtrLocked(const void* address) {
  auto it = flags_by_ptr_.find(address);
  return it == flags_by_ptr_.end() ? nullptr : it->second;
}

CommandLineFlag* FlagRegistry::SplitArgumentLocked(const char* arg,
                                                   std::string* key,
                                                   const char** value,
                                                   std::string* error) {
  const char* equals = strchr(arg, '=');
  if (equals == nullptr) {
    key->assign(arg);
    *value = nullptr;
  } else {
    key->assign(arg, equals - arg);
    *value = equals + 1;
  }
  const char* flag_name = key->c_str();
  CommandLineFlag* flag = FindFlagLocked(flag_name);
  if (flag == nullptr) {
    if (strncmp(flag_name, "no", 2) != 0) {
      *error = "ERROR: unknown command line flag '" + *key + "'\n";
      return nullptr;
    }
    flag = FindFlagLocked(flag_name + 2);
    if (flag == nullptr) {
      *error = "ERROR: unknown command line flag '" + *key + "'\n";
      return nullptr;
    }
    if (!IsFlagOfType(flag, &FlagOps<bool>)) {
      *error = "ERROR: boolean value (" + *key + ") specified for " +
               flag->type_name + " command line flag\n";
      return nullptr;
    }
    // "--nox" is "--x=0"; any text after '=' is ignored.
    key->erase(0, 2);
    *value = "0";
  }
  if (*value == nullptr && IsFlagOfType(flag, &FlagOps<bool>)) *value = "1";
  return flag;
}

bool FlagRegistry::CheckDefaultValues() {
  FlagRegistryLock lock(this);
  for (auto& entry : flags_) {
    CommandLineFlag* flag = entry.second;
    if (!IsEncapsulated(flag) || IsRetired(flag)) continue;
    FlagLock flag_lock(flag);
    const std::string v = Unparse(flag->op, flag->default_storage);
    void* dst = New(flag->op);
    std::string error;
    CHECK(Parse(flag->op, v, dst, &error))
        << "Flag " << flag->name << " (from " << flag->filename
        << "): string form of default value '" << v
        << "' could not be parsed; error=" << error;
    Delete(flag->op, dst);
  }
  return true;
}

FlagLock::FlagLock(CommandLineFlag* flag) {
  mutex_ = flag->value_lock.load(std::memory_order_acquire);
  if (mutex_ == nullptr) {
    MutexLock init_lock(&flag_lock_init_mutex);
    mutex_ = flag->value_lock.load(std::memory_order_acquire);
    if (mutex_ == nullptr) {
      mutex_ = new Mutex;
      flag->value_lock.store(mutex_, std::memory_order_release);
    }
  }
  mutex_->Lock();
  if (flag->default_storage == nullptr) {
    // A typed flag object's first use: make its values.
    flag->default_storage = New(flag->op);
    flag->make_default(flag->default_storage);
    flag->current_storage = Clone(flag->op, flag->default_storage);
    UpdateCopy(flag);
  }
}

FlagLock::~FlagLock() { mutex_->Unlock(); }

void UpdateCopy(CommandLineFlag* flag) {
  uint64 word;
  if (IsFlagOfType(flag, &FlagOps<bool>)) {
    word = *static_cast<const bool*>(flag->current_storage) ? 1 : 0;
  } else if (IsFlagOfType(flag, &FlagOps<int32>)) {
    word = static_cast<uint64>(
        static_cast<int64>(*static_cast<const int32*>(flag->current_storage)));
  } else if (IsFlagOfType(flag, &FlagOps<int64>)) {
    word =
        static_cast<uint64>(*static_cast<const int64*>(flag->current_storage));
  } else if (IsFlagOfType(flag, &FlagOps<uint64>)) {
    word = *static_cast<const uint64*>(flag->current_storage);
  } else {
    return;
  }
  flag->cached_value.store(word, std::memory_order_release);
}

bool ChangedDirectly(const CommandLineFlag* flag, const void* a,
                     const void* b) {
  if (IsEncapsulated(flag)) return false;
  if (IsFlagOfType(flag, &FlagOps<bool>)) {
    return *static_cast<const bool*>(a) != *static_cast<const bool*>(b);
  }
  if (IsFlagOfType(flag, &FlagOps<int32>)) {
    return *static_cast<const int32*>(a) != *static_cast<const int32*>(b);
  }
  if (IsFlagOfType(flag, &FlagOps<int64>)) {
    return *static_cast<const int64*>(a) != *static_cast<const int64*>(b);
  }
  if (IsFlagOfType(flag, &FlagOps<uint64>)) {
    return *static_cast<const uint64*>(a) != *static_cast<const uint64*>(b);
  }
  if (IsFlagOfType(flag, &FlagOps<double>)) {
    return *static_cast<const double*>(a) != *static_cast<const double*>(b);
  }
  if (IsFlagOfType(flag, &FlagOps<std::string>)) {
    return *static_cast<const std::string*>(a) !=
           *static_cast<const std::string*>(b);
  }
  return false;
}

void UpdateModifiedBit(CommandLineFlag* flag) {
  if (IsEncapsulated(flag)) return;
  FlagLock lock(flag);
  if (!flag->modified &&
      ChangedDirectly(flag, flag->current_storage, flag->default_storage)) {
    flag->modified = true;
  }
}

// With kDie, both reporters also leave the message (its first 255
// characters) in the task status file.
void ReportError(DieWhenReporting should_die, const std::string& message) {
  fputs(message.c_str(), stderr);
  if (should_die == kDie) PELQStatusMessage(message.substr(0, 255).c_str());
  fflush(stderr);
  if (should_die == kDie) CommandLineFlagsExitInternal(1);
}

void ReportErrorF(DieWhenReporting should_die, const char* format, ...) {
  char message[255];
  va_list ap;
  va_start(ap, format);
  vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  fputs(message, stderr);
  if (should_die == kDie) PELQStatusMessage(message);
  fflush(stderr);
  if (should_die == kDie) CommandLineFlagsExitInternal(1);
}

bool GetByName(const char* name, FlagOpFn op, void* out) {
  if (name == nullptr) return false;
  FlagRegistry* registry = FlagRegistry::GlobalRegistry();
  FlagRegistryLock lock(registry);
  CommandLineFlag* flag = registry->FindFlagLocked(name);
  if (flag == nullptr || IsRetired(flag) || flag->op != op) return false;
  flag->Read(out);
  return true;
}

bool Retire(FlagOpFn op, const char* name, const char* type_name) {
  CommandLineFlag* flag =
      new CommandLineFlag(name, nullptr, "RETIRED", type_name, op, nullptr);
  flag->retired = true;
  flag->default_storage = New(op);
  flag->current_storage = New(op);
  FlagRegistry::GlobalRegistry()->RegisterFlag(flag, nullptr);
  return true;
}

bool CommandLineFlag::Register() {
  FlagRegistry::GlobalRegistry()->RegisterFlag(this, nullptr);
  return true;
}

void CommandLineFlag::Read(void* dst) {
  FlagLock lock(this);
  Copy(op, current_storage, dst);
}

void CommandLineFlag::Write(const void* src) {
  FlagLock lock(this);
  modified = true;
  ++modification_count;
  Copy(op, src, current_storage);
  UpdateCopy(this);
}

}  // namespace internal

bool GetByName(const char* name, bool* out) {
  return internal::GetByName(name, &internal::FlagOps<bool>, out);
}
bool GetByName(const char* name, int32* out) {
  return internal::GetByName(name, &internal::FlagOps<int32>, out);
}
bool GetByName(const char* name, std::string* out) {
  return internal::GetByName(name, &internal::FlagOps<std::string>, out);
}

bool RetiredFlag_bool(const char* name) {
  return internal::Retire(&internal::FlagOps<bool>, name, "bool");
}
bool RetiredFlag_int32(const char* name) {
  return internal::Retire(&internal::FlagOps<int32>, name, "int32");
}
bool RetiredFlag_int64(const char* name) {
  return internal::Retire(&internal::FlagOps<int64>, name, "int64");
}
bool RetiredFlag_uint64(const char* name) {
  return internal::Retire(&internal::FlagOps<uint64>, name, "uint64");
}
bool RetiredFlag_double(const char* name) {
  return internal::Retire(&internal::FlagOps<double>, name, "double");
}
bool RetiredFlag_string(const char* name) {
  return internal::Retire(&internal::FlagOps<std::string>, name, "string");
}

bool IsRetiredFlag(const char* name, bool* type_is_bool) {
  CHECK(name != nullptr);
  internal::FlagRegistry* registry = internal::FlagRegistry::GlobalRegistry();
  internal::FlagRegistryLock lock(registry);
  auto it = registry->flags().find(name);
  if (it == registry->flags().end() || !internal::IsRetired(it->second)) {
    return false;
  }
  CHECK(type_is_bool != nullptr);
  *type_is_bool = internal::IsFlagOfType(it->second, &internal::FlagOps<bool>);
  return true;
}

}  // namespace base

FlagRegisterer::FlagRegisterer(const char* name, const char* type,
                               const char* help, const char* filename,
                               void* current_storage, void* default_storage) {
  using base::internal::FlagOps;
  const char* colon = strrchr(type, ':');
  if (colon != nullptr) type = colon + 1;
  base::internal::FlagOpFn op = nullptr;
  if (strcmp(type, "bool") == 0) {
    op = &FlagOps<bool>;
  } else if (strcmp(type, "int32") == 0) {
    op = &FlagOps<int32>;
  } else if (strcmp(type, "int64") == 0) {
    op = &FlagOps<int64>;
  } else if (strcmp(type, "uint64") == 0) {
    op = &FlagOps<uint64>;
  } else if (strcmp(type, "double") == 0) {
    op = &FlagOps<double>;
  } else if (strcmp(type, "string") == 0) {
    op = &FlagOps<std::string>;
  } else {
    LOG(FATAL) << "Unknown flag type '" << type << "'";
  }
  auto* flag = new base::internal::CommandLineFlag(
      name, help != nullptr ? help : "", filename, type, op, nullptr);
  flag->current_storage = current_storage;
  flag->default_storage = default_storage;
  base::internal::FlagRegistry::GlobalRegistry()->RegisterFlag(flag,
                                                               current_storage);
}

void ShutDownCommandLineFlags() {
  base::internal::FlagRegistry::DeleteGlobalRegistry();
}
