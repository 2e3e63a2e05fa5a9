// Host names and tag names: GetPublicSuffix of hosts built on the current
// rules beside a naive matcher that probes a std::unordered_set<std::string>
// of the same rules with each suffix of the host (and its wildcard and
// exception forms); HtmlTagIndex::FindHtmlTag beside lower-casing the name
// and probing a std::unordered_map<std::string, int>.
#include <stdio.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/harness.h"
#include "strings/ascii_ctype.h"
#include "webutil/html/htmltagenum.h"
#include "webutil/html/htmltagindex.h"
#include "webutil/url/public_suffix.h"

namespace {

using webutil_url::PublicSuffixOptions;
using webutil_url::PublicSuffixRules;

// Hosts of one to three labels under plain rules of the list, in a fixed
// pseudo-random order, and a few under unlisted top-level labels.
std::vector<std::string> Hosts(const PublicSuffixRules& rules, size_t count) {
  std::vector<std::string> plain;
  for (const std::string& r : rules.icann_domains()) {
    if (r[0] != '*' && r[0] != '!') plain.push_back(r);
  }
  std::sort(plain.begin(), plain.end());
  static const char* const kLabels[] = {"www", "shop", "example", "mail", "a1", "news"};
  std::vector<std::string> hosts;
  unsigned x = 2015;
  auto next = [&x]() {
    x = x * 1103515245u + 12345u;
    return x >> 16;
  };
  for (size_t i = 0; i < count; ++i) {
    std::string host = next() % 16 == 0 ? "notatld" : plain[next() % plain.size()];
    for (unsigned n = 1 + next() % 3; n > 0; --n) host = kLabels[next() % 6] + ("." + host);
    hosts.push_back(host);
  }
  return hosts;
}

// The public suffix as a naive matcher finds it: the longest suffix that a
// rule names, an exception giving its parent and a wildcard one more label.
class NaiveMatcher {
 public:
  explicit NaiveMatcher(const PublicSuffixRules& rules)
      : rules_(rules.icann_domains().begin(), rules.icann_domains().end()) {}

  std::string PublicSuffix(const std::string& host) const {
    size_t pos = 0;
    while (true) {
      const std::string suffix = host.substr(pos);
      if (rules_.count("!" + suffix) != 0) return suffix.substr(suffix.find('.') + 1);
      if (rules_.count(suffix) != 0) return suffix;
      const size_t dot = suffix.find('.');
      if (dot == std::string::npos) return suffix;  // the implicit "*" rule
      if (rules_.count("*." + suffix.substr(dot + 1)) != 0) return suffix;
      pos += dot + 1;
    }
  }

 private:
  std::unordered_set<std::string> rules_;
};

void PublicSuffixes() {
  const PublicSuffixRules& rules = PublicSuffixRules::GetLatest();
  const NaiveMatcher naive(rules);
  const std::vector<std::string> hosts = Hosts(rules, bench::SmokeMode() ? 64 : 4096);
  const PublicSuffixOptions icann_only(false, true);
  for (const std::string& h : hosts) {
    bench::ExpectSame(rules.GetPublicSuffix(h, icann_only) == naive.PublicSuffix(h),
                      "public suffix of " + h);
  }
  const int64_t n = static_cast<int64_t>(hosts.size());
  bench::Compare(
      "GetPublicSuffix (per host)", 0,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(rules.GetPublicSuffix(hosts[i % n], icann_only).size());
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(naive.PublicSuffix(hosts[i % n]).size());
        }
      });
}

void TagNames() {
  std::unordered_map<std::string, int> map;
  std::vector<std::string> names;
  for (int tag = 1; tag < kHtmlTagEnumCount; ++tag) {
    if (tag == 92 || tag == 112 || tag == 114) continue;
    std::string lower = HtmlTagEnumNames[tag];
    for (char& c : lower) c = static_cast<char>(ascii_tolower(static_cast<unsigned char>(c)));
    map[lower] = tag;
    names.push_back(tag % 2 == 0 ? lower : HtmlTagEnumNames[tag]);
  }
  names.push_back("nosuchtag");
  names.push_back("svg");
  const HtmlTagIndex index;
  const int64_t n = static_cast<int64_t>(names.size());
  auto probe = [&map](const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(ascii_tolower(static_cast<unsigned char>(c)));
    auto it = map.find(lower);
    return it == map.end() ? 0 : it->second;
  };
  for (const std::string& name : names) {
    bench::ExpectSame(
        index.FindHtmlTag(name.data(), static_cast<int>(name.size())) == probe(name),
        "tag number of " + name);
  }
  bench::Compare(
      "FindHtmlTag (per name)", 0,
      [&](int64_t iterations) {
        int64_t j = 0;
        for (int64_t i = 0; i < iterations; ++i) {
          const std::string& name = names[j];
          bench::DoNotOptimize(index.FindHtmlTag(name.data(), static_cast<int>(name.size())));
          if (++j == n) j = 0;
        }
      },
      [&](int64_t iterations) {
        int64_t j = 0;
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(probe(names[j]));
          if (++j == n) j = 0;
        }
      });
}

}  // namespace

int main() {
  PublicSuffixes();
  TagNames();
  return 0;
}
