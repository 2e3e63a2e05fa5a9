// Command-line parsing: the argument vector, flag files, environment flags
// and undefok.
#include "base/commandlineflags.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_env.h"
#include "base/commandlineflags_exit.h"
#include "base/commandlineflags_parser.h"
#include "base/commandlineflags_registry.h"
#include "base/commandlineflags_reporting.h"
#include "base/dynamic_annotations.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"

DEFINE_bool(ignore_races_on_flags, BoolFromEnv("IGNORE_RACES_ON_FLAGS", true),
            "annotate data races on flags as benign");
DEFINE_string(flagfile, "", "load flags from file");
DEFINE_string(
    fromenv, "",
    "set flags from the environment [use 'export FLAGS_flag1=value']");
DEFINE_string(tryfromenv, "", "set flags from the environment if present");
DEFINE_string(undefok, "",
              "comma-separated list of flag names that it is okay to specify "
              "on the command line even if the program does not define a flag "
              "with that name.  IMPORTANT: flags in this list that have "
              "arguments MUST use the flag=value format");

namespace base {
namespace internal {
namespace {

std::atomic<bool> allow_command_line_reparsing{false};
std::atomic<bool> logging_is_probably_set_up{false};

// Whether pattern names this program: its invocation name or short name,
// literally or as an fnmatch pattern.
bool ProgramNameMatches(const std::string& pattern) {
  const char* names[] = {ProgramInvocationName(), ProgramInvocationShortName()};
  for (const char* name : names) {
    if (pattern == name) return true;
  }
  for (const char* name : names) {
    if (fnmatch(pattern.c_str(), name, FNM_PATHNAME) == 0) return true;
  }
  return false;
}

// A name under which a flag file is recognised when it is opened again.
std::string FlagfileIdentity(const std::string& filename) {
  char* resolved = realpath(filename.c_str(), nullptr);
  if (resolved == nullptr) return filename;
  std::string identity = resolved;
  free(resolved);
  return identity;
}

// Sets a value from text into dst after parsing and validating it in a
// scratch copy. Flag lock held.
bool TryParseLocked(CommandLineFlag* flag, void* dst, const char* value,
                    std::string* msg) {
  void* tentative = Clone(flag->op, flag->current_storage);
  std::string error_message;
  bool ok = false;
  if (!Parse(flag->op, value, tentative, &error_message)) {
    if (msg != nullptr) {
      StringAppendF(msg,
                    "%sillegal value '%s' specified for %s flag '%s'%s%s\n",
                    "ERROR: ", value, flag->type_name, flag->name,
                    error_message.empty() ? "" : "; ", error_message.c_str());
    }
  } else if (!Validate(flag, tentative)) {
    if (msg != nullptr) {
      StringAppendF(
          msg, "%sfailed validation of new value '%s' for flag '%s'\n",
          "ERROR: ", Unparse(flag->op, tentative).c_str(), flag->name);
    }
  } else {
    ++flag->modification_count;
    Copy(flag->op, tentative, dst);
    if (msg != nullptr) {
      StringAppendF(msg, "%s set to %s\n", flag->name,
                    Unparse(flag->op, dst).c_str());
    }
    ok = true;
  }
  Delete(flag->op, tentative);
  return ok;
}

uint32 ParseCommandLineFlagsInternal(int* argc, char*** argv, bool remove_flags,
                                     bool do_report) {
  SetArgv(*argc, const_cast<const char**>(*argv));
  FlagRegistry* const registry = FlagRegistry::GlobalRegistry();
  CHECK(registry->CheckDefaultValues());

  CommandLineFlagParser parser(registry, kCommandLine);
  // Flag files and environment lists set before this parse (for instance
  // programmatically) apply first.
  registry->Lock();
  parser.ProcessFlagfileLocked(FLAGS_flagfile, kSetValue);
  parser.ProcessFromenvLocked(FLAGS_fromenv, kSetValue, true);
  parser.ProcessFromenvLocked(FLAGS_tryfromenv, kSetValue, false);
  registry->Unlock();

  const uint32 first_nonopt =
      parser.ParseNewCommandLineFlags(argc, argv, remove_flags);
  if (do_report) HandleCommandLineHelpFlags();
  parser.ValidateAllFlags();
  if (parser.ReportErrors()) {
    // A help flag still prints its help before the exit.
    if (!do_report) InternalPrintHelp();
    CommandLineFlagsExitInternal(1);
  }
  return first_nonopt;
}

}  // namespace

bool LoggingIsProbablySetUp() {
  return logging_is_probably_set_up.load(std::memory_order_acquire);
}

bool Validate(const CommandLineFlag* flag, const void* value) {
  if (flag->validator == nullptr) return true;
  const char* name = flag->name;
  if (IsFlagOfType(flag, &FlagOps<bool>)) {
    return reinterpret_cast<bool (*)(const char*, bool)>(flag->validator)(
        name, *static_cast<const bool*>(value));
  }
  if (IsFlagOfType(flag, &FlagOps<int32>)) {
    return reinterpret_cast<bool (*)(const char*, int32)>(flag->validator)(
        name, *static_cast<const int32*>(value));
  }
  if (IsFlagOfType(flag, &FlagOps<int64>)) {
    return reinterpret_cast<bool (*)(const char*, int64)>(flag->validator)(
        name, *static_cast<const int64*>(value));
  }
  if (IsFlagOfType(flag, &FlagOps<uint64>)) {
    return reinterpret_cast<bool (*)(const char*, uint64)>(flag->validator)(
        name, *static_cast<const uint64*>(value));
  }
  if (IsFlagOfType(flag, &FlagOps<double>)) {
    return reinterpret_cast<bool (*)(const char*, double)>(flag->validator)(
        name, *static_cast<const double*>(value));
  }
  if (IsFlagOfType(flag, &FlagOps<std::string>)) {
    return reinterpret_cast<bool (*)(const char*, const std::string&)>(
        flag->validator)(name, *static_cast<const std::string*>(value));
  }
  LOG(FATAL) << "Flag '" << name << "' of encapsulated type "
             << "should not have a validator";
  return false;
}

bool SetFlag(CommandLineFlag* flag, const char* value, FlagSettingMode mode,
             ValueSource source, std::string* msg) {
  UpdateModifiedBit(flag);
  FlagLock lock(flag);
  switch (mode) {
    case kSetValue:
      if (!TryParseLocked(flag, flag->current_storage, value, msg)) {
        return false;
      }
      flag->modified = true;
      UpdateCopy(flag);
      break;
    case kSetIfDefault:
      if (flag->modified) {
        if (msg != nullptr) {
          StringAppendF(msg, "%s set to %s", flag->name,
                        Unparse(flag->op, flag->current_storage).c_str());
        }
      } else {
        if (!TryParseLocked(flag, flag->current_storage, value, msg)) {
          return false;
        }
        flag->modified = true;
        UpdateCopy(flag);
      }
      break;
    case kSetDefault:
      if (!TryParseLocked(flag, flag->default_storage, value, msg)) {
        return false;
      }
      if (!flag->modified) {
        Copy(flag->op, flag->default_storage, flag->current_storage);
        UpdateCopy(flag);
      }
      break;
    default:
      CHECK(false) << "Unknown flag setting mode " << static_cast<int>(mode);
  }
  if (source == kCommandLine) flag->on_command_line = true;
  return true;
}

std::string ReadFileIntoString(const char* filename) {
  std::string contents;
  const int fd = open(filename, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(filename);
    CommandLineFlagsExitInternal(1);
    return contents;
  }
  char buffer[8092];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      contents.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      perror(filename);
      close(fd);
      CommandLineFlagsExitInternal(1);
      return std::string();
    }
  }
  close(fd);
  return contents;
}

