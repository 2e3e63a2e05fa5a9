// Public-suffix rules: rule sets in the Public Suffix List format, and for
// a host its public suffix (the part under which anyone may register names,
// such as co.uk) and its top private domain (the public suffix plus one
// label, such as example.co.uk).
//
//   webutil_url::GetPublicSuffix("shop.example.co.uk");      // "co.uk"
//   webutil_url::GetTopPrivateDomain("shop.example.co.uk");  // "example.co.uk"
//
//   webutil_url::PublicSuffixRulesBuilder builder;
//   builder.AddRules(list_text).ProcessChanges(change_text);
//   std::unique_ptr<webutil_url::PublicSuffixRules> rules(builder.Build());
//
// A builder normalises every rule to its lower-case ASCII ("xn--") form and
// compiles the rules into a trie of labels, read from the right. Hosts must
// already be in that form: labels are compared byte for byte, and results
// are views into the host, so lookups copy nothing.
//
// A builder belongs to one thread. A built rule set is immutable: any
// number of threads may match against it. GetLatest() builds the global set
// from the embedded list once, safely under concurrent first use.
#ifndef WEBUTIL_URL_PUBLIC_SUFFIX_H_
#define WEBUTIL_URL_PUBLIC_SUFFIX_H_

#include <stddef.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "strings/stringpiece.h"
#include "util/vorl/stream_trie.h"

struct FileToc;

namespace webutil_url {

// How a host is matched.
struct PublicSuffixOptions {
  PublicSuffixOptions() : include_private(true), implicit_wildcard(true) {}
  PublicSuffixOptions(bool include_private, bool implicit_wildcard)
      : include_private(include_private), implicit_wildcard(implicit_wildcard) {}

  // Rules of the PRIVATE section take part.
  bool include_private;
  // A top-level label that no rule lists still counts as a public suffix.
  bool implicit_wildcard;
};

class PublicSuffixRules {
 public:
  // The section of the list a rule comes from.
  enum DomainType {
    ICANN = 0,
    PRIVATE = 1,
  };

  // What the rules say of one trie node; all false is the null value.
  struct Rules {
    Rules() : is_suffix(false), has_wildcard(false), is_exception(false), is_private(false) {}
    Rules(bool is_suffix, bool has_wildcard, bool is_exception, bool is_private)
        : is_suffix(is_suffix),
          has_wildcard(has_wildcard),
          is_exception(is_exception),
          is_private(is_private) {}

    // No rule ends here (is_private does not count).
    bool empty() const { return !is_suffix && !has_wildcard && !is_exception; }
    void clear() { *this = Rules(); }
    bool operator==(const Rules& o) const {
      return is_suffix == o.is_suffix && has_wildcard == o.has_wildcard &&
             is_exception == o.is_exception && is_private == o.is_private;
    }
    bool operator!=(const Rules& o) const { return !(*this == o); }

    bool is_suffix;     // a normal rule ends here
    bool has_wildcard;  // "*." and these labels: every child is a suffix
    bool is_exception;  // "!" and these labels
    bool is_private;    // the rule is of the PRIVATE section
  };

  // One step of a match: a label of the host (an empty view at the host's
  // end for the root) and what is known of it.
  struct Match {
    Rules rules;
    StringPiece label;
  };

  PublicSuffixRules(const PublicSuffixRules&) = delete;
  PublicSuffixRules& operator=(const PublicSuffixRules&) = delete;

  // The normalised ICANN rules, as added ("!" and "*." kept).
  const std::unordered_set<std::string>& icann_domains() const { return icann_domains_; }

  // The match steps of host, root first.
  std::vector<Match> GetMatchingRules(StringPiece host, PublicSuffixOptions options) const;

  // Offsets in host where its public suffix and its top private domain
  // start; host.size() for an empty result. A trailing dot is ignored for
  // matching and stays part of both results; a host that starts with "."
  // or holds ".." gets empty results.
  void GetPublicSuffixAndTopPrivateDomain(StringPiece host, PublicSuffixOptions options,
                                          size_t* public_suffix,
                                          size_t* top_private_domain) const;
  StringPiece GetPublicSuffix(StringPiece host, PublicSuffixOptions options) const;
  StringPiece GetTopPrivateDomain(StringPiece host, PublicSuffixOptions options) const;

  // The rule set of the embedded current list, built on first use and never
  // freed.
  static const PublicSuffixRules& GetLatest();

 private:
  friend class PublicSuffixRulesBuilder;
  PublicSuffixRules() = default;

  template <typename Steps>
  void Walk(StringPiece host, PublicSuffixOptions options, Steps* steps) const;

  std::unordered_set<std::string> icann_domains_;
  std::unordered_set<std::string> private_domains_;
  vorl::ClassStreamTrie<Rules> trie_;
};

class PublicSuffixRulesBuilder {
 public:
  PublicSuffixRulesBuilder();
  ~PublicSuffixRulesBuilder();
  PublicSuffixRulesBuilder(const PublicSuffixRulesBuilder&) = delete;
  PublicSuffixRulesBuilder& operator=(const PublicSuffixRulesBuilder&) = delete;

  // Adds or removes one rule of a section. A rule that does not normalise
  // is logged and ignored; removing an absent rule does nothing.
  PublicSuffixRulesBuilder& AddRule(StringPiece rule, PublicSuffixRules::DomainType type);
  PublicSuffixRulesBuilder& RemoveRule(StringPiece rule, PublicSuffixRules::DomainType type);

  // Reads list text (one rule at the start of each line; section markers
  // switch between ICANN and PRIVATE).
  PublicSuffixRulesBuilder& AddRules(StringPiece text);
  // Reads change text: "+rule" adds, "-rule" removes, other lines are
  // ignored.
  PublicSuffixRulesBuilder& ProcessChanges(StringPiece text);

  // Feeds builder the entries of the embedded-file table toc named dir
  // followed by rules_file (as list text) or by changes_file (as change
  // text), in the table's order.
  static void ProcessFiles(const FileToc* toc, StringPiece dir, StringPiece rules_file,
                           StringPiece changes_file, PublicSuffixRulesBuilder* builder);

  // Compiles the rules; the caller owns the result and the builder is left
  // empty. Rules that give one trie node conflicting exception or section
  // flags are fatal.
  PublicSuffixRules* Build();

 private:
  void ProcessRulesOrChanges(StringPiece text, bool changes);

  PublicSuffixRules* rules_;  // owned; null after Build()
};

// Matches against PublicSuffixRules::GetLatest().
StringPiece GetPublicSuffix(StringPiece host);
StringPiece GetPublicSuffix(StringPiece host, PublicSuffixOptions options);
StringPiece GetTopPrivateDomain(StringPiece host);
StringPiece GetTopPrivateDomain(StringPiece host, PublicSuffixOptions options);

}  // namespace webutil_url

#endif  // WEBUTIL_URL_PUBLIC_SUFFIX_H_
