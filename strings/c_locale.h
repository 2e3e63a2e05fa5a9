// The "C" locale for the string library's number conversions and printf
// formats, so that texts do not follow whatever locale the embedding
// process (a JVM) has set with setlocale.
//
//   double d = strtod_l(text, &end, strings::CLocale());
//   std::string s = strings::CLocalePrintf("%.1f", x);   // always "1.5"
//
// Thread-safe: the locale object is created once and never changes.
#ifndef STRINGS_C_LOCALE_H_
#define STRINGS_C_LOCALE_H_

#include <locale.h>

#include <string>

#include "base/macros.h"

namespace strings {

locale_t CLocale();

// printf into a new string under the "C" locale.
std::string CLocalePrintf(const char* format, ...) ATTRIBUTE_PRINTF(1, 2);

}  // namespace strings

#endif  // STRINGS_C_LOCALE_H_