void ParseFlagList(const char* value, std::vector<std::string>* flags) {
  for (const char* p = value; p != nullptr && *p != '\0';) {
    const char* comma = strchr(p, ',');
    const size_t length = comma != nullptr ? comma - p : strlen(p);
    const std::string entry(p, length);
    p = comma != nullptr ? comma + 1 : nullptr;
    if (entry.empty()) {
      ReportError(kDie, "ERROR: empty flaglist entry\n");
    } else if (entry[0] == '-') {
      ReportErrorF(kDie, "ERROR: flag \"%s\" begins with '-'\n", entry.c_str());
    } else {
      flags->push_back(entry);
    }
  }
}

uint32 CommandLineFlagParser::ParseNewCommandLineFlags(int* argc, char*** argv,
                                                       bool remove_flags) {
  std::vector<char*> flag_args;
  std::vector<char*> other_args;
  registry_->Lock();
  for (int i = 1; i < *argc; ++i) {
    char* const arg = (*argv)[i];
    if (arg[0] != '-' || arg[1] == '\0') {
      other_args.push_back(arg);
      continue;
    }
    flag_args.push_back(arg);
    const char* name_and_value = arg + 1;
    if (*name_and_value == '-') ++name_and_value;
    if (*name_and_value == '\0') {
      // "--" ends the flags.
      other_args.insert(other_args.end(), *argv + i + 1, *argv + *argc);
      break;
    }
    std::string key;
    const char* value;
    std::string error_message;
    CommandLineFlag* flag = registry_->SplitArgumentLocked(
        name_and_value, &key, &value, &error_message);
    if (flag == nullptr) {
      undefined_names_.insert(key);
      error_flags_[key] = error_message;
      continue;
    }
    if (value == nullptr) {
      // A non-boolean flag takes the next argument as its value.
      if (i + 1 >= *argc) {
        std::string& error = error_flags_[key];
        error =
            "ERROR: flag '" + std::string(arg) + "' is missing its argument";
        if (flag->help != nullptr && flag->help[0] > 1) {
          error += std::string("; flag description: ") + flag->help;
        }
        error += "\n";
        break;
      }
      value = (*argv)[++i];
      flag_args.push_back((*argv)[i]);
      if (value[0] == '-' && IsFlagOfType(flag, &FlagOps<std::string>) &&
          flag->help != nullptr &&
          (strstr(flag->help, "true") != nullptr ||
           strstr(flag->help, "false") != nullptr)) {
        LOG(WARNING) << "Did you really mean to set flag '" << flag->name
                     << "' to the value '" << value << "'?";
      }
    }
    ProcessSingleOptionLocked(flag, value, kSetValue, nullptr);
  }
  registry_->Unlock();

  int dst = 1;
  for (char* arg : flag_args) (*argv)[dst++] = arg;
  int first_nonopt = dst;
  for (char* arg : other_args) (*argv)[dst++] = arg;
  CHECK(dst == *argc);

  if (remove_flags) {
    const int removed = first_nonopt - 1;
    (*argv)[removed] = (*argv)[0];
    *argv += removed;
    *argc -= removed;
    first_nonopt = 1;
  }
  logging_is_probably_set_up.store(true, std::memory_order_release);
  return static_cast<uint32>(first_nonopt);
}

