// UniLib: tests of UTF-8 text that callers run before they trust it.
//
//   if (!UniLib::IsStructurallyValid(text)) LOG(WARNING) << "not UTF-8";
//
// Structurally valid text is well-formed UTF-8: no stray continuation
// bytes, no truncated or overlong sequences, nothing above U+10FFFF and no
// encoded surrogates. Pure functions; any thread.
#ifndef UTIL_UTF8_INTERNAL_UNILIB_H_
#define UTIL_UTF8_INTERNAL_UNILIB_H_

#include "strings/stringpiece.h"

namespace UniLib {

// Length of the longest structurally valid prefix; it ends at the start of
// the first offending character.
int SpanStructurallyValid(const char* src, int byte_length);
inline int SpanStructurallyValid(StringPiece src) {
  return SpanStructurallyValid(src.data(), static_cast<int>(src.size()));
}

// True when the whole text is structurally valid.
inline bool IsStructurallyValid(const char* src, int byte_length) {
  return SpanStructurallyValid(src, byte_length) == byte_length;
}
inline bool IsStructurallyValid(StringPiece src) {
  return IsStructurallyValid(src.data(), static_cast<int>(src.size()));
}

}  // namespace UniLib

#endif  // UTIL_UTF8_INTERNAL_UNILIB_H_
