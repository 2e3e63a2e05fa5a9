// Reading, setting and describing flags by name at run time, validators,
// and saving all flag values.
//
//   std::string msg = SetCommandLineOption("port", "9090");  // "" on failure
//   FlagSaver saver;   // every flag is restored when saver goes away
//
// Everything here takes the registry lock, then a flag's own lock, and may
// run on any thread concurrently with other flag access.
#ifndef BASE_COMMANDLINEFLAGS_ACCESS_H_
#define BASE_COMMANDLINEFLAGS_ACCESS_H_

#include <string>
#include <vector>

#include "base/integral_types.h"
#include "base/macros.h"

// How a programmatic setting applies.
enum FlagSettingMode {
  // Set the current value and mark the flag modified.
  kSetValue = 0,
  // As kSetValue, but only when the flag is not modified yet.
  kSetIfDefault = 1,
  // Set the default; an unmodified flag takes it as its current value too
  // and stays unmodified.
  kSetDefault = 2,
};

// The text description of one flag.
struct CommandLineFlagInfo {
  std::string name;
  std::string type;  // "bool", ..., "string"; "" for typed flag objects
  std::string description;
  std::string current_value;
  std::string default_value;
  std::string filename;  // the defining file, cleaned of build prefixes
  bool has_validator_fn = false;
  bool is_default = false;         // not modified
  const void* flag_ptr = nullptr;  // FLAGS_ variable; null for flag objects
};

// The current value of a flag as text; false when it does not exist or is
// retired.
bool GetCommandLineOption(const char* name, std::string* value);

// Sets a flag from text. Returns the success message ("<name> set to
// <value>\n", followed by the messages of flag files or environment lists
// that the setting triggered), or "" when the flag does not exist, is
// retired, or the value is rejected (the error then goes to stderr).
std::string SetCommandLineOptionWithMode(const char* name, const char* value,
                                         FlagSettingMode mode);
std::string SetCommandLineOption(const char* name, const char* value);

// Describes one flag; false when it does not exist or is retired.
bool GetCommandLineFlagInfo(const char* name, CommandLineFlagInfo* OUTPUT);
// The same, fatal when the flag does not exist.
CommandLineFlagInfo GetCommandLineFlagInfoOrDie(const char* name);

// Appends the description of every flag that is not retired, then sorts the
// whole vector by defining file, then name.
void GetAllFlags(std::vector<CommandLineFlagInfo>* output);

namespace base {

// Whether value parses for the flag and passes its validator. The flag is
// not changed.
bool IsValidFlagValue(const char* name, const char* value);

// Whether the command-line parse set the flag.
bool SpecifiedOnCommandLine(const char* name);

}  // namespace base

// Attaches a validator to the plain flag whose FLAGS_ variable is at
// flag_ptr; the flag library calls it with every new value and refuses
// values it rejects. A null validator removes the present one. Returns false
// (with a WARNING) when no flag lives there or a different validator is
// already attached. The present value is checked at the next parse.
bool RegisterFlagValidator(const bool* flag_ptr,
                           bool (*validate_fn)(const char*, bool));
bool RegisterFlagValidator(const int32* flag_ptr,
                           bool (*validate_fn)(const char*, int32));
bool RegisterFlagValidator(const int64* flag_ptr,
                           bool (*validate_fn)(const char*, int64));
bool RegisterFlagValidator(const uint64* flag_ptr,
                           bool (*validate_fn)(const char*, uint64));
bool RegisterFlagValidator(const double* flag_ptr,
                           bool (*validate_fn)(const char*, double));
bool RegisterFlagValidator(const std::string* flag_ptr,
                           bool (*validate_fn)(const char*,
                                               const std::string&));

namespace base {
namespace internal {
class FlagSaverImpl;
}  // namespace internal
}  // namespace base

// Saves every flag (values, modified marks, validators) when constructed and
// restores them when destroyed, including flags whose FLAGS_ variable was
// assigned directly. Savers of overlapping lifetime restore in the order
// their destructors run.
class FlagSaver {
 public:
  FlagSaver();
  ~FlagSaver();

 private:
  base::internal::FlagSaverImpl* impl_;
  DISALLOW_COPY_AND_ASSIGN(FlagSaver);
};

#endif  // BASE_COMMANDLINEFLAGS_ACCESS_H_
