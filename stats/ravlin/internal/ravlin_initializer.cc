// The stats context's module initialiser, run by start-up after the flags
// are parsed. The shared empty string comes first: every default
// UnsafeSharedString points at it.
#include "base/tavrel_initializer.h"
#include "stats/ravlin/util/unsafe_shared_string.h"

REGISTER_MODULE_INITIALIZER(ravlin, { stats_ravlin::util::UnsafeSharedString::StaticInit(); });
