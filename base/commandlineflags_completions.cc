#include "base/commandlineflags_completions.h"

#include <stdio.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_exit.h"
#include "base/commandlineflags_reporting.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"

DEFINE_string(tab_completion_word, "",
              "If non-empty, HandleCommandLineCompletions() will hijack the "
              "process and attempt to do bash-style command line flag "
              "completion on this value.");
DEFINE_int32(tab_completion_columns, 80,
             "Number of columns to use in output for tab completion");

namespace {

// Flags by address, which is their order in the GetAllFlags vector.
typedef std::set<const CommandLineFlagInfo*> FlagSet;

struct CompletionOptions {
  bool flag_name_substring_search = false;
  bool flag_location_substring_search = false;
  bool flag_description_substring_search = false;
  bool return_all_matching_flags = false;
  bool force_no_update = false;  // every matching flag was listed
};

struct NotableFlags {
  FlagSet perfect_match_flag;
  FlagSet module_flags;
  FlagSet package_flags;
  FlagSet subpackage_flags;
};

struct DisplayInfoGroup {
  const char* header;
  const char* footer;
  const FlagSet* group;

  int SizeInLines() const {
    int size = static_cast<int>(group->size()) + 1;
    if (header[0] != '\0') ++size;
    if (footer[0] != '\0') ++size;
    return size;
  }
};

bool RemoveTrailingChar(std::string* s, char c) {
  if (s->empty() || s->back() != c) return false;
  s->pop_back();
  return true;
}

// Strips the word's quote, dashes and trailing '?' and '+' marks, which set
// the search options.
void CanonicalizeCursorWordAndSearchOptions(const std::string& cursor_word,
                                            std::string* token,
                                            CompletionOptions* options) {
  *token = cursor_word;
  if (!token->empty() && (*token)[0] == '"') token->erase(0, 1);
  size_t dashes = 0;
  while (dashes < token->size() && (*token)[dashes] == '-') ++dashes;
  token->erase(0, dashes);

  int question_marks = 0;
  int plusses = 0;
  for (;;) {
    if (question_marks < 3 && RemoveTrailingChar(token, '?')) {
      ++question_marks;
    } else if (plusses < 1 && RemoveTrailingChar(token, '+')) {
      ++plusses;
    } else {
      break;
    }
  }
  options->flag_name_substring_search = question_marks >= 1;
  options->flag_location_substring_search = question_marks >= 2;
  options->flag_description_substring_search = question_marks >= 3;
  options->return_all_matching_flags = plusses > 0;
}

bool DoesSingleFlagMatch(const CommandLineFlagInfo& flag,
                         const CompletionOptions& options,
                         const std::string& token) {
  if (flag.name.compare(0, token.size(), token) == 0) return true;
  if (options.flag_name_substring_search &&
      flag.name.find(token) != std::string::npos) {
    return true;
  }
  if (options.flag_location_substring_search &&
      flag.filename.find(token) != std::string::npos) {
    return true;
  }
  if (options.flag_description_substring_search &&
      flag.description.find(token) != std::string::npos) {
    return true;
  }
  return false;
}

void FindMatches(const std::vector<CommandLineFlagInfo>& all_flags,
                 const CompletionOptions& options, const std::string& token,
                 FlagSet* matching, std::string* longest_common_prefix) {
  bool first_match = true;
  for (const CommandLineFlagInfo& flag : all_flags) {
    if (!DoesSingleFlagMatch(flag, options, token)) continue;
    matching->insert(&flag);
    if (first_match) {
      first_match = false;
      *longest_common_prefix = flag.name;
      continue;
    }
    size_t common = 0;
    while (common < longest_common_prefix->size() &&
           common < flag.name.size() &&
           (*longest_common_prefix)[common] == flag.name[common]) {
      ++common;
    }
    longest_common_prefix->resize(common);
  }
}

// The program's own defining file (the module) and its directory, found as
// the first flag whose file is named after the program.
void TryFindModuleAndPackageDir(
    const std::vector<CommandLineFlagInfo>& all_flags, std::string* module,
    std::string* package_dir) {
  static const char* const kSuffixes[] = {
      ".", "-main.", "_main.", "-test.", "_test.", "-unittest.", "_unittest."};
  std::vector<std::string> patterns;
  for (const char* suffix : kSuffixes) {
    patterns.push_back(
        StringPrintf("/%s%s", ProgramInvocationShortName(), suffix));
  }
  for (const CommandLineFlagInfo& flag : all_flags) {
    for (const std::string& pattern : patterns) {
      if (flag.filename.find(pattern) == std::string::npos) continue;
      *module = flag.filename;
      *package_dir = module->substr(0, module->rfind('/'));
      return;
    }
  }
}

void CategorizeMatches(const FlagSet& matching, const std::string& token,
                       const std::string& module,
                       const std::string& package_dir, NotableFlags* notable) {
  for (const CommandLineFlagInfo* flag : matching) {
    VLOG(2) << "Examining match '" << flag->name << "'";
    VLOG(7) << "  filename: '" << flag->filename << "'";
    size_t pos = std::string::npos;
    if (!package_dir.empty()) pos = flag->filename.find(package_dir);
    size_t slash = std::string::npos;
    if (pos != std::string::npos) {
      slash = flag->filename.find('/', pos + package_dir.size() + 1);
    }
    if (flag->name == token) {
      notable->perfect_match_flag.insert(flag);
      VLOG(3) << "Result: perfect match";
    } else if (!module.empty() && flag->filename == module) {
      notable->module_flags.insert(flag);
      VLOG(3) << "Result: module match";
    } else if (pos != std::string::npos && slash == std::string::npos) {
      notable->package_flags.insert(flag);
      VLOG(3) << "Result: package match";
    } else if (pos != std::string::npos) {
      notable->subpackage_flags.insert(flag);
      VLOG(3) << "Result: subpackage match";
    } else {
      VLOG(3) << "Result: not special match";
    }
  }
}

std::string GetShortFlagLine(const std::string& indentation,
                             const CommandLineFlagInfo& flag) {
  const char* quote = flag.type == "string" ? "'" : "";
  std::string line =
      StringPrintf("%s--%s [%s%s%s] ", indentation.c_str(), flag.name.c_str(),
                   quote, flag.default_value.c_str(), quote);
  const int room = FLAGS_tab_completion_columns - static_cast<int>(line.size());
  if (room <= 0) return line;
  const std::string& description = flag.description;
  if (static_cast<int>(description.size()) <= room) {
    line += description;
  } else if (room >= 3) {
    line += description.substr(0, room - 3) + "...";
  } else {
    line.append(room, '.');
  }
  return line;
}

// Replaces the first occurrence of what in s by with, when there is one.
void ReplaceFirst(std::string* s, const std::string& what,
                  const std::string& with) {
  const size_t pos = s->find(what);
  if (pos != std::string::npos) s->replace(pos, what.size(), with);
}

std::string GetLongFlagLine(const std::string& indentation,
                            const CommandLineFlagInfo& flag) {
  std::string text = DescribeOneFlag(flag);
  ReplaceFirst(&text, "-" + flag.name, "--" + flag.name);
  ReplaceFirst(&text, " type:", "\n    type:");
  ReplaceFirst(&text, " default:", "\n    default:");
  text = StringPrintf("%s Details for '--%s':\n%s    defined: %s",
                      indentation.c_str(), flag.name.c_str(), text.c_str(),
                      flag.filename.c_str());
  static const char kDoubledNewline[] = "\n     \n";
  for (size_t pos = text.find(kDoubledNewline); pos != std::string::npos;
       pos = text.find(kDoubledNewline)) {
    text.replace(pos, sizeof kDoubledNewline - 1, "\n");
  }
  // One line: each newline becomes blanks up to the next multiple of the
  // column count.
  const int columns = std::max(1, FLAGS_tab_completion_columns);
  for (size_t pos = text.find('\n'); pos != std::string::npos;
       pos = text.find('\n', pos)) {
    const size_t blanks = columns - pos % columns;
    text.replace(pos, 1, blanks, ' ');
  }
  return text;
}

void OutputSingleGroupWithLimit(const DisplayInfoGroup& group,
                                const std::string& indentation,
                                bool long_output_format, int* remaining_lines,
                                size_t* flags_shown,
                                std::vector<std::string>* completions) {
  if (group.group->empty()) return;
  const std::string header = group.header;
  if (!header.empty()) {
    if (*remaining_lines < 2) return;
    *remaining_lines -= 2;
    completions->push_back(indentation + header);
    completions->push_back(indentation + std::string(header.size(), '-'));
  }
  for (const CommandLineFlagInfo* flag : *group.group) {
    if (*remaining_lines <= 0) break;
    --*remaining_lines;
    ++*flags_shown;
    completions->push_back(long_output_format
                               ? GetLongFlagLine(indentation, *flag)
                               : GetShortFlagLine(indentation, *flag));
  }
  const std::string footer = group.footer;
  if (!footer.empty() && *remaining_lines >= 1) {
    --*remaining_lines;
    completions->push_back(indentation + footer);
  }
}

void FinalizeCompletionOutput(const FlagSet& matching,
                              CompletionOptions* options,
                              const NotableFlags& notable,
                              std::vector<std::string>* completions) {
  const int max_lines = options->return_all_matching_flags ? 999999 : 98;
  int lines = 0;
  std::vector<DisplayInfoGroup> groups;
  auto maybe_add = [&](const char* header, const char* footer,
                       const FlagSet* set) {
    if (lines < max_lines && !set->empty()) {
      const DisplayInfoGroup group = {header, footer, set};
      groups.push_back(group);
      lines += group.SizeInLines();
    }
  };
  maybe_add("", "==========", &notable.perfect_match_flag);
  maybe_add("-* Matching module flags *-",
            "===========================", &notable.module_flags);
  maybe_add("-* Matching package flags *-",
            "============================", &notable.package_flags);
  maybe_add("-* Matching sub-package flags *-",
            "================================", &notable.subpackage_flags);
  FlagSet others;
  if (lines < max_lines) {
    FlagSet notable_union;
    for (const FlagSet* set :
         {&notable.perfect_match_flag, &notable.module_flags,
          &notable.package_flags, &notable.subpackage_flags}) {
      notable_union.insert(set->begin(), set->end());
    }
    std::set_difference(matching.begin(), matching.end(), notable_union.begin(),
                        notable_union.end(),
                        std::inserter(others, others.end()));
    maybe_add("-* Other flags *-", "", &others);
  }

  int remaining_lines = max_lines;
  size_t flags_shown = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string indentation(groups.size() - 1 - i, ' ');
    const bool long_form =
        i == 0 && groups[i].group == &notable.perfect_match_flag;
    OutputSingleGroupWithLimit(groups[i], indentation, long_form,
                               &remaining_lines, &flags_shown, completions);
  }
  if (flags_shown == matching.size()) {
    options->force_no_update = true;
  } else {
    completions->push_back("~ (Remaining flags hidden) ~");
  }
}

