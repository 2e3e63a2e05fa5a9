// Process-unique 64-bit identifiers for RPC channels, calls, streams,
// request tracking and metric sets. Each thread hands out batches of 4096
// identifiers that share a random 52-bit prefix and differ in their low 12
// bits; a new batch takes a process-wide lock once to advance a hash chain
// seeded from host, time and process id. Two threads' batches collide only
// by hash collision. Thread-safe.
#ifndef UTIL_RANDOM_GLOBAL_ID_H_
#define UTIL_RANDOM_GLOBAL_ID_H_

#include "base/integral_types.h"

namespace util {
namespace random {

uint64 NewGlobalID();
// Starts a new batch for the calling thread at once.
void ResetPerThreadGlobalIDGenerator();

}  // namespace random
}  // namespace util

#endif  // UTIL_RANDOM_GLOBAL_ID_H_
