// The process-wide IPv6 switches. experimental_prefer_ipv6 makes code that
// chooses among addresses prefer IPv6; setting it also sets
// experimental_support_ipv6.
//
//   if (FLAGS_experimental_prefer_ipv6) ...
//
// Read like any flag; the flag library serialises changes.
#ifndef NET_IPV6_FLAGS_FLAGS_H_
#define NET_IPV6_FLAGS_FLAGS_H_

#include "base/commandlineflags_declare.h"

DECLARE_bool(experimental_support_ipv6);
DECLARE_bool(experimental_prefer_ipv6);

#endif  // NET_IPV6_FLAGS_FLAGS_H_
