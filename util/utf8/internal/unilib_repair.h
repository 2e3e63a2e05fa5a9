// The shared first step of UniLib's conversions: text that is not
// structurally valid is reported once and replaced by a repaired copy.
#ifndef UTIL_UTF8_INTERNAL_UNILIB_REPAIR_H_
#define UTIL_UTF8_INTERNAL_UNILIB_REPAIR_H_

#include <string>

#include "strings/stringpiece.h"

namespace unilib_internal {

// src itself when it is structurally valid. Otherwise logs "Invalid UTF-8: "
// and the hex-escaped text at ERROR, stores the text with every offending
// byte replaced by a space in *repaired and returns that.
StringPiece ValidOrRepaired(StringPiece src, std::string* repaired);

}  // namespace unilib_internal

#endif  // UTIL_UTF8_INTERNAL_UNILIB_REPAIR_H_
