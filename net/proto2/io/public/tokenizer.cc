#include "net/proto2/io/public/tokenizer.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>

#include "base/c_locale.h"

namespace proto2 {
namespace io {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsAlphanumeric(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

}  // namespace

bool Tokenizer::IsIdentifier(const std::string& text) {
  if (text.empty() || !IsLetter(text[0])) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (!IsAlphanumeric(text[i])) return false;
  }
  return true;
}

double NoLocaleStrtod(const char* text, char** end) {
  // Converting in the C locale gives the value and stopping point that the
  // process locale would give with '.' as its radix.
  return strtod_l(text, end, base::CLocale());
}

float SafeDoubleToFloat(double value) {
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace io
}  // namespace proto2
