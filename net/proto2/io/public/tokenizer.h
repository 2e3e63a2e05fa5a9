// Conversions of schema and message text: the identifier test and
// locale-independent decimal-to-floating-point conversion.
//
//   char* end;
//   double d = proto2::io::NoLocaleStrtod("1.5", &end);  // 1.5 under any locale
//
// Pure functions; any thread.

#ifndef NET_PROTO2_IO_PUBLIC_TOKENIZER_H_
#define NET_PROTO2_IO_PUBLIC_TOKENIZER_H_

#include <string>

namespace proto2 {
namespace io {

class Tokenizer {
 public:
  // Non-empty, a letter or underscore first, then letters, digits and
  // underscores.
  static bool IsIdentifier(const std::string& text);

 private:
  Tokenizer() = delete;
};

// strtod with '.' as the radix whatever locale the process has set (a JVM
// may have set one with ','). `end`, when given, receives where the
// conversion stopped.
double NoLocaleStrtod(const char* text, char** end);

// The nearest float; values beyond the float range become infinities.
float SafeDoubleToFloat(double value);

}  // namespace io
}  // namespace proto2

#endif  // NET_PROTO2_IO_PUBLIC_TOKENIZER_H_
