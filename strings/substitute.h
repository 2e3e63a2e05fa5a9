// strings::Substitute fills a format whose placeholders are "$0" to "$9"
// with up to ten arguments; strings::SubstituteAndAppend appends the result
// to a string instead. "$$" stands for one "$"; only one digit follows
// "$", so "$10" is argument 1 followed by 0.
//
//   std::string msg = strings::Substitute("$0 of $1 done ($2%)", n, total,
//                                          0.5);
//
// Arguments convert as for StrCat, except that truth values print as
// "true"/"false" and pointers as "0x..." (null as "NULL"). A malformed
// format (a dangling "$", "$" before a byte that is neither a digit nor
// "$", or a placeholder beyond the arguments given) is a programming error:
// it is logged at debug-fatal severity and nothing is written.
//
// Pure functions of their arguments; the output must not be shared with
// another thread during the call.
#ifndef STRINGS_SUBSTITUTE_H_
#define STRINGS_SUBSTITUTE_H_

#include <stddef.h>

#include <string>

#include "base/integral_types.h"
#include "strings/number_format.h"
#include "strings/stringpiece.h"

namespace strings {
namespace substitute_internal {

// One argument: its text, formatted into scratch_ for numbers and
// pointers. A temporary that lives for the call.
class Arg {
 public:
  Arg(const char* value) : text_(value) {}  // NOLINT: implicit by design
  Arg(StringPiece value) : text_(value) {}  // NOLINT
  template <typename Allocator>
  Arg(  // NOLINT
      const std::basic_string<char, std::char_traits<char>, Allocator>& value)
      : text_(value) {}

  Arg(int value)  // NOLINT
      : text_(scratch_, FastInt32ToBufferLeft(value, scratch_) - scratch_) {}
  Arg(unsigned short value)  // NOLINT
      : text_(scratch_, FastUInt32ToBufferLeft(value, scratch_) - scratch_) {}
  Arg(unsigned int value)  // NOLINT
      : text_(scratch_, FastUInt32ToBufferLeft(value, scratch_) - scratch_) {}
  Arg(long value)  // NOLINT
      : text_(scratch_, FastInt64ToBufferLeft(value, scratch_) - scratch_) {}
  Arg(long long value)  // NOLINT
      : text_(scratch_, FastInt64ToBufferLeft(value, scratch_) - scratch_) {}
  Arg(unsigned long value)  // NOLINT
      : text_(scratch_, FastUInt64ToBufferLeft(value, scratch_) - scratch_) {}
  Arg(unsigned long long value)  // NOLINT
      : text_(scratch_, FastUInt64ToBufferLeft(value, scratch_) - scratch_) {}
  Arg(bool value) : text_(value ? "true" : "false") {}  // NOLINT
  Arg(double value)  // NOLINT
      : text_(scratch_, static_cast<stringpiece_ssize_type>(
                            strlen(DoubleToBuffer(value, scratch_)))) {}
  // "NULL" for a null pointer, else "0x" and the lower-case hexadecimal
  // value without leading zeros.
  Arg(const void* value);  // NOLINT

  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;

  StringPiece piece() const { return text_; }

 private:
  StringPiece text_;
  char scratch_[kFastToBufferSize];
};

// The engine: validates format against the num_args texts in args, then
// appends the substituted text to *output with one growth. A malformed
// format is logged and leaves *output as it was.
void SubstituteAndAppendArray(std::string* output, StringPiece format,
                              const StringPiece* args, size_t num_args);

// Collects the argument texts while the Arg temporaries of the caller's
// full expression are alive.
template <typename... A>
void SubstituteAndAppendArgs(std::string* output, StringPiece format,
                             const A&... args) {
  const StringPiece texts[sizeof...(A) + 1] = {args.piece()...};
  SubstituteAndAppendArray(output, format, texts, sizeof...(A));
}

}  // namespace substitute_internal

template <typename... Args>
void SubstituteAndAppend(std::string* output, StringPiece format,
                         const Args&... args) {
  static_assert(sizeof...(Args) <= 10,
                "strings::SubstituteAndAppend takes at most 10 arguments");
  substitute_internal::SubstituteAndAppendArgs(
      output, format, substitute_internal::Arg(args)...);
}

template <typename... Args>
std::string Substitute(StringPiece format, const Args&... args) {
  static_assert(sizeof...(Args) <= 9,
                "strings::Substitute takes at most 9 arguments");
  std::string result;
  SubstituteAndAppend(&result, format, args...);
  return result;
}

}  // namespace strings

#endif  // STRINGS_SUBSTITUTE_H_
