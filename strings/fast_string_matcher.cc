#include "strings/fast_string_matcher.h"

#include <algorithm>

#include "base/logging.h"
#include "strings/fastmem.h"

namespace strings {

FastStringMatcher::FastStringMatcher(StringPiece pattern)
    : pattern_(pattern.data(), static_cast<size_t>(pattern.size())) {
  CHECK_GE(pattern_.length(), 1);
  InitSkipTable();
}

void FastStringMatcher::InitSkipTable() {
  const size_t m = pattern_.size();
  const size_t d = std::min<size_t>(255, m + 1);
  std::fill(skip_, skip_ + 256, static_cast<uint8_t>(d));
  for (size_t i = 0; i < m; ++i) {
    skip_[static_cast<unsigned char>(pattern_[i])] =
        static_cast<uint8_t>(std::min(d, m - i));
  }
}

const char* FastStringMatcher::MatchFrom(const char* start, const char* end) const {
  const size_t m = pattern_.size();
  if (static_cast<size_t>(end - start) < m) return nullptr;
  const char* const last = end - m;
  const char* const pattern = pattern_.data();
  for (const char* window = start;;) {
    if (window[0] == pattern[0] &&
        (m < 2 || (window[1] == pattern[1] && memeq(window + 2, pattern + 2, m - 2)))) {
      return window;
    }
    if (window == last) return nullptr;
    const size_t skip = skip_[static_cast<unsigned char>(window[m])];
    if (static_cast<size_t>(last - window) < skip) return nullptr;
    window += skip;
  }
}

const char* FastStringMatcher::MatchOne(StringPiece input) const {
  return MatchFrom(input.begin(), input.end());
}

std::vector<const char*> FastStringMatcher::MatchAll(StringPiece input) const {
  std::vector<const char*> matches;
  for (const char* hit = MatchFrom(input.begin(), input.end()); hit != nullptr;
       hit = MatchFrom(hit + 1, input.end())) {
    matches.push_back(hit);
  }
  return matches;
}

}  // namespace strings
