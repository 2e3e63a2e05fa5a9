// strings::FastStringMatcher finds one fixed pattern in texts, skipping up
// to 255 bytes after each failed window by a table built once per pattern.
//
//   strings::FastStringMatcher m("needle");
//   const char* hit = m.MatchOne(text);
//
// Immutable after construction; any thread.
#ifndef STRINGS_FAST_STRING_MATCHER_H_
#define STRINGS_FAST_STRING_MATCHER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "strings/stringpiece.h"

namespace strings {

class FastStringMatcher {
 public:
  // pattern must not be empty (CHECKed).
  explicit FastStringMatcher(StringPiece pattern);

  // The first match, or null.
  const char* MatchOne(StringPiece input) const;
  // Every match in order, overlapping ones included.
  std::vector<const char*> MatchAll(StringPiece input) const;

 private:
  void InitSkipTable();
  // The first match at or after start, or null.
  const char* MatchFrom(const char* start, const char* end) const;

  std::string pattern_;
  uint8_t skip_[256];
};

}  // namespace strings

#endif  // STRINGS_FAST_STRING_MATCHER_H_
