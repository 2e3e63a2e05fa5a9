// Blacklists of tag keys, configured by flags and changeable at run time:
// one for the keys of tags arriving with RPCs, one for the keys of tags
// sent with RPCs, and one for the values of CID tags.
//
//   const Filter::Matcher* m = Filter::GetIncomingKeyMatcher();  // in a section
//   if (m != nullptr && !m->Allowed(key)) ...drop the tag...
//   if (!Filter::AllowedCIDTag(cid_tag)) ...
//
// A flag value is a '|'-separated list of items: "key:.*" blocks the key,
// "prefix.*:.*" every key starting with prefix, and for the CID flag
// "cid:prefix.*" every CID value starting with prefix. Regular expressions
// are not supported. The incoming list always blocks the job id key
// "cjobid" unless ravlin_add_job_id is set; the outgoing one also takes
// ravlin_internal_blacklist_regexp_for_outgoing_tag.
//
// Readers load a matcher (acquire) inside an epoch section of the tag
// store's collector and use it only there; a flag change installs a new
// matcher (release) and hands the old one to the collector, so readers
// take no lock. A null matcher blocks nothing.
#ifndef STATS_RAVLIN_TAGGING_FILTER_H_
#define STATS_RAVLIN_TAGGING_FILTER_H_

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

namespace stats_ravlin {
namespace tagging {

class Filter {
 public:
  class Matcher {
   public:
    Matcher(std::vector<std::string> prefixes, std::vector<std::string> exact)
        : prefixes_(std::move(prefixes)), exact_(std::move(exact)) {}

    // False when the key starts with a blocked prefix or is a blocked key.
    bool Allowed(const StringPiece& key) const;

   private:
    const std::vector<std::string> prefixes_;
    const std::vector<std::string> exact_;
  };

  using Slot = std::atomic<const Matcher*>;

  Filter() = delete;

  // Sets up the three filters from their flags; flag_changed runs after
  // every later change of a matcher. A bad start-up value is fatal. Needs
  // the epoch collector (CreateGCInstance).
  static bool RegisterAndRunFlagValidators(void (*flag_changed)());
  static bool RegisterAndRunFlagValidator(const char* flagname, std::string* flagvar, Slot* slot);
  // The validator of the three flags: on success it also installs the
  // value's matcher; on failure the flag and its matcher stay as they were.
  static bool ValidateFlag(const char* flagname, const std::string& value);

  static const Matcher* GetIncomingKeyMatcher() {
    return incoming_tags_matcher_.load(std::memory_order_acquire);
  }
  static const Matcher* GetOutgoingKeyMatcher() {
    return outgoing_tags_matcher_.load(std::memory_order_acquire);
  }
  // Whether a CID tag (0x02 "cid" 0x03 value) passes the CID filter.
  static bool AllowedCIDTag(const StringPiece& tag);

 private:
  static Slot cid_matcher_;
  static Slot incoming_tags_matcher_;
  static Slot outgoing_tags_matcher_;
  // Flag name to slot; created at registration, never freed.
  static std::map<std::string, Slot*>* flagname_to_matcher_map_;
  static void (*flag_changed_)();
};

}  // namespace tagging
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_TAGGING_FILTER_H_
