// Facts about the running process that the rest of the system asks for:
// the host's short name, the working directory, and the address-space
// limit derived from physical memory.
//
//   const char* host = Hostname();
//
// Hostname is safe from any thread (the first call computes the name);
// the others read or change process-wide state as the kernel does.
#ifndef BASE_PROCESS_FACTS_H_
#define BASE_PROCESS_FACTS_H_

#include <string>

#include "base/integral_types.h"

// The host name, without the site's production domain suffix when it
// ends with exactly that; computed once and kept.
const char* Hostname();

// The working directory into *dir; false (and *dir unchanged) when getcwd
// fails for another reason than a short buffer.
bool GetCurrentDirectory(std::string* dir);

// Sets RLIMIT_AS (soft and hard) to physical memory × fraction, × 1, 0.95,
// 0.90 or 0.85 by the process id modulo 4 when vary_by_pid, capped at
// 2147483647 × that factor with two WARNINGs. fraction below 0.01 is a
// CHECK failure. Returns the setrlimit result.
int LimitPhysicalMemory(double fraction, bool vary_by_pid);

// The RLIMIT_AS soft limit, or 0 when it cannot be read.
int64 GetPhysicalMemoryLimit();

namespace base {
namespace internal {

// name without the production domain suffix when its text from the first
// '.' on is exactly that suffix; otherwise name.
std::string ShortHostname(const char* name);

}  // namespace internal
}  // namespace base

#endif  // BASE_PROCESS_FACTS_H_
