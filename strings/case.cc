#include "strings/case.h"

#include "strings/ascii_ctype.h"
#include "strings/charset.h"
#include "strings/memutil.h"

void LowerString(char* s) {
  for (; *s != '\0'; ++s) *s = ascii_tolower(*s);
}

void UpperString(char* s) {
  for (; *s != '\0'; ++s) *s = ascii_toupper(*s);
}

void LowerString(std::string* s) {
  for (char& c : *s) c = ascii_tolower(c);
}

void UpperString(std::string* s) {
  for (char& c : *s) c = ascii_toupper(c);
}

void LowerStringToBuf(const char* s, char* buf, int n) {
  for (int i = 0; i < n - 1; ++i) {
    const char c = s[i];
    buf[i] = ascii_tolower(c);
    if (c == '\0') return;
  }
  if (n > 0) buf[n - 1] = '\0';
}

void UpperStringToBuf(const char* s, char* buf, int n) {
  for (int i = 0; i < n - 1; ++i) {
    const char c = s[i];
    buf[i] = ascii_toupper(c);
    if (c == '\0') return;
  }
  if (n > 0) buf[n - 1] = '\0';
}

namespace strings {

std::string ToLower(StringPiece s) {
  std::string result = s.ToString();
  LowerString(&result);
  return result;
}

std::string ToUpper(StringPiece s) {
  std::string result = s.ToString();
  UpperString(&result);
  return result;
}

}  // namespace strings

void TitlecaseString(std::string* s, StringPiece delimiters) {
  const strings::CharSet delimiter_set(delimiters);
  bool upper_next = true;
  for (char& c : *s) {
    if (upper_next) c = ascii_toupper(c);
    upper_next = delimiter_set.Test(c);
  }
}

CapsType GetCapitalization(StringPiece s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  auto is_letter = [](char c) { return ascii_isupper(c) || ascii_islower(c); };

  while (p < end && !is_letter(*p)) ++p;
  if (p == end) return kCapsNoAlpha;
  const bool first_lower = ascii_islower(*p);
  ++p;

  while (p < end && !is_letter(*p)) ++p;
  if (p == end) return first_lower ? kCapsLower : kCapsUpper;
  const bool second_upper = ascii_isupper(*p);
  if (first_lower && second_upper) return kCapsMixed;

  for (; p < end; ++p) {
    if ((second_upper && ascii_islower(*p)) ||
        (!second_upper && ascii_isupper(*p))) {
      return kCapsMixed;
    }
  }
  if (second_upper) return kCapsUpper;
  return first_lower ? kCapsLower : kCapsFirst;
}

int CaseCompare(StringPiece a, StringPiece b) {
  const stringpiece_ssize_type min_size =
      a.size() < b.size() ? a.size() : b.size();
  const int r =
      memcasecmp(a.data(), b.data(), static_cast<size_t>(min_size));
  if (r != 0) return r;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}
