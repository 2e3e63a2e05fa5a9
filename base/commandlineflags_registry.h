// The process-wide flag registry: internal to the flag library.
//
// One FlagRegistry holds every flag record, by name and (for plain flags) by
// the address of the current value. Lock order: the registry lock, then a
// flag's own lock (FlagLock); never the reverse. The registry exists from
// the first registration until ShutDownCommandLineFlags.
#ifndef BASE_COMMANDLINEFLAGS_REGISTRY_H_
#define BASE_COMMANDLINEFLAGS_REGISTRY_H_

#include <string.h>

#include <map>
#include <string>

#include "base/commandlineflag.h"
#include "base/macros.h"
#include "base/mutex.h"

namespace base {
namespace internal {

// Byte-wise strcmp order of C strings.
struct StringCmp {
  bool operator()(const char* a, const char* b) const {
    return strcmp(a, b) < 0;
  }
};

class FlagRegistry {
 public:
  // The registry, created on first use.
  static FlagRegistry* GlobalRegistry();
  // Destroys the registry and every record it owns.
  static void DeleteGlobalRegistry();

  void Lock() { mutex_.Lock(); }
  void Unlock() { mutex_.Unlock(); }

  // Enters flag under its name, and under current_storage when that is not
  // null. A duplicate definition is reported and ends the process.
  void RegisterFlag(CommandLineFlag* flag, void* current_storage);

  // The flag of that name or null. A retired flag is returned after the
  // message "ERROR: accessing retired flag '<name>'".
  CommandLineFlag* FindFlagLocked(const char* name);
  // The flag whose current value lives at address, or null.
  CommandLineFlag* FindFlagViaPtrLocked(const void* address);

  // Splits one command-line argument (without its dashes) into a flag and
  // a value: "name=value", "name" (booleans get "1") or "noname" (booleans
  // get "0"). Returns null with *error set when no flag fits.
  CommandLineFlag* SplitArgumentLocked(const char* arg, std::string* key,
                                       const char** value, std::string* error);

  // Checks that the default of every typed flag object survives its text
  // form; a failure is fatal. Returns true.
  bool CheckDefaultValues();

  typedef std::map<const char*, CommandLineFlag*, StringCmp> FlagMap;
  FlagMap& flags() { return flags_; }  // guarded by the registry lock

 private:
  FlagRegistry() = default;
  ~FlagRegistry();
  static void InitGlobalRegistry();

  Mutex mutex_;
  FlagMap flags_;                                         // guarded by mutex_
  std::map<const void*, CommandLineFlag*> flags_by_ptr_;  // guarded by mutex_

  DISALLOW_COPY_AND_ASSIGN(FlagRegistry);
};

// Holds the registry lock for a scope.
class FlagRegistryLock {
 public:
  explicit FlagRegistryLock(FlagRegistry* registry) : registry_(registry) {
    registry_->Lock();
  }
  ~FlagRegistryLock() { registry_->Unlock(); }

 private:
  FlagRegistry* const registry_;
  DISALLOW_COPY_AND_ASSIGN(FlagRegistryLock);
};

// Holds a flag's own lock for a scope, creating the lock on first use, and
// creating a typed flag object's values (and cached word) when it has none.
class FlagLock {
 public:
  explicit FlagLock(CommandLineFlag* flag);
  ~FlagLock();

 private:
  Mutex* mutex_;
  DISALLOW_COPY_AND_ASSIGN(FlagLock);
};

// A flag object's values belong to the registry; the record has no address.
inline bool IsEncapsulated(const CommandLineFlag* flag) {
  return flag->make_default != nullptr;
}
inline bool IsRetired(const CommandLineFlag* flag) { return flag->retired; }

// Refreshes the cached word of a bool or integer flag from the current
// value. Flag lock held.
void UpdateCopy(CommandLineFlag* flag);

// Marks a plain flag modified when its variable was assigned directly and now
// differs from the default. Takes the flag lock.
void UpdateModifiedBit(CommandLineFlag* flag);

// Whether two values of the flag's type differ (false for flag objects and
// for types without a comparison).
bool ChangedDirectly(const CommandLineFlag* flag, const void* a, const void* b);

// Whether flag's value type is that of op.
inline bool IsFlagOfType(const CommandLineFlag* flag, FlagOpFn op) {
  return flag->op == op;
}

enum DieWhenReporting { kDie, kDoNotDie };

// Writes message to stderr; with kDie also hands its first 255 characters to
// the task status file and exits with status 1 (CommandLineFlagsExitInternal).
void ReportError(DieWhenReporting should_die, const std::string& message);
// The same for a printf format, cut to 254 characters.
void ReportErrorF(DieWhenReporting should_die, const char* format, ...)
    ATTRIBUTE_PRINTF(2, 3);

}  // namespace internal
}  // namespace base

#endif  // BASE_COMMANDLINEFLAGS_REGISTRY_H_
