#include "stats/ravlin/util/pre_hashed_string.h"

#include "base/logging.h"
#include "util/hash/cairn_hash.h"

namespace stats_ravlin {
namespace util {
namespace internal {

uint64 HashString64(StringPiece s) {
  return util_hash::CairnHash64(s.data(), static_cast<size_t>(s.size()));
}

}  // namespace internal

PreHashedStringPiece::PreHashedStringPiece(StringPiece s, uint64 hash64)
    : PreHashedBase(hash64), piece_(s) {
  CHECK(internal::HashString64(s) == hash64) << "Hash mismatch: " << s;
}

}  // namespace util
}  // namespace stats_ravlin
