// var_strcaseprefix: whether a C string begins with a prefix, ignoring
// ASCII case, and the rest of the string after it:
//
//   if (const char* rest = var_strcaseprefix(header, "content-type:")) ...
//
// Case folding is ASCII only, whatever the process locale. Pure function.
#ifndef UTIL_VORL_VAR_STRCASEPREFIX_H_
#define UTIL_VORL_VAR_STRCASEPREFIX_H_

#include <string.h>

// str advanced past prefix when str begins with prefix ignoring ASCII
// case, else null. The comparison stops at the end of str.
template <class CharStar>
CharStar var_strcaseprefix(CharStar str, const char* prefix) {
  const size_t len = strlen(prefix);
  for (size_t i = 0; i < len; ++i) {
    unsigned char a = static_cast<unsigned char>(str[i]);
    unsigned char b = static_cast<unsigned char>(prefix[i]);
    if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
    if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
    if (a != b) return nullptr;  // also where str ends first
  }
  return str + len;
}

#endif  // UTIL_VORL_VAR_STRCASEPREFIX_H_
