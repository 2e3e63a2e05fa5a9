// Backslash escaping of a chosen set of bytes (declared in strings/escaping.h).
#include "strings/escaping.h"

#include "strings/charset.h"

namespace strings {

void BackslashEscape(StringPiece src, const CharSet& to_escape,
                     std::string* dest) {
  dest->reserve(dest->size() + static_cast<size_t>(src.size()));
  for (char c : src) {
    if (to_escape.Test(c)) dest->push_back('\\');
    dest->push_back(c);
  }
}

std::string BackslashEscape(StringPiece src, const CharSet& to_escape) {
  std::string dest;
  BackslashEscape(src, to_escape, &dest);
  return dest;
}

void BackslashUnescape(StringPiece src, const CharSet& to_unescape,
                       std::string* dest) {
  dest->reserve(dest->size() + static_cast<size_t>(src.size()));
  bool pending = false;
  for (char c : src) {
    if (!pending) {
      if (c == '\\') {
        pending = true;
      } else {
        dest->push_back(c);
      }
    } else if (to_unescape.Test(c)) {
      dest->push_back(c);
      pending = false;
    } else if (c != '\\') {
      dest->push_back('\\');
      dest->push_back(c);
      pending = false;
    } else {
      // An escaping backslash that escapes nothing; the new one is pending.
      dest->push_back('\\');
    }
  }
  if (pending) dest->push_back('\\');
}

std::string BackslashUnescape(StringPiece src, const CharSet& to_unescape) {
  std::string dest;
  BackslashUnescape(src, to_unescape, &dest);
  return dest;
}

const char* BackslashUnescapedFindIter(const char* begin, const char* end,
                                       const CharSet& set) {
  const bool backslash_in_set = set.Test('\\');
  const char* run_start = nullptr;
  bool after_backslash = false;
  for (const char* p = begin; p != end; ++p) {
    const char c = *p;
    if (!after_backslash) {
      if (c == '\\') {
        run_start = p;
        after_backslash = true;
      } else if (set.Test(c)) {
        return p;
      }
    } else if (!backslash_in_set) {
      after_backslash = false;  // this byte is escaped
    } else if (c == '\\') {
      // The run goes on.
    } else if ((p - run_start) % 2 == 1) {
      // Escaped by the run's last backslash.
      if (!set.Test(c)) return p - 1;
    } else {
      if (set.Test(c)) return p;
      after_backslash = false;
    }
  }
  if (after_backslash && backslash_in_set && (end - run_start) % 2 == 1) {
    return end - 1;
  }
  return end;
}

ptrdiff_t BackslashUnescapedFind(StringPiece src, const CharSet& set) {
  const char* found = BackslashUnescapedFindIter(src.begin(), src.end(), set);
  return found == src.end() ? -1 : found - src.begin();
}

}  // namespace strings