std::string CommandLineFlagParser::ProcessSingleOptionLocked(
    CommandLineFlag* flag, const char* value, FlagSettingMode mode,
    std::string* error) {
  std::string msg;
  if (value != nullptr && !SetFlag(flag, value, mode, source_, &msg)) {
    error_flags_[flag->name] = msg;
    if (error != nullptr) *error = msg;
    return "";
  }
  if (strcmp(flag->name, "flagfile") == 0) {
    msg += ProcessFlagfileLocked(FLAGS_flagfile, mode);
  } else if (strcmp(flag->name, "fromenv") == 0) {
    msg += ProcessFromenvLocked(FLAGS_fromenv, mode, true);
  } else if (strcmp(flag->name, "tryfromenv") == 0) {
    msg += ProcessFromenvLocked(FLAGS_tryfromenv, mode, false);
  }
  return msg;
}

std::string CommandLineFlagParser::ProcessFlagfileLocked(
    const std::string& flagval, FlagSettingMode mode) {
  if (flagval.empty()) return "";
  std::string msg;
  std::vector<std::string> filenames;
  ParseFlagList(flagval.c_str(), &filenames);
  for (const std::string& filename : filenames) {
    // A flag file that names itself, directly or through others, is not
    // read again inside itself.
    const std::string identity = FlagfileIdentity(filename);
    bool already_open = false;
    for (const std::string& open : open_flagfiles_) {
      if (open == identity) already_open = true;
    }
    if (already_open) {
      fprintf(stderr, "ERROR: flagfile '%s' includes itself; not read again\n",
              filename.c_str());
      continue;
    }
    const std::string contents = ReadFileIntoString(filename.c_str());
    open_flagfiles_.push_back(identity);
    msg += ProcessOptionsFromStringLocked(contents, mode, filename.c_str());
    open_flagfiles_.pop_back();
  }
  return msg;
}

std::string CommandLineFlagParser::ProcessFromenvLocked(
    const std::string& flagval, FlagSettingMode mode, bool missing_is_error) {
  if (flagval.empty()) return "";
  std::string msg;
  std::vector<std::string> names;
  ParseFlagList(flagval.c_str(), &names);
  for (const std::string& name : names) {
    CommandLineFlag* flag = registry_->FindFlagLocked(name.c_str());
    if (flag == nullptr) {
      error_flags_[name] = StringPrintf(
          "%sunknown command line flag '%s' (via --fromenv or --tryfromenv)\n",
          "ERROR: ", name.c_str());
      undefined_names_.insert(name);
      continue;
    }
    const std::string variable = "FLAGS_" + name;
    const char* value = getenv(variable.c_str());
    if (value == nullptr) {
      if (missing_is_error) {
        error_flags_[name] =
            "ERROR: " + variable + " not found in environment\n";
      }
      continue;
    }
    if (strcmp(value, "fromenv") == 0 || strcmp(value, "tryfromenv") == 0) {
      error_flags_[name] = StringPrintf(
          "%sinfinite recursion on environment flag '%s'\n", "ERROR: ", value);
      continue;
    }
    msg += ProcessSingleOptionLocked(flag, value, mode, nullptr);
  }
  return msg;
}

