#include "base/shell_escape.h"

#include "strings/text_escapes.h"

std::string ShellEscape(const std::string& s) { return strings::ShellEscape(s); }
