// The flag-setting machinery shared by the command-line parse and the
// programmatic setters: internal to the flag library.
//
// A CommandLineFlagParser lives for one parse or one programmatic setting.
// It collects error texts per flag (reported together by ReportErrors) and
// the unknown names it met. Every *Locked operation requires the registry
// lock; settings take each flag's own lock inside it.
#ifndef BASE_COMMANDLINEFLAGS_PARSER_H_
#define BASE_COMMANDLINEFLAGS_PARSER_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/commandlineflag.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_registry.h"

namespace base {
namespace internal {

// Where a setting comes from; only kCommandLine marks on_command_line.
enum ValueSource { kCommandLine = 0, kProgrammatic = 1 };

class CommandLineFlagParser {
 public:
  CommandLineFlagParser(FlagRegistry* registry, ValueSource source)
      : registry_(registry), source_(source) {}

  // Sets the flags of argv[1..] and reorders argv: flag arguments first,
  // then the others (or, with remove_flags, drops the flag arguments).
  // Returns the index of the first non-flag argument. Takes the registry
  // lock.
  uint32 ParseNewCommandLineFlags(int* argc, char*** argv, bool remove_flags);

  // Sets flag from value (when not null), then processes flag files or
  // environment lists when flag is flagfile, fromenv or tryfromenv. Returns
  // the success messages, or "" on failure with the error collected (and
  // copied to *error when given).
  std::string ProcessSingleOptionLocked(CommandLineFlag* flag,
                                        const char* value, FlagSettingMode mode,
                                        std::string* error);

  // Reads each file of the comma-separated list and applies it.
  std::string ProcessFlagfileLocked(const std::string& flagval,
                                    FlagSettingMode mode);

  // Sets each flag of the list from its FLAGS_<name> environment variable.
  std::string ProcessFromenvLocked(const std::string& flagval,
                                   FlagSettingMode mode, bool missing_is_error);

  // Applies text in the flag file format; source_name names it in messages.
  std::string ProcessOptionsFromStringLocked(const std::string& text,
                                             FlagSettingMode mode,
                                             const char* source_name);

  // Runs every plain flag's validator on its current value. Takes the
  // registry lock.
  void ValidateAllFlags();

  // Writes the collected errors (less those excused by undefok or by
  // AllowCommandLineReparsing) to stderr; true when there were any.
  bool ReportErrors();

 private:
  FlagRegistry* const registry_;
  const ValueSource source_;
  std::map<std::string, std::string> error_flags_;  // "" means no error
  std::set<std::string> undefined_names_;
  std::vector<std::string> open_flagfiles_;  // the flag files being read
};

// A copy of every flag's state (values, marks, validator), restored on
// request: the body of FlagSaver, and the undo of ReadFlagsFromString.
class FlagSaverImpl {
 public:
  explicit FlagSaverImpl(FlagRegistry* registry) : registry_(registry) {}
  ~FlagSaverImpl();

  // Saves every flag that is not retired. Takes the registry lock.
  void SaveFromRegistry();
  // Puts the saved state back (flags no longer registered are skipped).
  // Takes the registry lock.
  void RestoreToRegistry();

 private:
  struct SavedFlag {
    std::string name;
    FlagOpFn op;
    int64 modification_count;
    bool modified;
    bool on_command_line;
    ValidateFnProto validator;
    void* current_copy;
    void* default_copy;
  };

  FlagRegistry* const registry_;
  std::vector<SavedFlag> backup_registry_;

  DISALLOW_COPY_AND_ASSIGN(FlagSaverImpl);
};

// Sets flag from value in the given mode; appends the success or error text
// to *msg when msg is not null.
bool SetFlag(CommandLineFlag* flag, const char* value, FlagSettingMode mode,
             ValueSource source, std::string* msg);

// Whether flag's validator (if any) accepts value.
bool Validate(const CommandLineFlag* flag, const void* value);

// The whole contents of a flag file. An unreadable file is reported and
// exits with status 1 (through CommandLineFlagsExitInternal; "" when caught).
std::string ReadFileIntoString(const char* filename);

// Splits a comma-separated flag list. Empty entries and entries beginning
// with '-' are reported and exit with status 1.
void ParseFlagList(const char* value, std::vector<std::string>* flags);

// Set by every argument-vector parse; setters log their messages only then.
bool LoggingIsProbablySetUp();

}  // namespace internal
}  // namespace base

#endif  // BASE_COMMANDLINEFLAGS_PARSER_H_
