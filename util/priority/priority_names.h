// The named priorities ("besteffort" 10, "expedited" 50, "assured" 100):
// the table of names, mapping any value onto a named one, value to name,
// and the hooks by which a util::Priority flag is parsed and printed.
//
//   util::Priority p = util::CanonicalizePriority(raw);   // 10, 50 or 100
//   const char* name = util::Priority2String(p);          // "expedited"
//
// Pure functions over constant data; any thread.
#ifndef UTIL_PRIORITY_PRIORITY_NAMES_H_
#define UTIL_PRIORITY_PRIORITY_NAMES_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "util/priority/priority.h"

namespace util {

struct PriorityName {
  int32_t value;
  const char* name;
};

// The three named priorities, in increasing value.
extern const PriorityName priority_names[3];

// Clears out and appends 10, 50 and 100.
void GetAllPriorities(std::vector<Priority>* out);

// The named value at or below p; 10 for anything below 10.
Priority CanonicalizePriority(Priority p);

// The name of p when p is one of the three values, else null.
const char* Priority2String(Priority p);

// Flag hooks: an exact, case-sensitive name; *error is left alone.
bool ParseFlag(const std::string& text, Priority* p, std::string* error);
// The name, or the decimal value when p has none.
std::string UnparseFlag(Priority p);

}  // namespace util

#endif  // UTIL_PRIORITY_PRIORITY_NAMES_H_
