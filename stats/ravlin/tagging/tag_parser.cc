#include "stats/ravlin/tagging/tag_parser.h"

#include <string.h>

#include <atomic>

#include "base/logging.h"
#include "base/once.h"
#include "base/rate_limited_logging.h"
#include "stats/ravlin/common/tag_constants.h"
#include "stats/ravlin/tagging/common.h"
#include "stats/ravlin/util/tag_util.h"
#include "util/hash/cairn_hash.h"
#include "util/vorl/dense_hash_set.h"

namespace stats_ravlin {
namespace tagging {
namespace {

using common::kTagDelimiter;
using common::kTagKeyDelimiter;

using HashSet = dense_hash_set<uint64, util::Hash64Identity, std::equal_to<uint64>>;

// Hashes of the keys whose values are never cut to kMaxValueLength.
// Written by Initialize at start-up, read without a lock afterwards.
std::atomic<const HashSet*> keys_with_no_limit_on_value_len{nullptr};
TavrelOnceType no_limit_once = TAVREL_ONCE_INIT;

const HashSet& KeysWithNoLimit() {
  const HashSet* keys = keys_with_no_limit_on_value_len.load(std::memory_order_acquire);
  if (PREDICT_TRUE(keys != nullptr)) return *keys;
  // A parser used before start-up ran Initialize.
  TavrelOnceInit(&no_limit_once, &TagParser::Initialize);
  return *keys_with_no_limit_on_value_len.load(std::memory_order_acquire);
}

// 0, 1 or 2 for the originator, caller and method keys; -1 otherwise.
int OcmIndex(uint64 key_hash) {
  for (int i = 0; i < 3; ++i) {
    if (kOcmHashes[i] == key_hash) return i;
  }
  return -1;
}

StringPiece Prefix(StringPiece s, int64 n) { return s.size() > n ? StringPiece(s.data(), n) : s; }

// ExtractNextTag, also telling whether the key and the value are legal.
// Inline, so that the parse loop keeps the pieces in registers.
inline __attribute__((always_inline)) void NextTag(StringPiece* text, StringPiece* key,
                                                   StringPiece* value, bool* key_legal,
                                                   bool* value_legal) {
  const char* const data = text->data();
  const char* const end = data + text->size();
  // The key starts after the first byte, whatever that is.
  const util::internal::TagScan key_scan = text->size() > 1
                                               ? util::internal::ScanKey(data + 1, end)
                                               : util::internal::TagScan{end, true};
  if (key_scan.stop == end) {
    text->clear();
    *key = *value = StringPiece();
    *key_legal = *value_legal = true;
    return;
  }
  const char* const value_start = key_scan.stop + 1;
  const util::internal::TagScan value_scan = util::internal::ScanValue(value_start, end);
  *key_legal = key_scan.legal;
  *value_legal = value_scan.legal;
  *key = StringPiece(data + 1, key_scan.stop - data - 1);
  *value = StringPiece(value_start, value_scan.stop - value_start);
  *text = StringPiece(value_scan.stop, end - value_scan.stop);
}

}  // namespace

uint64 CairnHash64(StringPiece s) {
  return util_hash::CairnHash64(s.data(), static_cast<size_t>(s.size()));
}

void TagParser::Initialize() {
  HashSet* keys = new HashSet(common::kNumKeysWithNoLimitOnValueLength);
  keys->set_empty_key(CairnHash64(StringPiece()));
  for (const char* key : common::kKeysWithNoLimitOnValueLength) keys->insert(CairnHash64(key));
  delete keys_with_no_limit_on_value_len.exchange(keys, std::memory_order_acq_rel);
}

std::pair<StringPiece, StringPiece> TagParser::ExtractNextTag(StringPiece* text) {
  StringPiece key, value;
  bool key_legal, value_legal;
  NextTag(text, &key, &value, &key_legal, &value_legal);
  return {key, value};
}

std::string* TagParser::Own(StringPiece text) {
  owned_strings_.emplace_front(text.data(), text.size());
  return &owned_strings_.front();
}

StringPiece TagParser::SanitizeAndExtractCid(StringPiece* text) {
  constexpr int kPrefixLength = 5;
  int64 length = 0;
  if (text->starts_with(StringPiece(common::kCIDTagPrefix, kPrefixLength))) {
    const StringPiece::size_type next = text->find(kTagDelimiter, kPrefixLength);
    length = next == StringPiece::npos ? text->size() : static_cast<int64>(next);
  }
  const StringPiece cid(text->data(), length);
  text->remove_prefix(length);
  if (length > kMaxCidTagLength) {
    LOG_FIRST_N(WARNING, 10) << "Dropped huge cid of length " << length;
    return StringPiece();
  }
  if (util::TagSetIsLegal(cid)) return cid;
  std::string* copy = Own(cid);
  util::MakeTagSetLegal(copy);
  return *copy;
}

util::PreHashedStringPiece TagParser::SanitizeKey(StringPiece key) {
  if (key.size() > kMaxKeyLength) return DropHugeKey(key);
  return LegalKey(key, util::TagKeyIsLegal(key));
}

util::PreHashedStringPiece TagParser::DropHugeKey(StringPiece key) {
  LOG_FIRST_N(WARNING, 10) << "Dropped huge tag key of length " << key.size();
  return util::PreHashedStringPiece();
}

util::PreHashedStringPiece TagParser::LegalKey(StringPiece key, bool legal) {
  if (legal) return util::PreHashedStringPiece(key);
  std::string* copy = Own(key);
  util::MakeTagKeyLegal(copy);
  return util::PreHashedStringPiece(*copy);
}

StringPiece TagParser::SanitizeValue(StringPiece value) {
  return LegalValue(value, util::TagValueIsLegal(value));
}

StringPiece TagParser::LegalValue(StringPiece value, bool legal) {
  if (legal) return value;
  std::string* copy = Own(value);
  util::MakeTagValueLegal(copy);
  return *copy;
}

StringPiece TagParser::SanitizeMethod(StringPiece method) {
  if (method.size() > kMaxOcmLength) {
    LOG_FIRST_N(WARNING, 10) << "Truncated huge method of length " << method.size();
    method = Prefix(method, kMaxOcmLength);
  }
  return SanitizeValue(method);
}

void TagParser::SanitizeOCM(StringPiece* originator, StringPiece* caller, StringPiece* method) {
  if (originator->size() > kMaxOcmLength) {
    LOG_FIRST_N(WARNING, 10) << "Truncated huge originator of length " << originator->size();
    *originator = Prefix(*originator, kMaxOcmLength);
  }
  *originator = SanitizeValue(*originator);
  if (caller->size() > kMaxOcmLength) {
    LOG_FIRST_N(WARNING, 10) << "Truncated huge caller of length " << caller->size();
    *caller = Prefix(*caller, kMaxOcmLength);
  }
  *caller = SanitizeValue(*caller);
  if (originator->empty()) *originator = *caller;
  *method = SanitizeMethod(*method);
}

StringPiece TagParser::TruncateValue(const ParsedTag& tag) const {
  const StringPiece value = tag.second;
  if (value.size() <= kMaxValueLength) return value;
  if (KeysWithNoLimit().count(tag.first.hash64()) != 0) return value;
  LOG_FIRST_N(INFO, 10) << "Dropped large tag value of length " << value.size();
  return Prefix(value, kMaxValueLength);
}

void TagParser::Store(const ParsedTag& tag) {
  if (tag.second.size() > kMaxStoredValueLength) return;
  // In 64 bits: trusted keys of SanitizeValues are not bounded.
  const int64 total = static_cast<int64>(key_bytes_) + value_bytes_ +
                      static_cast<int64>(tag.first.size()) + tag.second.size();
  if (total > kMaxTotalBytes) {
    LOG_FIRST_N(WARNING, 10) << "Dropped huge tags of length " << total;
    return;
  }
  key_bytes_ += static_cast<int32>(tag.first.size());
  value_bytes_ += static_cast<int32>(tag.second.size());
  tags_.push_back(tag);
}

void TagParser::SanitizeValueAndStoreNoLimit(const ParsedTag& tag) {
  StoreLegalValue(tag.first, tag.second, util::TagValueIsLegal(tag.second));
}

void TagParser::StoreLegalValue(const util::PreHashedStringPiece& key, StringPiece value,
                                bool legal) {
  value = LegalValue(value, legal);
  if (key.size() == 0 || value.empty()) return;
  Store(ParsedTag(key, value));
}

void TagParser::SanitizeAndTruncateAndStore(const std::pair<StringPiece, StringPiece>& tag) {
  const util::PreHashedStringPiece key = SanitizeKey(tag.first);
  SanitizeValueAndStoreNoLimit(ParsedTag(key, TruncateValue(ParsedTag(key, tag.second))));
}

ParsedTags TagParser::Sanitize(vorl::ArraySlice<std::pair<StringPiece, StringPiece>> tags) {
  tags_.reserve(tags.size());
  for (const auto& tag : tags) SanitizeAndTruncateAndStore(tag);
  return Tags();
}

ParsedTags TagParser::Sanitize(StringPiece text) {
  // SanitizeAndTruncateAndStore of each ExtractNextTag, with the legality
  // of key and value learnt while finding their ends.
  while (!text.empty()) {
    StringPiece raw_key, raw_value;
    bool key_legal, value_legal;
    NextTag(&text, &raw_key, &raw_value, &key_legal, &value_legal);
    const util::PreHashedStringPiece key =
        raw_key.size() > kMaxKeyLength ? DropHugeKey(raw_key) : LegalKey(raw_key, key_legal);
    const StringPiece value =
        raw_value.size() <= kMaxValueLength ? raw_value : TruncateValue(ParsedTag(key, raw_value));
    // A cut value may have lost its illegal bytes.
    StoreLegalValue(key, value, value_legal || util::TagValueIsLegal(value));
  }
  return Tags();
}

ParsedTags TagParser::Sanitize(vorl::ArraySlice<StringPiece> keys,
                               vorl::ArraySlice<StringPiece> values) {
  CHECK_LE(keys.size(), values.size());
  tags_.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    SanitizeAndTruncateAndStore(std::make_pair(keys[i], values[i]));
  }
  return Tags();
}

ParsedTags TagParser::SanitizeValues(vorl::ArraySlice<ParsedTag> tags) {
  for (const ParsedTag& tag : tags) {
    const StringPiece value = TruncateValue(ParsedTag(tag.first, SanitizeValue(tag.second)));
    if (value.empty()) continue;
    Store(ParsedTag(tag.first, value));
  }
  return Tags();
}

std::array<StringPiece, 3> TagParser::SanitizeTagsAndExtractOCM(StringPiece text) {
  std::array<StringPiece, 3> ocm;
  while (!text.empty()) {
    const std::pair<StringPiece, StringPiece> raw = ExtractNextTag(&text);
    const util::PreHashedStringPiece key = SanitizeKey(raw.first);
    const int index = OcmIndex(key.hash64());
    if (index >= 0) {
      ocm[index] = raw.second;
      continue;
    }
    SanitizeValueAndStoreNoLimit(ParsedTag(key, TruncateValue(ParsedTag(key, raw.second))));
  }
  SanitizeOCM(&ocm[0], &ocm[1], &ocm[2]);
  return ocm;
}

std::array<StringPiece, 3> TagParser::SanitizeTagsEmptyValueOkAndExtractOCM(
    vorl::ArraySlice<StringPiece> keys, vorl::ArraySlice<StringPiece> values) {
  CHECK_LE(keys.size(), values.size());
  std::array<StringPiece, 3> ocm;
  tags_.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const util::PreHashedStringPiece key = SanitizeKey(keys[i]);
    if (key.size() == 0) continue;
    const int index = OcmIndex(key.hash64());
    if (index >= 0) {
      ocm[index] = values[i];
      continue;
    }
    const StringPiece value = TruncateValue(ParsedTag(key, SanitizeValue(values[i])));
    bool stored = false;
    for (const ParsedTag& tag : tags_) {
      if (tag.first == key && tag.second == value) {
        stored = true;
        break;
      }
    }
    if (!stored) Store(ParsedTag(key, value));
  }
  SanitizeOCM(&ocm[0], &ocm[1], &ocm[2]);
  return ocm;
}

ParsedTags TagParser::Tags() const {
  return ParsedTags{key_bytes_, value_bytes_,
                    vorl::ArraySlice<ParsedTag>(tags_.data(), tags_.size())};
}

}  // namespace tagging
}  // namespace stats_ravlin
