// Quoting of one word for a POSIX shell, so that outside text (a mail
// subject, an address) cannot change the command it is put into.
//
//   ShellEscape("abc_1.txt")   // abc_1.txt (nothing to quote)
//   ShellEscape("a b")         // 'a b'
//   ShellEscape("it's")        // "it's"
//   ShellEscape("\"$x\"")      // "\"\$x\""
//
// Pure function; any thread.
#ifndef BASE_SHELL_ESCAPE_H_
#define BASE_SHELL_ESCAPE_H_

#include <string>

// The bytes that need no quoting.
extern const char kDontNeedShellEscapeChars[];

// s unchanged when it is not empty and made only of
// kDontNeedShellEscapeChars; else between single quotes when it holds no
// single quote (the empty text gives ''); else between double quotes with
// a backslash before each '"', '$', '\\' and '`'.
std::string ShellEscape(const std::string& s);

#endif  // BASE_SHELL_ESCAPE_H_
