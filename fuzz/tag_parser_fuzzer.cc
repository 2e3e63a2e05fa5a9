// Tag text from a peer through the tag parser. Whatever the text, the CID
// it takes out is legal and at most 256 bytes, and every pair it stores is
// legal and non-empty, with a key of at most 128 bytes and a value of at
// most 50 (1024 under the keys without that limit); the byte totals are
// the sums of the stored pairs and stay within 4096. The one-pass parse of
// the text stores exactly what the pair-by-pair path stores for the tags
// ExtractNextTag cuts, and the OCM form returns legal, bounded OCM values.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/logging.h"
#include "stats/ravlin/common/tag_constants.h"
#include "stats/ravlin/tagging/tag_parser.h"
#include "stats/ravlin/util/tag_util.h"
#include "strings/stringpiece.h"

DECLARE_int32(minloglevel);

namespace {

using stats_ravlin::tagging::ParsedTag;
using stats_ravlin::tagging::ParsedTags;
using stats_ravlin::tagging::TagParser;

bool HasNoValueLimit(StringPiece key) {
  for (const char* name : stats_ravlin::common::kKeysWithNoLimitOnValueLength) {
    if (key == name) return true;
  }
  return false;
}

StringPiece Key(const ParsedTag& tag) { return StringPiece(tag.first.data(), tag.first.size()); }

void CheckStored(const ParsedTags& parsed) {
  int64 key_bytes = 0, value_bytes = 0;
  for (const ParsedTag& tag : parsed.tags) {
    const StringPiece key = Key(tag);
    const StringPiece value = tag.second;
    CHECK(!key.empty());
    CHECK(!value.empty()) << key;
    CHECK(stats_ravlin::util::TagKeyIsLegal(key)) << key;
    CHECK(stats_ravlin::util::TagValueIsLegal(value)) << key;
    CHECK_LE(key.size(), TagParser::kMaxKeyLength);
    if (value.size() > TagParser::kMaxValueLength) {
      CHECK(HasNoValueLimit(key)) << key << ": " << value.size();
      CHECK_LE(value.size(), TagParser::kMaxStoredValueLength);
    }
    key_bytes += key.size();
    value_bytes += value.size();
  }
  CHECK_EQ(parsed.key_bytes, key_bytes);
  CHECK_EQ(parsed.value_bytes, value_bytes);
  CHECK_LE(key_bytes + value_bytes, TagParser::kMaxTotalBytes);
}

void CheckOcmValue(StringPiece v) {
  CHECK_LE(v.size(), TagParser::kMaxOcmLength);
  CHECK(stats_ravlin::util::TagValueIsLegal(v)) << v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const StringPiece input(reinterpret_cast<const char*>(data), size);

  TagParser parser;
  StringPiece text = input;
  const StringPiece cid = parser.SanitizeAndExtractCid(&text);
  CHECK_LE(cid.size(), TagParser::kMaxCidTagLength);
  CHECK(stats_ravlin::util::TagSetIsLegal(cid)) << cid;
  if (!cid.empty()) CHECK(cid.starts_with(stats_ravlin::common::kCIDTagPrefix)) << cid;
  // What is left is the input's tail.
  CHECK(text.data() + text.size() == input.data() + input.size());
  const ParsedTags parsed = parser.Sanitize(text);
  CheckStored(parsed);

  // The same tags cut one at a time and stored pair by pair.
  std::vector<std::pair<StringPiece, StringPiece>> pairs;
  for (StringPiece rest = text; !rest.empty();) {
    pairs.push_back(TagParser::ExtractNextTag(&rest));
  }
  TagParser by_pairs;
  const ParsedTags again = by_pairs.Sanitize(pairs);
  CHECK_EQ(again.tags.size(), parsed.tags.size());
  for (size_t i = 0; i < parsed.tags.size(); ++i) {
    CHECK(Key(again.tags[i]) == Key(parsed.tags[i])) << i;
    CHECK(again.tags[i].second == parsed.tags[i].second) << i;
  }
  CHECK_EQ(again.key_bytes, parsed.key_bytes);
  CHECK_EQ(again.value_bytes, parsed.value_bytes);

  TagParser ocm_parser;
  const auto ocm = ocm_parser.SanitizeTagsAndExtractOCM(text);
  for (const StringPiece& v : ocm) CheckOcmValue(v);
  CheckStored(ocm_parser.Tags());
  return 0;
}

// Every dropped or cut tag logs a warning (the first 10 of each kind).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FLAGS_minloglevel = 3;
  return 0;
}
