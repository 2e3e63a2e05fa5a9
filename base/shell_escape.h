// Quoting of one word for a POSIX shell, so that outside text (a mail
// subject, an address) cannot change the command it is put into.
//
//   ShellEscape("abc_1.txt")   // abc_1.txt (nothing to quote)
//   ShellEscape("a b")         // 'a b'
//   ShellEscape("it's")        // "it's"
//   ShellEscape("\"$x\"")      // "\"\$x\""
//
// The name the logging code uses for strings::ShellEscape
// (strings/text_escapes.h), which holds the rules. Pure function; any
// thread.
#ifndef BASE_SHELL_ESCAPE_H_
#define BASE_SHELL_ESCAPE_H_

#include <string>

std::string ShellEscape(const std::string& s);

#endif  // BASE_SHELL_ESCAPE_H_
