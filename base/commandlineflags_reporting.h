// Help output: the usage listing, the XML flag report and the version
// report that the help flags (--help, --helpfull, --helpxml, --version, ...)
// ask for. Output goes to stdout. After parsing, HandleCommandLineHelpFlags
// prints what a set help flag asks for and ends the process: status 1 after
// usage or XML output, 0 after the version.
#ifndef BASE_COMMANDLINEFLAGS_REPORTING_H_
#define BASE_COMMANDLINEFLAGS_REPORTING_H_

#include <string>
#include <vector>

#include "base/commandlineflags_access.h"

// The help text of a flag whose help was stripped from the binary: such
// flags are left out of the usage listing and the XML report.
extern const char kStrippedFlagHelp[];

// Acts on the help flags: prints and exits (CommandLineFlagsExitInternal)
// when one is set, returns otherwise.
void HandleCommandLineHelpFlags();

// Prints what the first set help flag asks for and returns the exit status
// that fits (0 or 1), or -1 when no help flag is set. Runs flag completion
// first (base/commandlineflags_completions.h).
int InternalPrintHelp();

// The usage line, then the flags of every file.
void ShowUsageWithFlags(const char* argv0);
// The same for the files whose names contain restrict ("" for all).
void ShowUsageWithFlagsRestrict(const char* argv0, const char* restrict);
// The same for the files whose names contain one of substrings or begin with
// one of prefixes; both empty shows all.
void ShowUsageWithFlagsMatching(const char* argv0,
                                const std::vector<std::string>& substrings,
                                const std::vector<std::string>& prefixes);

// The help block of one flag, wrapped before column 80, ending in "\n".
std::string DescribeOneFlag(const CommandLineFlagInfo& flag);

void ShowXMLOfFlags(const char* progname);
void ShowVersion();

#endif  // BASE_COMMANDLINEFLAGS_REPORTING_H_
