#include "base/shell_escape.h"

#include <string.h>

const char kDontNeedShellEscapeChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.=/:,@";

std::string ShellEscape(const std::string& s) {
  if (!s.empty() && s.find_first_not_of(kDontNeedShellEscapeChars) == std::string::npos) {
    return s;
  }
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  std::string result = "\"";
  for (const char c : s) {
    if (strchr("\"$\\`", c) != nullptr && c != '\0') result += '\\';
    result += c;
  }
  result += '"';
  return result;
}
