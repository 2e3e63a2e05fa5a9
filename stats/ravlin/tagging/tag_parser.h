// The tag parser: everything that enters the tag store, wire text from a
// peer or key and value arrays from local callers, passes through one
// TagParser first. It cuts the text into tags, takes out the CID tag and
// the originator, caller and method, makes keys and values legal, cuts or
// drops what is too long and keeps the byte totals bounded:
//
//   TagParser parser;                          // one per operation
//   StringPiece cid = parser.SanitizeAndExtractCid(&text);
//   ParsedTags parsed = parser.Sanitize(text);
//   for (const auto& [key, value] : parsed.tags) ...
//
// Tag text comes from outside and is not trusted: nothing in it can make
// the parser fail, only lose tags. The limits: a key of more than 128
// bytes drops its tag; a value of more than 50 bytes is cut to 50 unless
// its key is one of the no-limit keys; a value of more than 1024 bytes is
// never stored; the keys and values stored by one parser total at most
// 4096 bytes; originator, caller and method are cut to 256 bytes; a CID
// tag of more than 256 bytes is dropped. Each kind of loss is logged only
// the first 10 times.
//
// Inputs are viewed, not copied, unless they need sanitising; up to 16
// tags need no allocation. The views of ParsedTags point into the parser
// and into the input texts and are valid while both live. A parser belongs
// to one thread; Initialize runs once at start-up, before parsers run.
#ifndef STATS_RAVLIN_TAGGING_TAG_PARSER_H_
#define STATS_RAVLIN_TAGGING_TAG_PARSER_H_

#include <array>
#include <forward_list>
#include <string>
#include <utility>

#include "base/integral_types.h"
#include "stats/ravlin/util/pre_hashed_string.h"
#include "strings/stringpiece.h"
#include "util/vorl/array_slice.h"
#include "util/vorl/inlined_vector.h"

namespace stats_ravlin {
namespace tagging {

// util_hash::CairnHash64 of the bytes: a PreHashedStringPiece's hash.
uint64 CairnHash64(StringPiece s);

using ParsedTag = std::pair<util::PreHashedStringPiece, StringPiece>;

// What a parser has stored.
struct ParsedTags {
  int32 key_bytes;
  int32 value_bytes;
  vorl::ArraySlice<ParsedTag> tags;
};

class TagParser {
 public:
  static constexpr int kMaxKeyLength = 128;
  static constexpr int kMaxValueLength = 50;
  static constexpr int kMaxStoredValueLength = 1024;
  static constexpr int kMaxTotalBytes = 4096;
  static constexpr int kMaxOcmLength = 256;
  static constexpr int kMaxCidTagLength = 256;

  TagParser() = default;
  // Frees the sanitised copies: every view handed out is invalid after.
  ~TagParser() = default;
  TagParser(const TagParser&) = delete;
  TagParser& operator=(const TagParser&) = delete;

  // Builds the set of keys whose values are never cut to 50 bytes.
  static void Initialize();

  // Consumes the next tag of text: the key runs from the second byte to
  // the first 0x03, the value from there to the next 0x02. A last tag
  // without 0x03 is lost: the text is cleared and two empty views come
  // back.
  static std::pair<StringPiece, StringPiece> ExtractNextTag(StringPiece* text);

  // Consumes a leading CID tag and returns it, prefix included (made legal,
  // or empty when longer than 256 bytes); empty without one.
  StringPiece SanitizeAndExtractCid(StringPiece* text);
  // Cuts and sanitises the three in place; an empty originator becomes the
  // caller.
  void SanitizeOCM(StringPiece* originator, StringPiece* caller, StringPiece* method);
  // The key, made legal and hashed; empty when longer than 128 bytes.
  util::PreHashedStringPiece SanitizeKey(StringPiece key);
  // The value with illegal bytes replaced; the length never changes.
  StringPiece SanitizeValue(StringPiece value);
  StringPiece SanitizeMethod(StringPiece method);
  // The value, cut to 50 bytes unless its key has no limit.
  StringPiece TruncateValue(const ParsedTag& tag) const;
  // Stores the pair within the 1024-byte and 4096-byte bounds.
  void Store(const ParsedTag& tag);
  // Sanitises the value and stores the pair unless key or value is empty;
  // the value is not cut to 50 bytes.
  void SanitizeValueAndStoreNoLimit(const ParsedTag& tag);
  void SanitizeAndTruncateAndStore(const std::pair<StringPiece, StringPiece>& tag);

  ParsedTags Sanitize(vorl::ArraySlice<std::pair<StringPiece, StringPiece>> tags);
  ParsedTags Sanitize(StringPiece text);
  // Pair i is (keys[i], values[i]); values must be at least as long.
  ParsedTags Sanitize(vorl::ArraySlice<StringPiece> keys, vorl::ArraySlice<StringPiece> values);
  // Keys are taken as they are: trusted, already hashed.
  ParsedTags SanitizeValues(vorl::ArraySlice<ParsedTag> tags);

  // Sanitises the tags of text, except those keyed originator, caller and
  // method, which come back (in that order) instead of being stored.
  std::array<StringPiece, 3> SanitizeTagsAndExtractOCM(StringPiece text);
  // The same for arrays; empty values are stored (they delete a key in a
  // replacement), and an identical pair only once.
  std::array<StringPiece, 3> SanitizeTagsEmptyValueOkAndExtractOCM(
      vorl::ArraySlice<StringPiece> keys, vorl::ArraySlice<StringPiece> values);

  ParsedTags Tags() const;

 private:
  // A copy of text that lives as long as the parser.
  std::string* Own(StringPiece text);
  util::PreHashedStringPiece DropHugeKey(StringPiece key);
  // The key (legal: as it is, else a sanitised copy), hashed.
  util::PreHashedStringPiece LegalKey(StringPiece key, bool legal);
  StringPiece LegalValue(StringPiece value, bool legal);
  // Stores the pair with its value made legal, unless key or value is
  // empty.
  void StoreLegalValue(const util::PreHashedStringPiece& key, StringPiece value, bool legal);

  int32 key_bytes_ = 0;
  int32 value_bytes_ = 0;
  std::forward_list<std::string> owned_strings_;
  vorl::InlinedVector<ParsedTag, 16> tags_;
};

}  // namespace tagging
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_TAGGING_TAG_PARSER_H_
