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

struct HashOfHash {
  size_t operator()(uint64 h) const { return h; }
};
using HashSet = dense_hash_set<uint64, HashOfHash, std::equal_to<uint64>>;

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
  const char* const data = text->data();
  const size_t size = static_cast<size_t>(text->size());
  const char* key_end =
      size > 1 ? static_cast<const char*>(memchr(data + 1, kTagKeyDelimiter, size - 1)) : nullptr;
  if (key_end == nullptr) {
    text->clear();
    return {};
  }
  const StringPiece key(data + 1, key_end - data - 1);
  const char* const value_start = key_end + 1;
  const char* const end = data + size;
  const char* value_end = static_cast<const char*>(memchr(value_start, kTagDelimiter, end - value_start));
  if (value_end == nullptr) value_end = end;
  *text = StringPiece(value_end, end - value_end);
  return {key, StringPiece(value_start, value_end - value_start)};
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
  if (key.size() > kMaxKeyLength) {
    LOG_FIRST_N(WARNING, 10) << "Dropped huge tag key of length " << key.size();
    return util::PreHashedStringPiece();
  }
  if (util::TagKeyIsLegal(key)) return util::PreHashedStringPiece(key);
  std::string* copy = Own(key);
  util::MakeTagKeyLegal(copy);
  return util::PreHashedStringPiece(*copy);
}

StringPiece TagParser::SanitizeValue(StringPiece value) {
  if (util::TagValueIsLegal(value)) return value;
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
  const StringPiece value = SanitizeValue(tag.second);
  if (tag.first.size() == 0 || value.empty()) return;
  Store(ParsedTag(tag.first, value));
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
  while (!text.empty()) SanitizeAndTruncateAndStore(ExtractNextTag(&text));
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
