#include "stats/ravlin/tagging/quota.h"

#include <algorithm>

#include "stats/ravlin/common/ravlin_flags.h"
#include "stats/ravlin/common/tag_constants.h"
#include "strings/join.h"
#include "strings/numbers.h"
#include "strings/split.h"
#include "strings/strcat.h"
#include "util/hash/cairn_hash.h"

namespace stats_ravlin {
namespace tagging {
namespace {

// 0 marks the free slots of the tables: a hash of 0 is kept as 1, which
// only adds one more (astronomically rare) collision to those the hashes
// already accept.
uint64 TableKey(uint64 hash) { return hash == 0 ? 1 : hash; }

constexpr int kMaxKeysReported = 100;

}  // namespace

Quota::Quota()
    : default_quota_(FLAGS_ravlin_service_quota_for_incoming_tags),
      accepted_pairs_(2000),
      tags_per_delta_before_quota_(FLAGS_ravlin_tags_per_delta_before_quota) {
  accepted_pairs_.set_empty_key(0);
  remaining_.set_empty_key(0);
  std::string items = StrCat("cid:-1,", FLAGS_ravlin_internal_per_key_quota_for_incoming_tags,
                             ",", FLAGS_ravlin_per_service_quota_for_incoming_tags);
  if (FLAGS_ravlin_add_job_id) StrAppend(&items, ",", common::kJobIDStr, ":-1");
  for (StringPiece item : strings::Split(items, ",")) {
    const StringPiece::size_type colon = item.find(':');
    if (colon == StringPiece::npos) continue;
    int32 quota = 0;
    if (!safe_strto32(StringPiece(item, colon + 1), &quota) || quota < -1) continue;
    remaining_[TableKey(util::internal::HashString64(StringPiece(item.data(), colon)))] = quota;
  }
}

Quota::Enforcer Quota::GetEnforcer() {
  ++enforcers_;
  return Enforcer(this);
}

StringPiece Quota::Enforcer::ConsiderKeyValue(const util::PreHashedStringPiece& key,
                                              StringPiece value) {
  Quota* q = quota_;
  const uint64 pair = TableKey(
      util_hash::CairnHash64WithSeed(value.data(), static_cast<size_t>(value.size()),
                                     key.hash64()));
  if (q->accepted_pairs_.count(pair) != 0) return value;
  if (value != kOverQuotaTagValue) {
    const uint64 key_hash = TableKey(key.hash64());
    auto it = q->remaining_.find(key_hash);
    if (it == q->remaining_.end()) it = q->remaining_.insert({key_hash, q->default_quota_}).first;
    int32& remaining = it->second;
    if (remaining == -1) return value;
    if (remaining >= 1) {
      --remaining;
      q->accepted_pairs_.insert(pair);
      q->accepted_values_[key.ToString()].push_back(value.ToString());
      return value;
    }
    if (q->enforcers_ <= q->tags_per_delta_before_quota_) return value;
  }
  const uint64 key_hash = key.hash64();
  if (std::find(replaced_keys_.begin(), replaced_keys_.end(), key_hash) != replaced_keys_.end()) {
    return StringPiece();
  }
  replaced_keys_.push_back(key_hash);
  return kOverQuotaTagValue;
}

std::string Quota::DebugString() const {
  std::string out = "Keys over quota:\n";
  int count = 0;
  for (const auto& [key, values] : accepted_values_) {
    auto it = remaining_.find(TableKey(util::internal::HashString64(key)));
    const int32 remaining = it == remaining_.end() ? 1 : it->second;
    if (remaining != 0) continue;
    ++count;
    if (count < kMaxKeysReported) {
      StrAppend(&out, "key ", key, " is over quota.  Values:", strings::Join(values, " "), "\n");
    }
  }
  StrAppend(&out, "Total: ", count, " keys over quota.\n");
  return out;
}

}  // namespace tagging
}  // namespace stats_ravlin
