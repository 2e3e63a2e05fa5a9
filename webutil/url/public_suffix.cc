#include "webutil/url/public_suffix.h"

#include <string>
#include <vector>

#include <unicode/bytestream.h>
#include <unicode/errorcode.h>
#include <unicode/idna.h>

#include "base/logging.h"
#include "base/once.h"
#include "base/rate_limited_logging.h"
#include "base/stringprintf.h"
#include "file/base/file_toc.h"
#include "util/vorl/inlined_vector.h"
#include "webutil/url/public_suffix_data.h"
#include "webutil/url/uts46.h"

namespace webutil_url {
namespace {

// The lower-case ASCII form of a rule ("!" kept, one trailing dot dropped);
// empty when the rule cannot be converted.
std::string NormalizeRule(StringPiece rule) {
  const bool exception = rule.starts_with("!");
  if (exception) rule.remove_prefix(1);
  const icu::IDNA* idna = SuffixRuleConverter();
  if (idna == nullptr) {
    LOG_EVERY_N_SEC(ERROR, 60) << "IDNA instance not created";
    return std::string();
  }
  std::string ascii;
  icu::StringByteSink<std::string> sink(&ascii);
  icu::IDNAInfo info;
  icu::ErrorCode error;
  idna->nameToASCII_UTF8(icu::StringPiece(rule.data(), static_cast<int32_t>(rule.size())),
                         sink, info, error);
  if (error.isFailure() || info.hasErrors()) {
    LOG(WARNING) << "ToASCII error: " << error.errorName()
                 << ", error bits: " << StringPrintf("0x%X", info.getErrors())
                 << ", input: " << rule;
    return std::string();
  }
  if (!ascii.empty() && ascii.back() == '.') ascii.pop_back();
  if (ascii.empty()) return std::string();
  return exception ? "!" + ascii : ascii;
}

// A byte that ends the rule token of a line.
bool EndsToken(unsigned char c) { return c == ' ' || c == '/' || c < 0x20 || c == 0x7F; }

// The label ending at *pos (exclusive), going left; *pos becomes the
// offset of the dot before it, or -1 when the label starts the host.
StringPiece NextLabelLeft(StringPiece host, ptrdiff_t* pos) {
  ptrdiff_t dot = *pos - 1;
  while (dot >= 0 && host[dot] != '.') --dot;
  const StringPiece label(host.data() + dot + 1, static_cast<size_t>(*pos - dot - 1));
  *pos = dot;
  return label;
}

// Where the current list sits in the embedded table.
const char kPublicSuffixDataDir[] = "webutil/url/public_suffix_data/";

// The entry of toc named dir + file, or null.
const FileToc* FindFile(const FileToc* toc, StringPiece dir, StringPiece file) {
  for (; toc->name != nullptr; ++toc) {
    const StringPiece name(toc->name);
    if (name.size() == dir.size() + file.size() && name.starts_with(dir) &&
        name.ends_with(file)) {
      return toc;
    }
  }
  return nullptr;
}

TavrelOnceType g_init_latest_rules = TAVREL_ONCE_INIT;
const PublicSuffixRules* g_latest_rules = nullptr;  // set once under g_init_latest_rules

void InitLatestRules() {
  PublicSuffixRulesBuilder builder;
  PublicSuffixRulesBuilder::ProcessFiles(public_suffix_data_create(), kPublicSuffixDataDir,
                                         "public_suffix_list.dat", "public_suffix_changes.dat",
                                         &builder);
  g_latest_rules = builder.Build();
}

}  // namespace

// Appends the match steps of host to *steps (a vector of Match).
template <typename Steps>
void PublicSuffixRules::Walk(StringPiece host, PublicSuffixOptions options,
                             Steps* steps) const {
  typedef vorl::StreamTrieImpl<Rules, vorl::StreamTrieDefaultConstructedValue<Rules>> Level;
  const Level* node = &trie_;
  steps->push_back(Match{node->Value(), StringPiece(host.data() + host.size(), 0)});
  ptrdiff_t pos = static_cast<ptrdiff_t>(host.size());
  while (true) {
    const StringPiece label = NextLabelLeft(host, &pos);
    const Level* parent = node;
    const Rules& parent_rules = parent->Value();
    node = parent->AdvanceToNextLevel(label);
    if (node == nullptr) {
      if (!parent_rules.has_wildcard) {
        steps->push_back(Match{Rules(), label});
        return;
      }
      if (parent == &trie_ && !options.implicit_wildcard) return;
      steps->push_back(Match{Rules(true, false, false, false), label});
      if (pos < 0) return;
      steps->push_back(Match{Rules(), NextLabelLeft(host, &pos)});
      return;
    }
    const Rules& rules = node->Value();
    if (rules.is_private && !options.include_private) {
      steps->push_back(Match{Rules(), label});
      return;
    }
    if (rules.is_exception) {
      if (parent_rules.has_wildcard) {
        steps->back().rules.is_suffix = true;
      } else {
        steps->back().rules.clear();
      }
      steps->push_back(Match{Rules(), label});
      return;
    }
    Rules copy = rules;
    copy.has_wildcard = false;
    if (parent_rules.has_wildcard) copy.is_suffix = true;
    steps->push_back(Match{copy, label});
    if (pos < 0) return;
  }
}

std::vector<PublicSuffixRules::Match> PublicSuffixRules::GetMatchingRules(
    StringPiece host, PublicSuffixOptions options) const {
  std::vector<Match> steps;
  Walk(host, options, &steps);
  return steps;
}

void PublicSuffixRules::GetPublicSuffixAndTopPrivateDomain(StringPiece host,
                                                           PublicSuffixOptions options,
                                                           size_t* public_suffix,
                                                           size_t* top_private_domain) const {
  *public_suffix = host.size();
  *top_private_domain = host.size();
  if (host.starts_with(".") || host.find("..") != StringPiece::npos) return;
  StringPiece view = host;
  if (view.ends_with(".")) view.remove_suffix(1);
  // The trie is a few labels deep, so the steps stay inline.
  vorl::InlinedVector<Match, 8> steps;
  Walk(view, options, &steps);
  // The root step stands for the host's end, trailing dot included.
  auto offset = [&](size_t i) {
    return i == 0 ? host.size() : static_cast<size_t>(steps[i].label.data() - host.data());
  };
  while (steps.size() > 1 && steps.back().rules.empty() &&
         steps[steps.size() - 2].rules.empty()) {
    steps.pop_back();
  }
  if (steps.back().rules.empty()) {
    *top_private_domain = offset(steps.size() - 1);
    steps.pop_back();
  }
  *public_suffix = offset(steps.size() - 1);
}

StringPiece PublicSuffixRules::GetPublicSuffix(StringPiece host,
                                               PublicSuffixOptions options) const {
  size_t suffix, domain;
  GetPublicSuffixAndTopPrivateDomain(host, options, &suffix, &domain);
  return host.substr(suffix);
}

StringPiece PublicSuffixRules::GetTopPrivateDomain(StringPiece host,
                                                   PublicSuffixOptions options) const {
  size_t suffix, domain;
  GetPublicSuffixAndTopPrivateDomain(host, options, &suffix, &domain);
  return host.substr(domain);
}

PublicSuffixRulesBuilder::PublicSuffixRulesBuilder() : rules_(new PublicSuffixRules) {}

PublicSuffixRulesBuilder::~PublicSuffixRulesBuilder() { delete rules_; }

PublicSuffixRulesBuilder& PublicSuffixRulesBuilder::AddRule(StringPiece rule,
                                                            PublicSuffixRules::DomainType type) {
  CHECK(rules_ != nullptr) << "builder used after Build()";
  const std::string normalized = NormalizeRule(rule);
  if (normalized.empty()) {
    LOG(WARNING) << "(kelvo) bad rule " << rule;
    return *this;
  }
  if (type == PublicSuffixRules::PRIVATE) {
    if (normalized.find('.') == std::string::npos) {
      LOG(WARNING) << "(kelvo) must have dot in PRIVATE domain " << normalized;
    }
    rules_->private_domains_.insert(normalized);
  } else {
    rules_->icann_domains_.insert(normalized);
  }
  return *this;
}

PublicSuffixRulesBuilder& PublicSuffixRulesBuilder::RemoveRule(
    StringPiece rule, PublicSuffixRules::DomainType type) {
  CHECK(rules_ != nullptr) << "builder used after Build()";
  const std::string normalized = NormalizeRule(rule);
  if (normalized.empty()) {
    LOG(WARNING) << "(kelvo) bad rule " << rule;
    return *this;
  }
  (type == PublicSuffixRules::PRIVATE ? rules_->private_domains_ : rules_->icann_domains_)
      .erase(normalized);
  return *this;
}

PublicSuffixRulesBuilder& PublicSuffixRulesBuilder::AddRules(StringPiece text) {
  ProcessRulesOrChanges(text, false);
  return *this;
}

PublicSuffixRulesBuilder& PublicSuffixRulesBuilder::ProcessChanges(StringPiece text) {
  ProcessRulesOrChanges(text, true);
  return *this;
}

void PublicSuffixRulesBuilder::ProcessRulesOrChanges(StringPiece text, bool changes) {
  PublicSuffixRules::DomainType section = PublicSuffixRules::ICANN;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const size_t line_start = i;
    while (i < n && !EndsToken(static_cast<unsigned char>(text[i]))) ++i;
    const StringPiece token = text.substr(line_start, i - line_start);
    if (!token.empty()) {
      if (!changes) {
        AddRule(token, section);
      } else if (token[0] == '+') {
        AddRule(token.substr(1), section);
      } else if (token[0] == '-') {
        RemoveRule(token.substr(1), section);
      }
    }
    while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
    const StringPiece line = text.substr(line_start, i - line_start);
    if (line.find("BEGIN PRIVATE DOMAINS") != StringPiece::npos) {
      section = PublicSuffixRules::PRIVATE;
    } else if (line.find("END PRIVATE DOMAINS") != StringPiece::npos) {
      section = PublicSuffixRules::ICANN;
    }
    while (i < n && (text[i] == '\n' || text[i] == '\r')) ++i;
  }
}

