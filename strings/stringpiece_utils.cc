#include "strings/stringpiece_utils.h"

#include <string>

#include "strings/ascii_ctype.h"
#include "strings/memutil.h"
#include "strings/numbers.h"

namespace strings {

stringpiece_ssize_type RemoveLeadingWhitespace(StringPiece* s) {
  stringpiece_ssize_type count = 0;
  while (count < s->size() && ascii_isspace((*s)[count])) ++count;
  s->remove_prefix(count);
  return count;
}

stringpiece_ssize_type RemoveTrailingWhitespace(StringPiece* s) {
  stringpiece_ssize_type count = 0;
  while (count < s->size() && ascii_isspace((*s)[s->size() - 1 - count])) {
    ++count;
  }
  s->remove_suffix(count);
  return count;
}

stringpiece_ssize_type RemoveWhitespaceContext(StringPiece* s) {
  const stringpiece_ssize_type leading = RemoveLeadingWhitespace(s);
  return leading + RemoveTrailingWhitespace(s);
}

stringpiece_ssize_type RemoveUntil(StringPiece* s, char c) {
  const StringPiece::size_type pos = s->find(c);
  const stringpiece_ssize_type count =
      pos == StringPiece::npos ? s->size()
                               : static_cast<stringpiece_ssize_type>(pos) + 1;
  s->remove_prefix(count);
  return count;
}

bool ConsumeLeadingDigits(StringPiece* s, uint64* value) {
  const char* p = s->data();
  const char* const end = p + s->size();
  if (p == end || !ascii_isdigit(*p)) return false;
  uint64 v = 0;
  for (; p < end && ascii_isdigit(*p); ++p) {
    const uint64 next = v * 10 + static_cast<uint64>(*p - '0');
    // Any wrap-around leaves the new value below eight times the old one.
    if (next / 8 < v) return false;
    v = next;
  }
  s->remove_prefix(p - s->data());
  *value = v;
  return true;
}

bool ConsumePrefix(StringPiece* s, StringPiece prefix) {
  if (!s->starts_with(prefix)) return false;
  s->remove_prefix(prefix.size());
  return true;
}

bool ConsumeCasePrefix(StringPiece* s, StringPiece prefix) {
  if (!StartsWithIgnoreCase(*s, prefix)) return false;
  s->remove_prefix(prefix.size());
  return true;
}

bool EqualIgnoreCase(StringPiece a, StringPiece b) {
  return a.size() == b.size() &&
         memcasecmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0;
}

bool StartsWithIgnoreCase(StringPiece text, StringPiece prefix) {
  return text.size() >= prefix.size() &&
         memcasecmp(text.data(), prefix.data(),
                    static_cast<size_t>(prefix.size())) == 0;
}

bool EndsWithIgnoreCase(StringPiece text, StringPiece suffix) {
  return text.size() >= suffix.size() &&
         memcasecmp(text.data() + (text.size() - suffix.size()), suffix.data(),
                    static_cast<size_t>(suffix.size())) == 0;
}

StringPiece::size_type FindIgnoreCase(StringPiece haystack,
                                      StringPiece needle) {
  const size_t nlen = static_cast<size_t>(needle.size());
  for (stringpiece_ssize_type pos = 0; haystack.size() - pos >= needle.size();
       ++pos) {
    if (memcasecmp(haystack.data() + pos, needle.data(), nlen) == 0) {
      return static_cast<StringPiece::size_type>(pos);
    }
  }
  return StringPiece::npos;
}

StringPiece FindLongestCommonPrefix(StringPiece a, StringPiece b) {
  if (a.empty() || b.empty()) return StringPiece();
  const stringpiece_ssize_type limit = a.size() < b.size() ? a.size() : b.size();
  stringpiece_ssize_type n = 0;
  while (n < limit && a[n] == b[n]) ++n;
  return StringPiece(a.data(), n);
}

int32 ParseInt32Prefix(StringPiece text, size_t* consumed, int base) {
  const std::string copy = text.ToString();
  char* end = nullptr;
  const int32 value = strto32(copy.c_str(), &end, base);
  if (consumed != nullptr) *consumed = static_cast<size_t>(end - copy.c_str());
  return value;
}

int64 ParseInt64Prefix(StringPiece text, size_t* consumed, int base) {
  const std::string copy = text.ToString();
  char* end = nullptr;
  const int64 value = strto64(copy.c_str(), &end, base);
  if (consumed != nullptr) *consumed = static_cast<size_t>(end - copy.c_str());
  return value;
}

size_t StringPieceCaseHash::operator()(StringPiece sp) const {
  uint64 h = 0;
  for (char c : sp) {
    h = 5 * h + static_cast<unsigned char>(ascii_tolower(c));
  }
  return static_cast<size_t>(h);
}

}  // namespace strings
