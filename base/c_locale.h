// The "C" locale for number conversions and printf formats whose text is
// fixed, so that texts do not follow whatever locale the embedding
// process (a JVM) has set with setlocale.
//
//   double d = strtod_l(text, &end, base::CLocale());
//   std::string s = base::CLocalePrintf("%.1f", x);   // always "1.5"
//
// Thread-safe: the locale object is created once and never changes.
#ifndef BASE_C_LOCALE_H_
#define BASE_C_LOCALE_H_

#include <locale.h>

#include <string>

#include "base/macros.h"

namespace base {

locale_t CLocale();

// printf into a new string under the "C" locale.
std::string CLocalePrintf(const char* format, ...) ATTRIBUTE_PRINTF(1, 2);

}  // namespace base

#endif  // BASE_C_LOCALE_H_
