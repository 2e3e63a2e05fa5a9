// CID tags: the tag whose key is "cid" and whose value is a CID's raw text
// (user+isolation class+service class), carried as the first tag of a tag
// string. CIDUtil composes, recognises, splits and rebuilds CID tags, keeps
// the process-wide CID overrides that the flags set, and decides per part
// which CID an outgoing RPC carries.
//
//   std::string tag;
//   CIDUtil::ComposeCIDTag(user, isolation, service, &tag);  // "\x02cid\x03u+i+s"
//   if (CIDUtil::HasCID(tags)) ...
//   auto parts = DecodeCID("a+b+c");   // (a, b, c)
//
// Initialize (at Ravlin start-up) copies the override flags; only it and
// Finalize write the overrides, which any thread then reads without a
// lock. Everything else touches only its arguments.
#ifndef STATS_RAVLIN_UTIL_CID_UTIL_H_
#define STATS_RAVLIN_UTIL_CID_UTIL_H_

#include <string>
#include <tuple>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

namespace stats_ravlin {

class CID;

namespace util {

class CIDUtil {
 public:
  CIDUtil() = delete;

  // Copies at most the first 128 bytes of each override flag
  // (ravlin_cid_override_user, _isolation_class, _service_class); the
  // propagation counts as disabled when all three are empty.
  static void Initialize();
  // Empties the overrides.
  static void Finalize();
  static bool CidPropagationDisabled() { return cid_propagation_disabled_; }

  // out = 0x02 "cid" 0x03 user "+" isolation "+" service, or empty when all
  // three are empty. Nothing is sanitised.
  static void ComposeCIDTag(StringPiece user, StringPiece isolation_class,
                            StringPiece service_class, std::string* out);
  // The empty text, the unset tag, or the tag of three empty parts.
  static bool IsEmptyCIDTag(StringPiece tag);
  // Whether the tag string starts with the CID tag prefix.
  static bool HasCID(StringPiece tags);

  // Splits off a leading CID tag. Returns the CID tag's length (0 without
  // one), or -1 when nothing follows it. second and third are always set
  // empty.
  static int32 ExtractCIDRelatedTags(StringPiece tags, StringPiece* cid_tag,
                                     StringPiece* second, StringPiece* third,
                                     StringPiece* rest);

  // The CID a handle of an incoming request gets: cid when it is not
  // empty, else one built from the user (built is then true for a
  // non-empty user). The last two pieces are not used.
  static void BuildCID(const CID& cid, StringPiece user, StringPiece second, StringPiece third,
                       CID* out, bool* built);

  static void ExtractFirstTag(StringPiece tags, StringPiece* first, StringPiece* rest);
  // The position of the tag after the first (FindNextTag from 2), or npos.
  static uint64 FindSecondTag(StringPiece tags);
  // The position of the first 0x02 at or after start, or npos.
  static uint64 FindNextTag(StringPiece tags, int start);

  // Points cid at the bytes of the tag after its prefix, without copying;
  // the tag must start with the prefix and outlive the CID.
  static void CIDFromCIDTagNoAlloc(StringPiece tag, CID* cid);
  // Replaces out by the CID tag of cid.
  static void AddCIDTag(const CID& cid, std::string* out);
  static int32 CIDTagLength(const CID& cid);

  // The part an outgoing RPC carries: the override when set; else, with
  // ravlin_schedcontext_propagate_outgoing and an empty part in cid, the
  // fallback's; else cid's.
  static StringPiece GetRPCCIDUser(const CID& cid, const CID& fallback);
  static StringPiece GetRPCCIDIsolationClass(const CID& cid, const CID& fallback);
  static StringPiece GetRPCCIDServiceClass(const CID& cid, const CID& fallback);

 private:
  static bool cid_propagation_disabled_;  // written by Initialize only
};

// User, isolation class and service class of a raw CID text, as views
// into it: split at the first two "+"; later "+" belong to the service
// class.
using DecodedCID = std::tuple<StringPiece, StringPiece, StringPiece>;
DecodedCID DecodeCID(StringPiece text);
inline StringPiece CidUser(const DecodedCID& cid) { return std::get<0>(cid); }
inline StringPiece CidIsolationClass(const DecodedCID& cid) { return std::get<1>(cid); }
inline StringPiece CidServiceClass(const DecodedCID& cid) { return std::get<2>(cid); }

}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_CID_UTIL_H_
