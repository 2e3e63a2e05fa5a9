// The fixed texts of the stats context's tag strings: the delimiters of the
// tag encoding (0x02 key 0x03 value, repeated), the keys with a meaning of
// their own, and the CID tag forms.
//
//   tags += kTagDelimiterStr; tags += key; tags += kTagKeyDelimiterStr; ...
//   if (StringPiece(tags).starts_with(kCIDTagPrefix)) ...
//
// Constants only.
#ifndef STATS_RAVLIN_COMMON_TAG_CONSTANTS_H_
#define STATS_RAVLIN_COMMON_TAG_CONSTANTS_H_

namespace stats_ravlin {
namespace common {

// Written before every key, and between a key and its value.
inline constexpr char kTagDelimiterStr[] = "\x02";
inline constexpr char kTagKeyDelimiterStr[] = "\x03";
inline constexpr char kTagDelimiter = '\x02';
inline constexpr char kTagKeyDelimiter = '\x03';

// The key of the CID tag, which is the first tag when present.
inline constexpr char kCIDService[] = "cid";
inline constexpr const char* kCIDStr = kCIDService;
// 0x02 "cid" 0x03: the start of every CID tag (5 bytes).
inline constexpr char kCIDTagPrefix[] = "\x02" "cid" "\x03";
// A CID tag without a value, and one whose three parts are empty.
inline constexpr char kCIDUnsetTag[] = "\x02" "cid" "\x03";
inline constexpr char kCIDEmptyTag[] = "\x02" "cid" "\x03" "++";

// The key of the job id tag of the default tags.
inline constexpr char kJobIDStr[] = "cjobid";

// Keys whose values the tag parser never cuts to its ordinary value limit.
// Three entries name tables and a provider of the deploying organisation's
// other systems; the names here are neutral placeholders (see
// stats/ravlin/README.md).
inline constexpr int kNumKeysWithNoLimitOnValueLength = 14;
inline constexpr const char* kKeysWithNoLimitOnValueLength[kNumKeysWithNoLimitOnValueLength] = {
    "voskjob",
    "voskuser",
    "deployment_table_a",
    "ravlin_target_job",
    "ravlin_target_user",
    "ravlinic",
    "ravlinsc",
    "RavlinViewStatsConsumer",
    "cid",
    "deployment_table_b",
    "PeerJob",
    "PeerUser",
    "schedc",
    "deployment_provider",
};

}  // namespace common
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_COMMON_TAG_CONSTANTS_H_
