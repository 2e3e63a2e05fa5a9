// The flag record, and typed flag objects with their lock-free read.
//
// Every command-line flag is one CommandLineFlag record in the process-wide
// registry (base/commandlineflags_registry.h). Most flags are plain globals
// defined with DEFINE_bool and friends (base/commandlineflags.h); a few are
// typed base::Flag objects, whose values the registry owns and creates on
// first use:
//
//   DEFINE_FLAG(bool, verbose_widgets, false, "Log every widget");
//   ...
//   if (base::GetFlag(FLAGS_verbose_widgets)) ...
//
// base::GetFlag on a bool or integer flag object costs one acquire load once
// the flag has been touched: the value is mirrored in an atomic word that
// every change refreshes. String flags are read under the flag's own lock.
#ifndef BASE_COMMANDLINEFLAG_H_
#define BASE_COMMANDLINEFLAG_H_

#include <atomic>
#include <string>
#include <type_traits>

#include "base/commandlineflags_ops.h"
#include "base/integral_types.h"
#include "base/macros.h"

class Mutex;

namespace base {
namespace internal {

// The value of cached_value that means "nothing cached".
constexpr uint64 kFlagValueNotCached = 0xABABABABABABABABull;

// An untyped validator: bool (*)(const char* name, T value), or
// bool (*)(const char* name, const std::string& value) for strings.
typedef void (*ValidateFnProto)();

// One flag. Plain flags get a heap record from FlagRegisterer; a typed
// base::Flag object is its own record. The registry lock guards validator
// and the registry's maps; the flag's own lock (value_lock) guards the
// values, modified, on_command_line and modification_count.
class CommandLineFlag {
 public:
  constexpr CommandLineFlag(const char* name, const char* help,
                            const char* filename, const char* type_name,
                            FlagOpFn op, void (*make_default)(void*))
      : name(name),
        help(help),
        filename(filename),
        type_name(type_name),
        op(op),
        make_default(make_default) {}
  CommandLineFlag(const CommandLineFlag&) = delete;
  CommandLineFlag& operator=(const CommandLineFlag&) = delete;

  // Enters a typed flag object into the registry (with no address for
  // validators). Returns true.
  bool Register();

  // Copies the current value into dst (a value of the flag's type), under
  // the flag's lock.
  void Read(void* dst);

  // Sets the current value from src under the flag's lock: marks the flag
  // modified, counts the change and refreshes the cached word.
  void Write(const void* src);

  const char* name;
  const char* help;  // "" when none was given; null for retired flags
  const char* filename;
  const char* type_name;  // "" for typed flag objects
  FlagOpFn op;
  void (*make_default)(void* storage);  // non-null only for flag objects
  bool retired = false;
  bool modified = false;
  bool on_command_line = false;
  ValidateFnProto validator = nullptr;  // guarded by the registry lock
  void* default_storage = nullptr;
  void* current_storage = nullptr;
  int64 modification_count = 0;
  // The current value of a bool or integer flag as one word (release
  // stores, acquire loads); kFlagValueNotCached until first filled.
  std::atomic<uint64> cached_value{kFlagValueNotCached};
  // The flag's own lock, created on first use.
  std::atomic<Mutex*> value_lock{nullptr};
};

}  // namespace internal

// A typed flag object: exactly one flag record, built at compile time. Its
// values are created by the registry on first locked use, the default by
// make_default.
template <typename T>
class Flag : public internal::CommandLineFlag {
 public:
  constexpr Flag(const char* name, const char* help, const char* filename,
                 void (*make_default)(void*))
      : CommandLineFlag(name, help, filename, "", &internal::FlagOps<T>,
                        make_default) {}
};

namespace internal {

// The locked read behind the cached word, as the word it would hold; out
// of line, so that the cached read stays a load, a comparison and a branch.
template <typename T>
ATTRIBUTE_NOINLINE ATTRIBUTE_COLD uint64 ReadFlagWordSlow(const Flag<T>& flag) {
  T value;
  const_cast<Flag<T>&>(flag).Read(&value);
  if constexpr (std::is_same_v<T, bool>) {
    return value ? 1 : 0;
  } else {
    return static_cast<uint64>(static_cast<int64>(value));
  }
}

// Reads a bool or integer flag object: the cached word when filled, else
// the locked read (which fills it).
template <typename T>
inline T GetCachedFlag(const Flag<T>& flag) {
  uint64 word = flag.cached_value.load(std::memory_order_acquire);
  if (PREDICT_FALSE(word == kFlagValueNotCached)) word = ReadFlagWordSlow(flag);
  if constexpr (std::is_same_v<T, bool>) {
    // A bool's word is 0 or 1: it needs no conversion.
    if (word > 1) __builtin_unreachable();
    return word != 0;
  } else {
    return static_cast<T>(word);
  }
}

}  // namespace internal

inline bool GetFlag(const Flag<bool>& flag) {
  return internal::GetCachedFlag(flag);
}
inline int32 GetFlag(const Flag<int32>& flag) {
  return internal::GetCachedFlag(flag);
}
inline int64 GetFlag(const Flag<int64>& flag) {
  return internal::GetCachedFlag(flag);
}
inline uint64 GetFlag(const Flag<uint64>& flag) {
  return internal::GetCachedFlag(flag);
}

// Other flag objects are always read under the flag's lock.
template <typename T>
T GetFlag(const Flag<T>& flag) {
  T value{};
  const_cast<Flag<T>&>(flag).Read(&value);
  return value;
}

// The same call on plain flag variables returns the value, so that code
// reads both kinds of flags alike.
inline bool GetFlag(bool value) { return value; }
inline int64 GetFlag(int64 value) { return value; }
inline double GetFlag(double value) { return value; }
inline std::string GetFlag(const std::string& value) { return value; }

namespace internal {

// Copies the current value of the named flag into *out when the flag exists,
// is not retired and has the value type of op. Null name gives false.
bool GetByName(const char* name, FlagOpFn op, void* out);

// Registers name as a retired flag of the given table: accepted on the
// command line and never used. Returns true.
bool Retire(FlagOpFn op, const char* name, const char* type_name);

}  // namespace internal

// Typed front ends of internal::GetByName.
bool GetByName(const char* name, bool* out);
bool GetByName(const char* name, int32* out);
bool GetByName(const char* name, std::string* out);

// Retired flags, by registered type name ("bool", "int32", ...), and with an
// empty type name through the template (bool, int32, double, string).
bool RetiredFlag_bool(const char* name);
bool RetiredFlag_int32(const char* name);
bool RetiredFlag_int64(const char* name);
bool RetiredFlag_uint64(const char* name);
bool RetiredFlag_double(const char* name);
bool RetiredFlag_string(const char* name);
template <typename T>
bool RetiredFlag(const char* name) {
  return internal::Retire(&internal::FlagOps<T>, name, "");
}

// True when name is a retired flag; then *type_is_bool tells whether its
// value type is bool.
bool IsRetiredFlag(const char* name, bool* type_is_bool);

}  // namespace base

#endif  // BASE_COMMANDLINEFLAG_H_
