// RE patterns (on PCRE) against the RGX engine. A pattern of at most 64
// ASCII bytes that RE compiles either fails to compile in RGX or means
// something else there (MimicsPCRE false), or the two classes match the
// fuzz text alike: whether there is a match, anchored or not, where it
// ends, and where every group lies, as long as PCRE stayed within its
// match limit. Replacing with a rewrite RE accepts never fails.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "strings/stringpiece.h"
#include "util/regexp/re.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/rgx.h"

namespace {

constexpr int kMaxGroups = 8;

// 7-bit text without NUL: PCRE reads patterns as C strings, and the two
// engines fold case differently beyond ASCII.
std::string Ascii(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(c & 0x7F);
    if (c == '\0') c = ' ';
  }
  return s;
}

std::string Where(StringPiece text, StringPiece m) {
  if (m.data() == nullptr) return "-";
  return std::to_string(m.data() - text.data()) + "+" + std::to_string(m.size());
}

void Compare(const std::string& pattern, RE& re, const RGX& rgx_re, StringPiece text,
             int groups) {
  static const RE::Anchor kAnchors[] = {RE::UNANCHORED, RE::ANCHOR_START, RE::ANCHOR_BOTH};
  static const RGX::Anchor kRgxAnchors[] = {RGX::kAnchorNone, RGX::kAnchorStart,
                                            RGX::kAnchorBoth};
  for (int a = 0; a < 3; ++a) {
    std::vector<StringPiece> pcre_groups(groups);
    std::vector<RE::Arg> args;
    for (StringPiece& g : pcre_groups) args.emplace_back(&g);
    std::vector<const RE::Arg*> arg_pointers;
    for (const RE::Arg& arg : args) arg_pointers.push_back(&arg);
    int consumed = -1;
    re.ClearHitLimit();
    const bool pcre_ok = re.DoMatch(text, kAnchors[a], &consumed, arg_pointers.data(), groups);
    if (re.HitLimit()) return;

    std::vector<StringPiece> rgx_groups(1 + groups);
    const bool rgx_ok = rgx_re.Match(text, 0, kRgxAnchors[a], rgx_groups.data(), 1 + groups);
    CHECK_EQ(pcre_ok, rgx_ok) << pattern << " on " << text << " anchor " << a;
    if (!pcre_ok) continue;
    CHECK_EQ(consumed, rgx_groups[0].data() + rgx_groups[0].size() - text.data())
        << pattern << " on " << text;
    for (int g = 0; g < groups; ++g) {
      const StringPiece ours = rgx_groups[1 + g];
      const StringPiece theirs = pcre_groups[g];
      // A group that did not take part is null for RGX and empty for RE.
      if (ours.data() == nullptr) {
        CHECK(theirs.empty()) << pattern << " on " << text << " group " << g + 1;
      } else {
        CHECK_EQ(Where(text, theirs), Where(text, ours))
            << pattern << " on " << text << " group " << g + 1;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  FuzzedDataProvider p(data, size);
  const std::string pattern = Ascii(p.ConsumeRandomLengthString(64));
  const std::string text = Ascii(p.ConsumeRandomLengthString(64));
  const std::string rewrite = p.ConsumeRemainingBytesAsString();

  RE re(pattern, RE_Options().set_report_errors(false).set_match_limit(20000));
  if (!re.error().empty()) return 0;
  CHECK_GE(re.NumberOfCapturingGroups(), 0);

  std::string error;
  if (re.CheckRewriteString(rewrite, &error)) {
    std::string replaced = text;
    const bool matched = RE::PartialMatch(text, re);
    if (!re.HitLimit()) CHECK_EQ(RE::Replace(&replaced, re, rewrite), matched) << pattern;
  }

  RGX::Options options(RGX::kCannedQuiet);
  options.set_encoding(RGX::Options::kLatin1);
  options.set_max_mem(1 << 20);
  RGX rgx_re(pattern, options);
  if (!rgx_re.ok()) return 0;
  rgx::RegexpStatus status;
  rgx::Regexp* parsed = rgx::Regexp::Parse(
      pattern, static_cast<rgx::Regexp::ParseFlags>(options.ParseFlags()), &status);
  CHECK(parsed != nullptr);
  const bool mimics = parsed->MimicsPCRE();
  parsed->Decref();
  if (!mimics) return 0;
  CHECK_EQ(re.NumberOfCapturingGroups(), rgx_re.NumberOfCapturingGroups()) << pattern;
  Compare(pattern, re, rgx_re, text, std::min(re.NumberOfCapturingGroups(), kMaxGroups));
  return 0;
}
