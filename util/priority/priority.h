// Named request priorities ("besteffort", "expedited", "assured") and their
// conversion to and from the request priority that requests carry.
//
//   util::Priority p;
//   if (util::String2Priority(flag_value, &p)) rpc->set_priority(
//       util::Priority2RequestPriority(p));
//
// Pure functions; any thread. An unmapped value is a fatal error.
#ifndef UTIL_PRIORITY_PRIORITY_H_
#define UTIL_PRIORITY_PRIORITY_H_

#include "base/request_priority.h"

namespace util {

enum Priority : int {
  besteffort = 10,
  expedited = 50,
  assured = 100,
};

// Exact, case-sensitive look-up of the name; false leaves *priority alone.
bool String2Priority(const char* name, Priority* priority);

// besteffort, expedited and assured go to classes 0, 2 and 4, critical.
base::RequestPriority Priority2RequestPriority(Priority priority);
// Class 0 is besteffort, 2 expedited, 4 and 6 assured; the critical bit is
// ignored.
Priority RequestPriority2Priority(base::RequestPriority request_priority);

}  // namespace util

#endif  // UTIL_PRIORITY_PRIORITY_H_
