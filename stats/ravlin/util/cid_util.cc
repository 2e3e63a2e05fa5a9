#include "stats/ravlin/util/cid_util.h"

#include <algorithm>

#include "stats/ravlin/common/ravlin_flags.h"
#include "stats/ravlin/common/tag_constants.h"
#include "stats/ravlin/tracing/internal/cid.h"

namespace stats_ravlin {
namespace util {
namespace {

constexpr size_t kMaxOverrideLength = 128;
constexpr int kCIDTagPrefixLength = 5;

// Created once by Initialize, never freed; written only by Initialize and
// Finalize.
std::string* g_cid_override_user = nullptr;
std::string* g_cid_override_isolation_class = nullptr;
std::string* g_cid_override_service_class = nullptr;
bool g_initialized = false;

void CopyOverride(const std::string& flag, std::string* out) {
  out->assign(flag, 0, std::min(flag.size(), kMaxOverrideLength));
}

// The override, or the empty text before Initialize.
StringPiece Override(const std::string* value) {
  return value == nullptr ? StringPiece() : StringPiece(*value);
}

StringPiece RPCPart(const std::string* override_value, StringPiece part,
                    StringPiece fallback_part) {
  const StringPiece forced = Override(override_value);
  if (!forced.empty()) return forced;
  if (FLAGS_ravlin_schedcontext_propagate_outgoing && part.empty()) return fallback_part;
  return part;
}

}  // namespace

bool CIDUtil::cid_propagation_disabled_ = false;

void CIDUtil::Initialize() {
  if (!g_initialized) {
    for (std::string** s : {&g_cid_override_user, &g_cid_override_isolation_class,
                            &g_cid_override_service_class}) {
      *s = new std::string;
      (*s)->reserve(kMaxOverrideLength);
    }
    g_initialized = true;
  }
  CopyOverride(FLAGS_ravlin_cid_override_user, g_cid_override_user);
  CopyOverride(FLAGS_ravlin_cid_override_isolation_class, g_cid_override_isolation_class);
  CopyOverride(FLAGS_ravlin_cid_override_service_class, g_cid_override_service_class);
  cid_propagation_disabled_ = FLAGS_ravlin_cid_override_user.empty() &&
                              FLAGS_ravlin_cid_override_isolation_class.empty() &&
                              FLAGS_ravlin_cid_override_service_class.empty();
}

void CIDUtil::Finalize() {
  if (!g_initialized) return;
  g_cid_override_user->clear();
  g_cid_override_isolation_class->clear();
  g_cid_override_service_class->clear();
}

void CIDUtil::ComposeCIDTag(StringPiece user, StringPiece isolation_class,
                            StringPiece service_class, std::string* out) {
  out->clear();
  if (user.empty() && isolation_class.empty() && service_class.empty()) return;
  out->reserve(kCIDTagPrefixLength + user.size() + isolation_class.size() +
               service_class.size() + 2);
  out->append(common::kCIDTagPrefix, kCIDTagPrefixLength);
  out->append(user.data(), user.size());
  out->push_back('+');
  out->append(isolation_class.data(), isolation_class.size());
  out->push_back('+');
  out->append(service_class.data(), service_class.size());
}

bool CIDUtil::IsEmptyCIDTag(StringPiece tag) {
  return tag.empty() || tag == common::kCIDUnsetTag || tag == common::kCIDEmptyTag;
}

bool CIDUtil::HasCID(StringPiece tags) {
  return tags.starts_with(StringPiece(common::kCIDTagPrefix, kCIDTagPrefixLength));
}

uint64 CIDUtil::FindNextTag(StringPiece tags, int start) {
  if (start < 0) start = 0;
  return tags.find(common::kTagDelimiter, static_cast<StringPiece::size_type>(start));
}

uint64 CIDUtil::FindSecondTag(StringPiece tags) { return FindNextTag(tags, 2); }

void CIDUtil::ExtractFirstTag(StringPiece tags, StringPiece* first, StringPiece* rest) {
  const uint64 second = FindSecondTag(tags);
  if (second == StringPiece::npos) {
    *first = tags;
    *rest = StringPiece();
    return;
  }
  *first = StringPiece(tags.data(), second);
  *rest = StringPiece(tags.data() + second, tags.size() - second);
}

int32 CIDUtil::ExtractCIDRelatedTags(StringPiece tags, StringPiece* cid_tag,
                                     StringPiece* second, StringPiece* third,
                                     StringPiece* rest) {
  if (HasCID(tags)) {
    ExtractFirstTag(tags, cid_tag, rest);
  } else {
    *cid_tag = StringPiece();
    *rest = tags;
  }
  *second = StringPiece();
  *third = StringPiece();
  if (rest->empty()) return -1;
  return static_cast<int32>(cid_tag->size() + second->size() + third->size());
}

void CIDUtil::BuildCID(const CID& cid, StringPiece user, StringPiece /*second*/,
                       StringPiece /*third*/, CID* out, bool* built) {
  *built = false;
  if (!cid.Empty()) {
    out->CopyFrom(cid);
    return;
  }
  out->Build(user);
  *built = !user.empty();
}

void CIDUtil::CIDFromCIDTagNoAlloc(StringPiece tag, CID* cid) {
  cid->RawFromStringPieceNoAlloc(tag.size() > kCIDTagPrefixLength
                                     ? StringPiece(tag, kCIDTagPrefixLength)
                                     : StringPiece());
}

int32 CIDUtil::CIDTagLength(const CID& cid) {
  return static_cast<int32>(cid.RawToStringPiece().size()) + kCIDTagPrefixLength;
}

void CIDUtil::AddCIDTag(const CID& cid, std::string* out) {
  out->reserve(CIDTagLength(cid));
  out->assign(common::kCIDTagPrefix, kCIDTagPrefixLength);
  const StringPiece raw = cid.RawToStringPiece();
  out->append(raw.data(), raw.size());
}

StringPiece CIDUtil::GetRPCCIDUser(const CID& cid, const CID& fallback) {
  return RPCPart(g_cid_override_user, cid.User(), fallback.User());
}

StringPiece CIDUtil::GetRPCCIDIsolationClass(const CID& cid, const CID& fallback) {
  return RPCPart(g_cid_override_isolation_class, cid.IsolationClass(),
                 fallback.IsolationClass());
}

StringPiece CIDUtil::GetRPCCIDServiceClass(const CID& cid, const CID& fallback) {
  return RPCPart(g_cid_override_service_class, cid.ServiceClass(), fallback.ServiceClass());
}

DecodedCID DecodeCID(StringPiece text) {
  const StringPiece::size_type first = text.find('+');
  if (first == StringPiece::npos) return DecodedCID(text, StringPiece(), StringPiece());
  const StringPiece user(text.data(), first);
  const StringPiece after(text, first + 1);
  const StringPiece::size_type second = after.find('+');
  if (second == StringPiece::npos) return DecodedCID(user, after, StringPiece());
  return DecodedCID(user, StringPiece(after.data(), second), StringPiece(after, second + 1));
}

}  // namespace util
}  // namespace stats_ravlin
