// The copy rate limit of the file library: the process-wide cap on copy
// transfers, in KiB per second, that every bandwidth throttle applies
// through BandwidthLimit::CleanUpRate (net/base/bandwidth_limit.h). It may
// be changed at any time, from any thread; each rate computation reads it
// once.
#ifndef FILE_BANDWIDTHLIMIT_RATELIMIT_H_
#define FILE_BANDWIDTHLIMIT_RATELIMIT_H_

#include "base/commandlineflags_declare.h"

DECLARE_int64(copy_bwlimit);

#endif  // FILE_BANDWIDTHLIMIT_RATELIMIT_H_
