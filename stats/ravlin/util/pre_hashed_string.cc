#include "stats/ravlin/util/pre_hashed_string.h"

#include "base/logging.h"

namespace stats_ravlin {
namespace util {

PreHashedStringPiece::PreHashedStringPiece(StringPiece s, uint64 hash64)
    : PreHashedBase(hash64), piece_(s) {
  CHECK(internal::HashString64(s) == hash64) << "Hash mismatch: " << s;
}

}  // namespace util
}  // namespace stats_ravlin
