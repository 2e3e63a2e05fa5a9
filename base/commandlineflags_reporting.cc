#include "base/commandlineflags_reporting.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/build_data.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_completions.h"
#include "base/commandlineflags_exit.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"

DEFINE_bool(help, false,
            "show help on important flags for this binary [tip: all flags can "
            "have two dashes]");
DEFINE_bool(helpfull, false, "show help on all flags");
DEFINE_bool(helpshort, false,
            "show help on only the main module for this program");
DEFINE_string(helpon, "", "show help on the modules named by this flag value");
DEFINE_string(helpmatch, "",
              "show help on modules whose name contains the specified substr");
DEFINE_bool(helppackage, false, "show help on all modules in the main package");
DEFINE_bool(helpxml, false, "produce an xml version of help");
DEFINE_bool(version, false, "show version and build info and exit");
DEFINE_bool(unstripped_location, false, "print unstripped location of binary");
DEFINE_bool(only_check_args, false, "exit after checking all flags");

const char kStrippedFlagHelp[] = "\001\002\003\004 (unknown) \004\003\002\001";

namespace {

const int kLineLength = 80;

// Text before the last '/', or "".
std::string Dirname(const std::string& filename) {
  const size_t slash = filename.rfind('/');
  return slash == std::string::npos ? "" : filename.substr(0, slash);
}

// Text after the last '/', or all of it.
const char* Basename(const char* filename) {
  const char* slash = strrchr(filename, '/');
  return slash != nullptr ? slash + 1 : filename;
}

// The names under which the program's own source files appear.
void AppendPrognameStrings(std::vector<std::string>* out,
                           const char* progname) {
  const std::string name = progname;
  out->push_back("/" + name + ".");
  out->push_back("/" + name + "-main.");
  out->push_back("/" + name + "_main.");
}

// Appends s on the current line, or on a new indented line when it would
// reach column 80.
void AddString(const std::string& s, std::string* out, int* column) {
  const int length = static_cast<int>(s.size());
  if (*column + length + 1 < kLineLength) {
    *out += ' ';
    *column += 1;
  } else {
    *out += "\n      ";
    *column = 6;
  }
  *out += s;
  *column += length;
}

std::string QuotedFlagValue(const CommandLineFlagInfo& flag,
                            const std::string& label,
                            const std::string& value) {
  if (flag.type == "string") {
    return StringPrintf("%s: \"%s\"", label.c_str(), value.c_str());
  }
  return StringPrintf("%s: %s", label.c_str(), value.c_str());
}

bool FileMatchesSubstring(const std::string& filename,
                          const std::vector<std::string>& substrings) {
  for (const std::string& substring : substrings) {
    if (filename.find(substring) != std::string::npos) return true;
    // "/x." also names a file x.<ext> at the top level.
    if (!substring.empty() && substring[0] == '/' &&
        filename.compare(0, substring.size() - 1, substring, 1,
                         std::string::npos) == 0) {
      return true;
    }
  }
  return false;
}

bool FileMatchesPrefix(const std::string& filename,
                       const std::vector<std::string>& prefixes) {
  for (const std::string& prefix : prefixes) {
    if (filename.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

std::string XMLText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void AddXMLTag(std::string* out, const char* tag, const std::string& text) {
  StringAppendF(out, "<%s>%s</%s>", tag, XMLText(text).c_str(), tag);
}

std::string DescribeOneFlagInXML(const CommandLineFlagInfo& flag) {
  std::string xml = "<flag>";
  AddXMLTag(&xml, "file", flag.filename);
  AddXMLTag(&xml, "name", flag.name);
  AddXMLTag(&xml, "meaning", flag.description);
  AddXMLTag(&xml, "default", flag.default_value);
  AddXMLTag(&xml, "current", flag.current_value);
  AddXMLTag(&xml, "type", flag.type);
  xml += "</flag>";
  return xml;
}

// --help and --helppackage: the flags of the program's package.
void ShowPackageUsage(const char* progname,
                      const std::vector<std::string>& patterns) {
  std::vector<std::string> prefixes;
  const std::string target = BuildData::TargetName();
  if (target.compare(0, 2, "//") == 0) {
    const size_t colon = target.find(':', 2);
    if (colon != std::string::npos) {
      prefixes.push_back(target.substr(2, colon - 2) + "/");
    }
  }
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  std::string last_package;
  for (const CommandLineFlagInfo& flag : flags) {
    if (!FileMatchesSubstring(flag.filename, patterns)) continue;
    const std::string package = Dirname(flag.filename);
    if (!package.empty() && package != last_package) {
      prefixes.push_back(package + "/");
      VLOG(7) << "Found package: " << package;
      last_package = package;
    }
  }
  if (prefixes.empty()) {
    LOG(WARNING) << "Unable to find a package for file=" << progname;
  } else {
    ShowUsageWithFlagsMatching(progname, std::vector<std::string>(), prefixes);
  }
  printf("\nTry --helpfull to get a list of all flags.\n");
}

}  // namespace

void HandleCommandLineHelpFlags() {
  const int rc = InternalPrintHelp();
  if (rc != -1) {
    fflush(stdout);
    CommandLineFlagsExitInternal(rc);
  }
}

int InternalPrintHelp() {
  const char* progname = ProgramInvocationShortName();
  HandleCommandLineCompletions();
  std::vector<std::string> patterns;
  AppendPrognameStrings(&patterns, progname);
  if (FLAGS_helpshort) {
    ShowUsageWithFlagsMatching(progname, patterns, std::vector<std::string>());
    return 1;
  }
  if (FLAGS_helpfull) {
    ShowUsageWithFlagsRestrict(progname, "");
    return 1;
  }
  if (!FLAGS_helpon.empty()) {
    ShowUsageWithFlagsRestrict(progname, ("/" + FLAGS_helpon + ".").c_str());
    return 1;
  }
  if (!FLAGS_helpmatch.empty()) {
    ShowUsageWithFlagsRestrict(progname, FLAGS_helpmatch.c_str());
    return 1;
  }
  if (FLAGS_help || FLAGS_helppackage) {
    ShowPackageUsage(progname, patterns);
    return 1;
  }
  if (FLAGS_helpxml) {
    ShowXMLOfFlags(progname);
    return 1;
  }
  if (FLAGS_version) {
    ShowVersion();
    return 0;
  }
  if (FLAGS_unstripped_location) {
    const char* location = BuildData::UnstrippedLocation();
    if (location != nullptr) {
      printf("%s\n", location);
      return 0;
    }
    fprintf(stderr, "No unstripped location found\n");
    return 1;
  }
  if (FLAGS_only_check_args) return 0;
  return -1;
}

void ShowUsageWithFlags(const char* argv0) {
  ShowUsageWithFlagsRestrict(argv0, "");
}

void ShowUsageWithFlagsRestrict(const char* argv0, const char* restrict) {
  std::vector<std::string> substrings;
  if (restrict[0] != '\0') substrings.push_back(restrict);
  ShowUsageWithFlagsMatching(argv0, substrings, std::vector<std::string>());
}

void ShowUsageWithFlagsMatching(const char* argv0,
                                const std::vector<std::string>& substrings,
                                const std::vector<std::string>& prefixes) {
  printf("%s: %s\n", Basename(argv0), ProgramUsage());
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  bool found_match = false;
  bool first_directory = true;
  std::string last_filename;
  for (const CommandLineFlagInfo& flag : flags) {
    const bool selected = (substrings.empty() && prefixes.empty()) ||
                          FileMatchesSubstring(flag.filename, substrings) ||
                          FileMatchesPrefix(flag.filename, prefixes);
    if (!selected || flag.description == kStrippedFlagHelp) continue;
    found_match = true;
    if (flag.filename != last_filename) {
      if (Dirname(flag.filename) != Dirname(last_filename)) {
        if (!first_directory) printf("\n\n");
        first_directory = false;
      }
      printf("\n  Flags from %s:\n", flag.filename.c_str());
      last_filename = flag.filename;
    }
    fputs(DescribeOneFlag(flag).c_str(), stdout);
  }
  if (!found_match && !substrings.empty()) {
    printf("\n  No modules matched: use -helpfull\n");
  }
}

std::string DescribeOneFlag(const CommandLineFlagInfo& flag) {
  const std::string main_part =
      StringPrintf("    -%s (%s)", flag.name.c_str(), flag.description.c_str());
  const char* rest = main_part.c_str();
  std::string out;
  int column = 0;
  for (;;) {
    const char* newline = strchr(rest, '\n');
    const int rest_length = static_cast<int>(strlen(rest));
    if (newline == nullptr && column + rest_length < kLineLength) {
      out += rest;
      column += rest_length;
      break;
    }
    if (newline != nullptr && newline - rest < kLineLength - column) {
      out.append(rest, newline - rest);
      rest = newline + 1;
    } else {
      // Break at the last blank before column 80.
      int w = kLineLength - 1 - column;
      while (w > 0 && !isspace(static_cast<unsigned char>(rest[w]))) --w;
      if (w <= 0) {
        out += rest;
        column = kLineLength;
        break;
      }
      out.append(rest, w);
      column += w;
      rest += w;
      while (isspace(static_cast<unsigned char>(*rest))) ++rest;
    }
    if (*rest == '\0') break;
    out += "\n      ";
    column = 6;
  }
  if (!flag.type.empty()) AddString("type: " + flag.type, &out, &column);
  AddString(QuotedFlagValue(flag, "default", flag.default_value),
            &out, &column);
  if (!flag.is_default) {
    AddString(QuotedFlagValue(flag, "currently", flag.current_value),
              &out, &column);
  }
  out += '\n';
  return out;
}

void ShowXMLOfFlags(const char* progname) {
  printf("<?xml version=\"1.0\"?>\n");
  printf("<AllFlags>\n");
  printf("<program>%s</program>\n", XMLText(Basename(progname)).c_str());
  printf("<usage>%s</usage>\n", XMLText(ProgramUsage()).c_str());
  std::vector<CommandLineFlagInfo> flags;
  GetAllFlags(&flags);
  for (const CommandLineFlagInfo& flag : flags) {
    if (flag.description == kStrippedFlagHelp) continue;
    printf("%s\n", DescribeOneFlagInXML(flag).c_str());
  }
  printf("</AllFlags>\n");
}

void ShowVersion() {
  printf("%s\n", ProgramInvocationShortName());
  printf("%s\n", BuildData::Timestamp());
  printf("Built by %s\n", BuildData::BuildInfo());
  printf("Built as %s\n", BuildData::TargetName());
  if (BuildData::ClientInfo() != nullptr) {
    printf("Built from %s\n", BuildData::ClientInfo());
  }
  if (BuildData::BuildLabel() != nullptr) {
    printf("Build label: %s\n", BuildData::BuildLabel());
  }
  printf("Build tool: %s\n", BuildData::BuildTool());
  printf("Build target %s\n", BuildData::BuildTarget());
  printf("Built with --verifiable=%s\n",
         BuildData::IsVerifiable() ? "true" : "false");
  printf("Build FDO type: %s\n", BuildData::FdoType());
  printf("Debug build\n");
  const char* version_info = BuildData::VersionInfo();
  if (version_info != nullptr) {
    std::vector<std::string> items;
    for (const char* p = version_info;;) {
      const char* comma = strchr(p, ',');
      if (comma == nullptr) {
        items.emplace_back(p);
        break;
      }
      items.emplace_back(p, comma);
      p = comma + 1;
    }
    printf("Binary version: %s\n\n", items[0].c_str());
    printf("Dependencies:\n");
    for (size_t i = 1; i < items.size(); ++i)
      printf("  %s\n", items[i].c_str());
  } else {
    printf("No version info\n");
  }
  const char* tolm = BuildData::TolmVersionIfSet();
  if (tolm != nullptr) {
    printf("TOLM version: %s\n", tolm);
  } else {
    printf("No TOLM version info\n");
  }
}
