// What the sources of the tag store share: the pre-hashed keys of the
// originator, caller and method (the OCM keys) and of the CID, and the tag
// store's process-wide lock.
//
//   if (key == kMethod) ...              // compares hashes
//   MutexLock l(&g_mu);
//
// The constants are built by this source's static initialiser; g_mu works
// before static initialisation.
#ifndef STATS_RAVLIN_TAGGING_COMMON_H_
#define STATS_RAVLIN_TAGGING_COMMON_H_

#include "base/integral_types.h"
#include "base/mutex.h"
#include "stats/ravlin/util/pre_hashed_string.h"

namespace stats_ravlin {
namespace tagging {

extern const util::PreHashedStringPiece kOriginator;  // "originator"
extern const util::PreHashedStringPiece kCaller;      // "caller"
extern const util::PreHashedStringPiece kMethod;      // "method"
extern const util::PreHashedStringPiece kCID;         // "cid"

// The hashes of kOriginator, kCaller and kMethod, in that order.
extern const uint64 kOcmHashes[3];

// The tag store's lock: initialisation and maintenance.
extern Mutex g_mu;

}  // namespace tagging
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_TAGGING_COMMON_H_
