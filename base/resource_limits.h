// The address-space limit of the process, from the flag
// virtual_memory_limit_mb (MiB; none when not positive). The module
// initializer "resource" applies it during start-up, after the change of
// root and user. Start-up thread only.
#ifndef BASE_RESOURCE_LIMITS_H_
#define BASE_RESOURCE_LIMITS_H_

#include "base/commandlineflags_declare.h"

DECLARE_int32(virtual_memory_limit_mb);

// Sets RLIMIT_AS (soft and hard) to the flag's value in bytes; a failure
// is fatal.
void InitResourceLimits();

#endif  // BASE_RESOURCE_LIMITS_H_
