#include "stats/ravlin/tagging/common.h"

namespace stats_ravlin {
namespace tagging {

const util::PreHashedStringPiece kOriginator("originator");
const util::PreHashedStringPiece kCaller("caller");
const util::PreHashedStringPiece kMethod("method");
const util::PreHashedStringPiece kCID("cid");

const uint64 kOcmHashes[3] = {kOriginator.hash64(), kCaller.hash64(), kMethod.hash64()};

Mutex g_mu(base::LINKER_INITIALIZED);

}  // namespace tagging
}  // namespace stats_ravlin
