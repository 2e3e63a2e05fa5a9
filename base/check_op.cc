#include "base/check_op.h"

#include <string.h>
#include <strings.h>

#include <ostream>
#include <sstream>

namespace {

// A character operand: quoted when printable, else its kind and number.
void WriteCharOperand(std::ostream* os, int value, const char* kind) {
  if (value >= 32 && value <= 126) {
    (*os) << "'" << static_cast<char>(value) << "'";
  } else {
    (*os) << kind << " value " << value;
  }
}

// The text of a failed C-string check.
std::string* CheckstrFailure(const char* prefix, const char* s1, const char* s2,
                             const char* names) {
  std::ostringstream ss;
  ss << prefix << names << " (" << (s1 != nullptr ? s1 : "(null)") << " vs. "
     << (s2 != nullptr ? s2 : "(null)") << ")";
  return new std::string(ss.str());
}

bool StringsEqual(const char* s1, const char* s2) {
  if (s1 == s2) return true;
  return s1 != nullptr && s2 != nullptr && strcmp(s1, s2) == 0;
}

bool StringsEqualIgnoringCase(const char* s1, const char* s2) {
  if (s1 == s2) return true;
  return s1 != nullptr && s2 != nullptr && strcasecmp(s1, s2) == 0;
}

}  // namespace

template <>
void MakeCheckOpValueString(std::ostream* os, const char& v) {
  WriteCharOperand(os, static_cast<unsigned char>(v), "char");
}

template <>
void MakeCheckOpValueString(std::ostream* os, const signed char& v) {
  WriteCharOperand(os, v, "signed char");
}

template <>
void MakeCheckOpValueString(std::ostream* os, const unsigned char& v) {
  WriteCharOperand(os, v, "unsigned char");
}

template <>
void MakeCheckOpValueString(std::ostream* os, char* const& v) {
  (*os) << (v != nullptr ? v : "(null)");
}

template <>
void MakeCheckOpValueString(std::ostream* os, const char* const& v) {
  (*os) << (v != nullptr ? v : "(null)");
}

template <>
void MakeCheckOpValueString(std::ostream* os, const std::nullptr_t&) {
  (*os) << "nullptr";
}

template <>
void MakeCheckOpValueString(std::ostream* os, signed char* const& v) {
  (*os) << static_cast<const void*>(v);
}

template <>
void MakeCheckOpValueString(std::ostream* os, const signed char* const& v) {
  (*os) << static_cast<const void*>(v);
}

namespace base {

CheckOpMessageBuilder::CheckOpMessageBuilder(const char* exprtext)
    : stream_(new std::ostringstream) {
  *stream_ << exprtext << " (";
}

CheckOpMessageBuilder::~CheckOpMessageBuilder() { delete stream_; }

std::ostream* CheckOpMessageBuilder::ForVar1() { return stream_; }

std::ostream* CheckOpMessageBuilder::ForVar2() {
  *stream_ << " vs. ";
  return stream_;
}

std::string* CheckOpMessageBuilder::NewString() {
  *stream_ << ")";
  return new std::string(stream_->str());
}

}  // namespace base

std::string* CheckstrcmptrueImpl(const char* s1, const char* s2, const char* names) {
  if (StringsEqual(s1, s2)) return nullptr;
  return CheckstrFailure("CHECK_STREQ failed: ", s1, s2, names);
}

std::string* CheckstrcmpfalseImpl(const char* s1, const char* s2, const char* names) {
  if (!StringsEqual(s1, s2)) return nullptr;
  return CheckstrFailure("CHECK_STRNE failed: ", s1, s2, names);
}

std::string* CheckstrcasecmptrueImpl(const char* s1, const char* s2, const char* names) {
  if (StringsEqualIgnoringCase(s1, s2)) return nullptr;
  return CheckstrFailure("CHECK_STRCASEEQ failed: ", s1, s2, names);
}

std::string* CheckstrcasecmpfalseImpl(const char* s1, const char* s2, const char* names) {
  if (!StringsEqualIgnoringCase(s1, s2)) return nullptr;
  return CheckstrFailure("CHECK_STRCASENE failed: ", s1, s2, names);
}
