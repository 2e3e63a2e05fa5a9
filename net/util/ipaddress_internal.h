// Shared by the sources of the address values only; not for callers.
#ifndef NET_UTIL_IPADDRESS_INTERNAL_H_
#define NET_UTIL_IPADDRESS_INTERNAL_H_

#include "base/log_message.h"
#include "base/log_severity.h"

// A debug-fatal report: a FATAL-severity line that ends the process unless
// exiting on debug-fatal messages has been switched off, after which the
// caller goes on to its fallback.
#define IPADDRESS_DFATAL \
  ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::FATAL).stream()

#endif  // NET_UTIL_IPADDRESS_INTERNAL_H_