void PublicSuffixRulesBuilder::ProcessFiles(const FileToc* toc, StringPiece dir,
                                            StringPiece rules_file, StringPiece changes_file,
                                            PublicSuffixRulesBuilder* builder) {
  // The rules go first whatever the table's order (tables are sorted by
  // name), so that removals in the changes apply to rules already read.
  if (const FileToc* rules = FindFile(toc, dir, rules_file)) {
    builder->AddRules(StringPiece(rules->data, static_cast<size_t>(rules->size)));
  }
  if (changes_file.empty()) return;
  if (const FileToc* changes = FindFile(toc, dir, changes_file)) {
    builder->ProcessChanges(StringPiece(changes->data, static_cast<size_t>(changes->size)));
  }
}

PublicSuffixRules* PublicSuffixRulesBuilder::Build() {
  CHECK(rules_ != nullptr) << "builder used after Build()";
  typedef PublicSuffixRules::Rules Rules;
  vorl::ClassStreamTrie<Rules>* trie = &rules_->trie_;
  trie->LookupOrInsertValueAtLeaf(Rules(true, true, false, false), {});
  std::vector<StringPiece> path;
  for (const bool is_private : {false, true}) {
    for (const std::string& rule :
         is_private ? rules_->private_domains_ : rules_->icann_domains_) {
      path.clear();
      StringPiece rest(rule);
      while (true) {
        const size_t dot = rest.rfind('.');
        if (dot == StringPiece::npos) {
          path.push_back(rest);
          break;
        }
        path.push_back(rest.substr(dot + 1));
        rest = rest.substr(0, dot);
      }
      bool wildcard = false, exception = false;
      if (path.back() == "*") {
        wildcard = true;
        path.pop_back();
      } else if (path.back().starts_with("!")) {
        exception = true;
        path.back().remove_prefix(1);
      }
      const Rules value(!wildcard && !exception, wildcard, exception, is_private);
      Rules* node = trie->LookupOrInsertValueAtLeaf(value, path);
      if (node->is_exception != value.is_exception) {
        LOG(FATAL) << "(kelvo) inconsistent exception " << rule;
      }
      if (node->is_private != value.is_private) {
        LOG(FATAL) << "(kelvo) ICANN/PRIVATE conflict " << rule;
      }
      node->is_suffix |= value.is_suffix;
      node->has_wildcard |= value.has_wildcard;
    }
  }
  trie->Finalize();
  PublicSuffixRules* built = rules_;
  rules_ = nullptr;
  return built;
}

const PublicSuffixRules& PublicSuffixRules::GetLatest() {
  TavrelOnceInit(&g_init_latest_rules, &InitLatestRules);
  return *g_latest_rules;
}

StringPiece GetPublicSuffix(StringPiece host) {
  return PublicSuffixRules::GetLatest().GetPublicSuffix(host, PublicSuffixOptions());
}

StringPiece GetPublicSuffix(StringPiece host, PublicSuffixOptions options) {
  return PublicSuffixRules::GetLatest().GetPublicSuffix(host, options);
}

StringPiece GetTopPrivateDomain(StringPiece host) {
  return PublicSuffixRules::GetLatest().GetTopPrivateDomain(host, PublicSuffixOptions());
}

StringPiece GetTopPrivateDomain(StringPiece host, PublicSuffixOptions options) {
  return PublicSuffixRules::GetLatest().GetTopPrivateDomain(host, options);
}

}  // namespace webutil_url
