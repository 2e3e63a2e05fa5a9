// Glob matching of counted strings, for the per-module verbosity patterns
// of VLOG: '*' matches any run of characters ('/' included, also none), '?'
// any one character, every other character itself; the whole text must
// match. Allocates nothing and takes no lock.
//
//   SafeFNMatch_("net/*", 5, "net/base/x", 10)   // true
#ifndef BASE_SAFE_FNMATCH_H_
#define BASE_SAFE_FNMATCH_H_

#include <stddef.h>

// True when every character of the counted text is '*' (also for length 0).
bool AllStars(const char* text, size_t length);

bool SafeFNMatch_(const char* pattern, size_t pattern_length, const char* text,
                  size_t text_length);

#endif  // BASE_SAFE_FNMATCH_H_
