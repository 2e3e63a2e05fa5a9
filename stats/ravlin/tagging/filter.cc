#include "stats/ravlin/tagging/filter.h"

#include "base/commandlineflags_access.h"
#include "base/logging.h"
#include "stats/ravlin/common/ravlin_flags.h"
#include "stats/ravlin/common/tag_constants.h"
#include "stats/ravlin/tagging/epoch_gc.h"
#include "strings/ascii_ctype.h"
#include "strings/split.h"

namespace stats_ravlin {
namespace tagging {
namespace {

constexpr char kCidFlag[] = "ravlin_blacklist_regexp_for_cid";
constexpr char kIncomingFlag[] = "ravlin_blacklist_regexp_for_incoming_tags";
constexpr char kOutgoingFlag[] = "ravlin_blacklist_regexp_for_outgoing_tags";

bool AllowedCharacters(StringPiece text, bool cid) {
  for (char c : text) {
    if (ascii_isalnum(c) || c == '+' || c == '*' || c == '_') continue;
    if (cid && (c == '-' || c == '/')) continue;
    return false;
  }
  return true;
}

void AppendItem(std::string* pattern, StringPiece item) {
  if (!pattern->empty()) pattern->append("|");
  pattern->append(item.data(), item.size());
}

}  // namespace

Filter::Slot Filter::cid_matcher_{nullptr};
Filter::Slot Filter::incoming_tags_matcher_{nullptr};
Filter::Slot Filter::outgoing_tags_matcher_{nullptr};
std::map<std::string, Filter::Slot*>* Filter::flagname_to_matcher_map_ = nullptr;
void (*Filter::flag_changed_)() = nullptr;

bool Filter::Matcher::Allowed(const StringPiece& key) const {
  for (const std::string& prefix : prefixes_) {
    if (key.starts_with(prefix)) return false;
  }
  for (const std::string& blocked : exact_) {
    if (key == blocked) return false;
  }
  return true;
}

bool Filter::RegisterAndRunFlagValidators(void (*flag_changed)()) {
  flag_changed_ = flag_changed;
  if (flagname_to_matcher_map_ == nullptr) {
    flagname_to_matcher_map_ = new std::map<std::string, Slot*>;
  }
  return RegisterAndRunFlagValidator(kCidFlag, &FLAGS_ravlin_blacklist_regexp_for_cid,
                                     &cid_matcher_) &&
         RegisterAndRunFlagValidator(kIncomingFlag,
                                     &FLAGS_ravlin_blacklist_regexp_for_incoming_tags,
                                     &incoming_tags_matcher_) &&
         RegisterAndRunFlagValidator(kOutgoingFlag,
                                     &FLAGS_ravlin_blacklist_regexp_for_outgoing_tags,
                                     &outgoing_tags_matcher_);
}

bool Filter::RegisterAndRunFlagValidator(const char* flagname, std::string* flagvar,
                                         Slot* slot) {
  slot->store(nullptr, std::memory_order_release);
  (*flagname_to_matcher_map_)[flagname] = slot;
  CHECK(::RegisterFlagValidator(flagvar, Filter::ValidateFlag) &&
        Filter::ValidateFlag(flagname, *flagvar))
      << "Invalid value for FLAGS_" << flagname << ": " << *flagvar;
  return true;
}

bool Filter::ValidateFlag(const char* flagname, const std::string& value) {
  EpochGC* gc = GetGCInstance();
  CHECK(gc != nullptr) << "the tag filters need the tag store's epoch collector";
  RavlinEpochGCLock lock(gc);
  const StringPiece name(flagname);
  const bool cid = name == kCidFlag;
  std::string pattern = value;
  if (name == kOutgoingFlag && !FLAGS_ravlin_internal_blacklist_regexp_for_outgoing_tag.empty()) {
    AppendItem(&pattern, FLAGS_ravlin_internal_blacklist_regexp_for_outgoing_tag);
  }
  if (name == kIncomingFlag && !FLAGS_ravlin_add_job_id) {
    AppendItem(&pattern, std::string(common::kJobIDStr) + ":.*");
  }
  std::vector<std::string> prefixes, exact;
  if (!pattern.empty()) {
    for (StringPiece item : strings::Split(pattern, "|")) {
      StringPiece taken;
      std::vector<std::string>* list;
      if (cid) {
        if (item.size() < 6 || !item.starts_with("cid:") || !item.ends_with(".*")) {
          LOG(INFO) << flagname << " should be of format cid:foo.*|...|cid:bar.*";
          return false;
        }
        taken = StringPiece(item.data() + 4, item.size() - 6);
        list = &prefixes;
      } else {
        if (item.size() < 4 || !item.ends_with(":.*")) {
          LOG(INFO) << flagname << " should be of format foo:.*|bar.*:.*|...";
          return false;
        }
        if (item.size() >= 6 && item.ends_with(".*:.*")) {
          taken = StringPiece(item.data(), item.size() - 5);
          list = &prefixes;
        } else {
          taken = StringPiece(item.data(), item.size() - 3);
          list = &exact;
        }
      }
      if (!AllowedCharacters(taken, cid)) {
        LOG(INFO) << flagname << " no longer supports regular expressions.  "
                  << "Use format foo:.*|bar.*:.*|...";
        return false;
      }
      list->push_back(taken.ToString());
    }
  }
  Slot* slot = nullptr;
  if (flagname_to_matcher_map_ != nullptr) {
    auto found = flagname_to_matcher_map_->find(flagname);
    if (found != flagname_to_matcher_map_->end()) slot = found->second;
  }
  if (slot == nullptr) {
    LOG(WARNING) << "Ravlin bug.  No known filter: " << flagname;
    return false;
  }
  gc->Delete(const_cast<Matcher*>(slot->load(std::memory_order_relaxed)));
  gc->TryGC();
  const Matcher* matcher = prefixes.empty() && exact.empty()
                               ? nullptr
                               : new Matcher(std::move(prefixes), std::move(exact));
  slot->store(matcher, std::memory_order_release);
  if (flag_changed_ != nullptr) flag_changed_();
  return true;
}

bool Filter::AllowedCIDTag(const StringPiece& tag) {
  const Matcher* matcher = cid_matcher_.load(std::memory_order_acquire);
  if (matcher == nullptr) return true;
  constexpr int kPrefixLength = 5;
  return matcher->Allowed(tag.size() > kPrefixLength ? StringPiece(tag, kPrefixLength)
                                                     : StringPiece());
}

}  // namespace tagging
}  // namespace stats_ravlin
