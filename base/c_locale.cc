#include "base/c_locale.h"

#include <stdarg.h>

#include "base/raw_logging.h"
#include "base/stringprintf.h"

namespace base {

locale_t CLocale() {
  static const locale_t c_locale = [] {
    const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    RAW_CHECK(loc != static_cast<locale_t>(0), "cannot create the C locale");
    return loc;
  }();
  return c_locale;
}

std::string CLocalePrintf(const char* format, ...) {
  // uselocale changes only the calling thread's locale.
  const locale_t previous = uselocale(CLocale());
  std::string result;
  va_list ap;
  va_start(ap, format);
  StringAppendV(&result, format, ap);
  va_end(ap);
  uselocale(previous);
  return result;
}

}  // namespace base