std::string CommandLineFlagParser::ProcessOptionsFromStringLocked(
    const std::string& text, FlagSettingMode mode, const char* source_name) {
  std::string msg;
  // Flag lines apply unless a program-name section that does not name this
  // program precedes them.
  bool flags_are_relevant = true;
  bool in_filename_section = false;
  const char* p = text.c_str();
  const char* const end = p + text.size();
  while (p < end) {
    while (p < end && isspace(static_cast<unsigned char>(*p))) ++p;
    const char* line_end = static_cast<const char*>(memchr(p, '\n', end - p));
    if (line_end == nullptr) line_end = end;
    const std::string line(p, line_end);
    p = line_end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '-') {
      in_filename_section = false;
      if (!flags_are_relevant) continue;
      const char* name_and_value = line.c_str() + 1;
      if (*name_and_value == '-') ++name_and_value;
      std::string key;
      const char* value;
      std::string error_message;
      CommandLineFlag* flag = registry_->SplitArgumentLocked(
          name_and_value, &key, &value, &error_message);
      if (flag == nullptr) {
        fprintf(stderr, "ERROR: flag '%s' specified in %s does not exist\n",
                key.c_str(), source_name);
        continue;
      }
      if (value == nullptr) continue;  // a non-boolean flag without '='
      msg += ProcessSingleOptionLocked(flag, value, mode, nullptr);
    } else {
      if (!in_filename_section) {
        in_filename_section = true;
        flags_are_relevant = false;
      }
      size_t start = 0;
      for (;;) {
        const size_t blank = line.find(' ', start);
        const std::string pattern = line.substr(start, blank - start);
        if (ProgramNameMatches(pattern)) flags_are_relevant = true;
        if (blank == std::string::npos) break;
        start = blank + 1;
      }
    }
  }
  return msg;
}

void CommandLineFlagParser::ValidateAllFlags() {
  FlagRegistryLock lock(registry_);
  for (auto& entry : registry_->flags()) {
    CommandLineFlag* flag = entry.second;
    if (IsRetired(flag) || IsEncapsulated(flag)) continue;
    const size_t size = Sizeof(flag->op);
    if (FLAGS_ignore_races_on_flags && size != 0) {
      AnnotateBenignRaceSized(__FILE__, __LINE__, flag->current_storage,
                              static_cast<long>(size), "FLAGS value");
    }
    if (flag->validator == nullptr) continue;
    FlagLock flag_lock(flag);
    if (!Validate(flag, flag->current_storage)) {
      std::string& error = error_flags_[flag->name];
      if (error.empty()) {
        error = std::string("ERROR: --") + flag->name +
                " must be set on the commandline (default value fails "
                "validation)\n";
      }
    }
  }
}

bool CommandLineFlagParser::ReportErrors() {
  if (!FLAGS_undefok.empty()) {
    std::vector<std::string> names;
    ParseFlagList(FLAGS_undefok.c_str(), &names);
    for (const std::string& name : names) {
      for (const std::string& key : {name, "no" + name}) {
        if (undefined_names_.count(key) != 0) error_flags_[key].clear();
      }
    }
  }
  if (allow_command_line_reparsing.load(std::memory_order_acquire)) {
    for (const std::string& name : undefined_names_) error_flags_[name].clear();
  }
  std::string all_errors;
  for (const auto& entry : error_flags_) all_errors += entry.second;
  if (all_errors.empty()) return false;
  ReportError(kDoNotDie, all_errors);
  return true;
}

}  // namespace internal
}  // namespace base

uint32 ParseCommandLineFlags(int* argc, char*** argv, bool remove_flags) {
  return base::internal::ParseCommandLineFlagsInternal(argc, argv, remove_flags,
                                                       true);
}

uint32 ParseCommandLineNonHelpFlags(int* argc, char*** argv,
                                    bool remove_flags) {
  return base::internal::ParseCommandLineFlagsInternal(argc, argv, remove_flags,
                                                       false);
}

void ReparseCommandLineNonHelpFlags() {
  const std::vector<std::string>& argvs = GetArgvs();
  if (argvs.empty()) return;  // nothing was ever parsed
  int argc = static_cast<int>(argvs.size());
  char** array = new char*[argc + 1];
  for (int i = 0; i < argc; ++i) array[i] = strdup(argvs[i].c_str());
  array[argc] = nullptr;
  // Parsing may move the vector's start; free through the original.
  char** argv = array;
  ParseCommandLineNonHelpFlags(&argc, &argv, false);
  for (size_t i = 0; i < argvs.size(); ++i) free(array[i]);
  delete[] array;
}

void AllowCommandLineReparsing() {
  base::internal::allow_command_line_reparsing.store(true,
                                                     std::memory_order_release);
}
