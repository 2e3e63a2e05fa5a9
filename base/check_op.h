// The comparison, C-string and not-null checks behind CHECK_EQ and its
// siblings, CHECK_STREQ and CHECK_NOTNULL (the macros are in
// base/logging.h).
//
// A passing check costs its one comparison: nothing is allocated or
// formatted. A failing one builds, on the heap, the text
//   <expression> (<first value> vs. <second value>)
// with each operand printed by its own type (MakeCheckOpValueString), and
// hands it to a FATAL message, which ends the process; the text is never
// freed. No shared state: any thread may check at any time.
#ifndef BASE_CHECK_OP_H_
#define BASE_CHECK_OP_H_

#include <string.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>

#include "base/log_message.h"
#include "base/macros.h"

// The failure text of a check, or null when the check passed. Owns
// nothing: the text lives until the process ends.
struct CheckOpString {
  CheckOpString(std::string* str) : text_(str) {}  // NOLINT: implicit by design
  explicit operator bool() const { return PREDICT_FALSE(text_ != nullptr); }
  std::string* text_;
};

// Writes v's text in check failures to os: v's own operator<<, with these
// exceptions, defined beside the logging core: printable characters (32 to
// 126) between single quotes and other characters as "char value ",
// "signed char value " or "unsigned char value " and their number; a
// literal nullptr as "nullptr"; a null C string as "(null)"; a character
// array up to its first NUL but never past its end; signed char pointers
// as addresses; enumerations without an operator<< as their integer.
template <typename T>
void MakeCheckOpValueString(std::ostream* os, const T& v) {
  base_logging::internal::WriteToStream(*os, v);
}
template <size_t N>
void MakeCheckOpValueString(std::ostream* os, const char (&v)[N]) {
  os->write(v, static_cast<std::streamsize>(strnlen(v, N)));
}
template <>
void MakeCheckOpValueString(std::ostream* os, char* const& v);
template <>
void MakeCheckOpValueString(std::ostream* os, const char* const& v);
template <>
void MakeCheckOpValueString(std::ostream* os, const char& v);
template <>
void MakeCheckOpValueString(std::ostream* os, const signed char& v);
template <>
void MakeCheckOpValueString(std::ostream* os, const unsigned char& v);
template <>
void MakeCheckOpValueString(std::ostream* os, const std::nullptr_t& v);
template <>
void MakeCheckOpValueString(std::ostream* os, signed char* const& v);
template <>
void MakeCheckOpValueString(std::ostream* os, const signed char* const& v);

namespace base {

// Builds the failure text of one comparison check in a string stream.
class CheckOpMessageBuilder {
 public:
  // Starts the text with exprtext and " (".
  explicit CheckOpMessageBuilder(const char* exprtext);
  ~CheckOpMessageBuilder();
  CheckOpMessageBuilder(const CheckOpMessageBuilder&) = delete;
  CheckOpMessageBuilder& operator=(const CheckOpMessageBuilder&) = delete;

  // The stream for the first operand.
  std::ostream* ForVar1();
  // Writes " vs. " and returns the stream for the second operand.
  std::ostream* ForVar2();
  // Writes ")" and returns the whole text in a new string the caller owns.
  std::string* NewString();

 private:
  std::ostringstream* stream_;
};

}  // namespace base

// exprtext + " (" + v1 + " vs. " + v2 + ")", in a new string the caller
// owns. Out of line, so that the passing path stays small.
template <typename T1, typename T2>
ATTRIBUTE_NOINLINE ATTRIBUTE_COLD std::string* MakeCheckOpString(const T1& v1, const T2& v2,
                                                                 const char* exprtext) {
  base::CheckOpMessageBuilder builder(exprtext);
  MakeCheckOpValueString(builder.ForVar1(), v1);
  MakeCheckOpValueString(builder.ForVar2(), v2);
  return builder.NewString();
}

// The comparisons use the language's own operators on the operands' own
// types, mixed signedness included: a check of -1 against an unsigned value
// compares as unsigned, exactly as the same comparison in the caller would.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#define QUARROW_DEFINE_CHECK_OP_IMPL(name, op)                                   \
  template <typename T1, typename T2>                                          \
  inline std::string* name##Impl(const T1& v1, const T2& v2, const char* exprtext) { \
    if (PREDICT_TRUE(v1 op v2)) return nullptr;                                \
    return MakeCheckOpString(v1, v2, exprtext);                                \
  }                                                                            \
  inline std::string* name##Impl(int v1, int v2, const char* exprtext) {       \
    return name##Impl<int, int>(v1, v2, exprtext);                             \
  }
QUARROW_DEFINE_CHECK_OP_IMPL(Check_EQ, ==)
QUARROW_DEFINE_CHECK_OP_IMPL(Check_NE, !=)
QUARROW_DEFINE_CHECK_OP_IMPL(Check_LE, <=)
QUARROW_DEFINE_CHECK_OP_IMPL(Check_LT, <)
QUARROW_DEFINE_CHECK_OP_IMPL(Check_GE, >=)
QUARROW_DEFINE_CHECK_OP_IMPL(Check_GT, >)
#undef QUARROW_DEFINE_CHECK_OP_IMPL
#pragma GCC diagnostic pop

// Operands of the integral types reach the comparison as copies (so that
// static constants need no definition); any other operand by reference, so
// class operands are not copied.
template <typename T>
inline const T& GetReferenceableValue(const T& t) {
  return t;
}
inline char GetReferenceableValue(char t) { return t; }
inline unsigned char GetReferenceableValue(unsigned char t) { return t; }
inline short GetReferenceableValue(short t) { return t; }
inline unsigned short GetReferenceableValue(unsigned short t) { return t; }
inline int GetReferenceableValue(int t) { return t; }
inline unsigned int GetReferenceableValue(unsigned int t) { return t; }
inline long GetReferenceableValue(long t) { return t; }
inline unsigned long GetReferenceableValue(unsigned long t) { return t; }
inline long long GetReferenceableValue(long long t) { return t; }
inline unsigned long long GetReferenceableValue(unsigned long long t) { return t; }

// The C-string checks: null when the check passes, else the text
// "<PREFIX> failed: <names> (<s1> vs. <s2>)" in a new string. Two strings
// are equal when they are the same pointer (two nulls too) or both are
// non-null with the same contents (ignoring case for the strcasecmp forms).
std::string* CheckstrcmptrueImpl(const char* s1, const char* s2, const char* names);
std::string* CheckstrcmpfalseImpl(const char* s1, const char* s2, const char* names);
std::string* CheckstrcasecmptrueImpl(const char* s1, const char* s2, const char* names);
std::string* CheckstrcasecmpfalseImpl(const char* s1, const char* s2, const char* names);

// Returns t, forwarded with its value category, when it is not null;
// otherwise opens a FATAL message "Check failed: <names> " at file:line,
// which ends the process. t may be a raw pointer or an owning smart pointer.
template <typename T>
T&& CheckNotNull(const char* file, int line, const char* names, T&& t) {
  if (PREDICT_FALSE(t == nullptr)) {
    base_logging::LogMessageFatal(file, line, CheckOpString(new std::string(names)));
  }
  return std::forward<T>(t);
}

#endif  // BASE_CHECK_OP_H_
