// Flag settings as text: writing all flags as command-line text or into a
// flag file, and reading settings back from text or a flag file.
//
// The text form is one line per flag, "--<name>=<value>\n", which is also
// a valid flag file. A value holding a newline does not survive it.
#ifndef BASE_COMMANDLINEFLAGS_TEXT_H_
#define BASE_COMMANDLINEFLAGS_TEXT_H_

#include <string>
#include <vector>

#include "base/commandlineflags_access.h"

// All flags that are not retired, in GetAllFlags order.
std::string CommandlineFlagsIntoString();
// The given flags, in the given order.
std::string TheseCommandlineFlagsIntoString(
    const std::vector<CommandLineFlagInfo>& flags);

// Appends the text form of all flags but flagfile to filename (created when
// missing), after a program-name line prog_name when it is not null, so
// that the settings apply only to that program when read back. False when
// the file cannot be opened.
bool AppendFlagsIntoFile(const std::string& filename, const char* prog_name);

// Applies flag-file text, all or nothing: when any value is rejected, the
// errors go to stderr, every flag is restored and the result is false (with
// errors_are_fatal the process first exits with status 1). Unknown flags are
// only reported. A help flag set by the text prints its help and exits.
// prog_name is not consulted.
bool ReadFlagsFromString(const std::string& flagfilecontents,
                         const char* prog_name, bool errors_are_fatal);

// ReadFlagsFromString of a whole file; an unreadable file exits with
// status 1.
bool ReadFromFlagsFile(const std::string& filename, const char* prog_name,
                       bool errors_are_fatal);

#endif  // BASE_COMMANDLINEFLAGS_TEXT_H_
