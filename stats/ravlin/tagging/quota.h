// Per-epoch quotas of incoming tag values: within one stats epoch each
// incoming tag key may bring at most its quota of distinct values into the
// aggregated statistics; further values become "DefaultTag" or are
// dropped. The stats epoch owns one Quota and asks one Enforcer per tag
// list:
//
//   Quota::Enforcer enforcer = quota.GetEnforcer();
//   for (const auto& [key, value] : tags) {
//     StringPiece kept = enforcer.ConsiderKeyValue(key, value);
//     if (kept.empty()) continue;   // dropped
//     ...
//   }
//
// Quotas come from flags read at construction: the default
// (ravlin_service_quota_for_incoming_tags) and per-key "key:quota" lists;
// -1 is unlimited. Enforcement starts once more than
// ravlin_tags_per_delta_before_quota tag lists have been considered.
// Values are told apart by a hash of key and value.
//
// Not thread-safe: the thread that processes the epoch uses the quota and
// its enforcers.
#ifndef STATS_RAVLIN_TAGGING_QUOTA_H_
#define STATS_RAVLIN_TAGGING_QUOTA_H_

#include <list>
#include <map>
#include <string>

#include "base/integral_types.h"
#include "stats/ravlin/util/pre_hashed_string.h"
#include "strings/stringpiece.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"
#include "util/vorl/inlined_vector.h"

namespace stats_ravlin {
namespace tagging {

// The value that stands for the values of a key over its quota.
inline constexpr char kOverQuotaTagValue[] = "DefaultTag";

class Quota {
 public:
  class Enforcer {
   public:
    // The value to use: value itself, "DefaultTag" for the first
    // over-quota value of a key in this tag list, or empty (drop the tag)
    // for any further one.
    StringPiece ConsiderKeyValue(const util::PreHashedStringPiece& key, StringPiece value);

   private:
    friend class Quota;
    explicit Enforcer(Quota* quota) : quota_(quota) {}

    vorl::InlinedVector<uint64, 16> replaced_keys_;  // key hashes
    Quota* quota_;
  };

  Quota();
  Quota(const Quota&) = delete;
  Quota& operator=(const Quota&) = delete;

  // An enforcer for one tag list.
  Enforcer GetEnforcer();

  // The keys over quota and their accepted values (at most 99 keys).
  std::string DebugString() const;

 private:
  const int32 default_quota_;
  // Hashes of the pairs accepted under quota.
  dense_hash_set<uint64, util::Hash64Identity, std::equal_to<uint64>> accepted_pairs_;
  // Remaining quota by key hash: -1 unlimited, below 1 exhausted.
  dense_hash_map<uint64, int32, util::Hash64Identity, std::equal_to<uint64>> remaining_;
  const int32 tags_per_delta_before_quota_;
  int32 enforcers_ = 0;
  // The values accepted under quota, by key, in acceptance order.
  std::map<std::string, std::list<std::string>> accepted_values_;
};

}  // namespace tagging
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_TAGGING_QUOTA_H_
