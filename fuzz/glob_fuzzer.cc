// Glob patterns. Any glob becomes an anchored regular expression; when RGX
// compiles it, a text the glob names literally (GlobEscape) matches it
// exactly. Brace expansion of any pattern (of bounded fan-out) yields the
// pattern itself when it has no braces, and otherwise results that are no
// longer than it with their braces gone. The VLOG pattern matcher agrees
// with the C library's fnmatch on patterns made of '*', '?' and plain
// characters.
#include <fnmatch.h>
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "base/safe_fnmatch.h"
#include "util/glob/glob.h"
#include "util/regexp/rgx/rgx.h"

namespace {

void CheckRegexp(const std::string& glob, const util::GlobOptions& options,
                 const std::string& text) {
  const std::string re = util::GlobToRegexp(glob, options);
  CHECK(re.size() >= 2 && re.front() == '^' && re.back() == '$') << re;
  RGX::Options rgx_options(RGX::kCannedQuiet);
  rgx_options.set_encoding(RGX::Options::kLatin1);
  RGX compiled(re, rgx_options);
  if (compiled.ok()) RGX::FullMatch(text, compiled);

  // A literal name matches itself, wildcards and all, whatever its first
  // character.
  const std::string literal = util::GlobToRegexp(util::GlobEscape(text), options);
  RGX exact(literal, rgx_options);
  CHECK(exact.ok()) << literal << ": " << exact.error();
  CHECK(RGX::FullMatch(text, exact)) << literal;
}

void CheckBraces(const std::string& pattern) {
  // Each group multiplies the results by its alternatives: keep it small.
  const size_t braces = std::count(pattern.begin(), pattern.end(), '{');
  const size_t commas = std::count(pattern.begin(), pattern.end(), ',');
  if (braces > 4 || commas > 12) return;
  std::vector<std::string> out = {"kept"};
  util::ExpandBraces(pattern, &out);
  CHECK(out[0] == "kept");
  CHECK_GE(out.size(), 2u);
  if (pattern.find('{') == std::string::npos) {
    CHECK_EQ(out.size(), 2u);
    CHECK(out[1] == pattern);
    return;
  }
  for (size_t i = 1; i < out.size(); ++i) CHECK_LE(out[i].size(), pattern.size()) << out[i];
}

void CheckFnmatch(std::string pattern, const std::string& text) {
  // Only the wildcards both matchers share.
  for (char& c : pattern) {
    if (c == '[' || c == '\\') c = '?';
  }
  const bool ours = SafeFNMatch_(pattern.data(), pattern.size(), text.data(), text.size());
  if (pattern.find('\0') != std::string::npos || text.find('\0') != std::string::npos) return;
  const bool theirs = fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
  CHECK_EQ(ours, theirs) << "pattern " << pattern << " text " << text;
  CHECK_EQ(AllStars(pattern.data(), pattern.size()),
           pattern.find_first_not_of('*') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  FuzzedDataProvider p(data, size);
  util::GlobOptions options;
  options.match_leading_dot = p.ConsumeBool();
  options.match_leading_underscore = p.ConsumeBool();
  options.double_star = p.ConsumeBool();
  const std::string glob = p.ConsumeRandomLengthString(64);
  const std::string text = p.ConsumeRandomLengthString(64);
  CheckRegexp(glob, options, text);
  CheckBraces(glob);
  CheckFnmatch(glob, text);
  return 0;
}
