#include "base/commandlineflags_text.h"

#include <stdio.h>

#include <string>
#include <vector>

#include "base/commandlineflags_exit.h"
#include "base/commandlineflags_parser.h"
#include "base/commandlineflags_registry.h"
#include "base/commandlineflags_reporting.h"

std::string CommandlineFlagsIntoString() {
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  return TheseCommandlineFlagsIntoString(flags);
}

std::string TheseCommandlineFlagsIntoString(
    const std::vector<CommandLineFlagInfo>& flags) {
  std::string text;
  for (const CommandLineFlagInfo& flag : flags) {
    text += "--" + flag.name + "=" + flag.current_value + "\n";
  }
  return text;
}

bool AppendFlagsIntoFile(const std::string& filename, const char* prog_name) {
  FILE* file = fopen(filename.c_str(), "ae");
  if (file == nullptr) return false;
  if (prog_name != nullptr) fprintf(file, "%s\n", prog_name);
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  // Writing flagfile would make reading the file back read it again.
  for (auto it = flags.begin(); it != flags.end(); ++it) {
    if (it->name == "flagfile") {
      flags.erase(it);
      break;
    }
  }
  const std::string text = TheseCommandlineFlagsIntoString(flags);
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  return true;
}

bool ReadFlagsFromString(const std::string& flagfilecontents,
                         const char* /*prog_name*/, bool errors_are_fatal) {
  using namespace base::internal;
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  FlagSaverImpl saved_states(registry);
  saved_states.SaveFromRegistry();

  CommandLineFlagParser parser(registry, kProgrammatic);
  registry->Lock();
  parser.ProcessOptionsFromStringLocked(flagfilecontents, kSetValue,
                                        "user-provided string");
  registry->Unlock();
  HandleCommandLineHelpFlags();
  if (parser.ReportErrors()) {
    if (errors_are_fatal) CommandLineFlagsExitInternal(1);
    saved_states.RestoreToRegistry();
    return false;
  }
  return true;
}

bool ReadFromFlagsFile(const std::string& filename, const char* prog_name,
                       bool errors_are_fatal) {
  return ReadFlagsFromString(
      base::internal::ReadFileIntoString(filename.c_str()), prog_name,
      errors_are_fatal);
}