void PrintFlagCompletionInfo() {
  std::string token;
  CompletionOptions options;
  CanonicalizeCursorWordAndSearchOptions(FLAGS_tab_completion_word, &token,
                                         &options);
  VLOG(1) << "Identified canonical_token: '" << token << "'";

  std::vector<CommandLineFlagInfo> all_flags;
  GetAllFlags(&all_flags);
  VLOG(2) << "Found " << all_flags.size() << " flags overall";

  FlagSet matching;
  std::string longest_common_prefix;
  FindMatches(all_flags, options, token, &matching, &longest_common_prefix);
  VLOG(1) << "Identified " << matching.size() << " matching flags";
  VLOG(1) << "Identified " << longest_common_prefix
          << " as longest common prefix.";
  if (longest_common_prefix.size() > token.size()) {
    VLOG(1) << "The common prefix '" << longest_common_prefix
            << "' was longer than the token '" << token
            << "'.  Returning just this prefix for completion.";
    printf("--%s", longest_common_prefix.c_str());
    return;
  }
  if (matching.empty()) {
    VLOG(1) << "There were no matching flags, returning nothing.";
    return;
  }

  std::string module;
  std::string package_dir;
  TryFindModuleAndPackageDir(all_flags, &module, &package_dir);
  VLOG(1) << "Identified module: '" << module << "'";
  VLOG(1) << "Identified package_dir: '" << package_dir << "'";

  NotableFlags notable;
  CategorizeMatches(matching, token, module, package_dir, &notable);
  VLOG(2) << "Categorized matching flags:";
  VLOG(2) << " perfect_match: " << notable.perfect_match_flag.size();
  VLOG(2) << " module: " << notable.module_flags.size();
  VLOG(2) << " package: " << notable.package_flags.size();
  VLOG(2) << " subpackage: " << notable.subpackage_flags.size();

  std::vector<std::string> completions;
  FinalizeCompletionOutput(matching, &options, notable, &completions);
  if (options.force_no_update) completions.push_back("~");
  VLOG(1) << "Finalized with " << completions.size() << " chosen completions";
  for (const std::string& line : completions) {
    VLOG(9) << "  Completion entry: '" << line << "'";
    printf("%s\n", line.c_str());
  }
}

}  // namespace

void HandleCommandLineCompletions() {
  if (FLAGS_tab_completion_word.empty()) return;
  PrintFlagCompletionInfo();
  fflush(stdout);
  CommandLineFlagsExitInternal(0);
}
