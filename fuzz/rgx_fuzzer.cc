// RGX patterns and matching. A pattern (at most 128 bytes, under options
// taken from the input) that parses prints as a pattern that parses to the
// same printed form; compiled, every engine agrees on the fuzz text: the
// NFA and the bit-state engine on whether and where it matches (and, for
// leftmost-first matching, on every group), the DFA on the match's end,
// the one-pass engine where it applies, and the RGX object on the whole
// match. Every match lies within the bounds PossibleMatchRange gives, and
// QuoteMeta of the text matches exactly the text.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "strings/stringpiece.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/rgx.h"

namespace {

using rgx::Prog;
using rgx::Regexp;

// Enough program for any pattern of the allowed length but its large
// counted repetitions, which are refused instead.
constexpr int64 kMaxMem = 1 << 20;

std::string Show(StringPiece text, StringPiece m) {
  if (m.data() == nullptr) return "(?,?)";
  return "(" + std::to_string(m.data() - text.data()) + "," +
         std::to_string(m.data() + m.size() - text.data()) + ")";
}

std::string ShowAll(StringPiece text, const std::vector<StringPiece>& v) {
  std::string s;
  for (const StringPiece& m : v) s += Show(text, m);
  return s;
}

// The printed form is in the Perl-like syntax (its non-capturing groups
// among others) whatever syntax the pattern was written in. It names runes
// beyond a byte (the class that matches nothing) even for a Latin-1
// pattern, which Latin-1 then cannot read back.
void CheckPrinting(Regexp* re, Regexp::ParseFlags flags) {
  const std::string printed = re->ToString();
  rgx::RegexpStatus status;
  Regexp* again =
      Regexp::Parse(printed, static_cast<Regexp::ParseFlags>(flags | Regexp::PerlX), &status);
  if (again == nullptr && (flags & Regexp::Latin1) != 0 &&
      status.code() == rgx::kRegexpBadEscape) {
    return;
  }
  CHECK(again != nullptr) << printed << ": " << status.Text();
  CHECK_EQ(again->ToString(), printed);
  again->Decref();
}

// n: the whole match and the groups compared.
void CheckEngines(const std::string& pattern, const RGX::Options& options, Prog* prog,
                  const std::string& s, int n) {
  const StringPiece text(s);
  const bool onepass = prog->IsOnePass();
  for (Prog::Anchor anchor : {Prog::kUnanchored, Prog::kAnchored}) {
    for (Prog::MatchKind kind : {Prog::kFirstMatch, Prog::kLongestMatch}) {
      std::vector<StringPiece> nfa(n), bits(n), one(n);
      const bool nfa_ok = prog->SearchNFA(text, text, anchor, kind, nfa.data(), n);
      const bool bits_ok = prog->SearchBitState(text, text, anchor, kind, bits.data(), n);
      CHECK_EQ(nfa_ok, bits_ok) << pattern;
      if (nfa_ok) {
        CHECK_EQ(Show(text, nfa[0]), Show(text, bits[0])) << pattern;
        if (kind == Prog::kFirstMatch) CHECK_EQ(ShowAll(text, nfa), ShowAll(text, bits)) << pattern;
      }

      bool failed = false;
      StringPiece dfa_match;
      const bool dfa_ok = prog->SearchDFA(text, text, anchor, kind, &dfa_match, &failed, nullptr);
      if (!failed) {
        CHECK_EQ(dfa_ok, nfa_ok) << pattern;
        if (dfa_ok) CHECK(dfa_match.end() == nfa[0].end()) << pattern;
      }

      if (onepass && anchor == Prog::kAnchored) {
        const int m = std::min(n, 5);
        const bool one_ok = prog->SearchOnePass(text, text, anchor, kind, one.data(), m);
        CHECK_EQ(one_ok, nfa_ok) << pattern;
        if (one_ok) {
          const int compared = kind == Prog::kFirstMatch ? m : 1;
          for (int i = 0; i < compared; ++i) {
            CHECK_EQ(Show(text, one[i]), Show(text, nfa[i])) << pattern;
          }
        }
      }

      RGX::Options rgx_options = options;
      rgx_options.set_longest_match(kind == Prog::kLongestMatch);
      RGX re(pattern, rgx_options);
      if (!re.ok()) continue;
      std::vector<StringPiece> groups(n);
      const bool rgx_ok = re.Match(text, 0, anchor == Prog::kAnchored ? RGX::kAnchorStart
                                                                       : RGX::kAnchorNone,
                                   groups.data(), n);
      CHECK_EQ(rgx_ok, nfa_ok) << pattern;
      if (rgx_ok) {
        CHECK_EQ(Show(text, groups[0]), Show(text, nfa[0])) << pattern;
        std::string min, max;
        if (re.PossibleMatchRange(&min, &max, 10)) {
          const std::string head = groups[0].substr(0, 10).ToString();
          CHECK_LE(min, head) << pattern;
          CHECK_LE(head, max) << pattern;
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  FuzzedDataProvider p(data, size);
  RGX::Options options(RGX::kCannedQuiet);
  options.set_max_mem(kMaxMem);
  options.set_utf8(p.ConsumeBool());
  options.set_posix_syntax(p.ConsumeBool());
  options.set_case_sensitive(p.ConsumeBool());
  options.set_dot_nl(p.ConsumeBool());
  options.set_never_nl(p.ConsumeBool());
  options.set_never_capture(p.ConsumeBool());
  options.set_perl_classes(p.ConsumeBool());
  options.set_word_boundary(p.ConsumeBool());
  options.set_one_line(p.ConsumeBool());
  const std::string pattern = p.ConsumeRandomLengthString(128);
  const std::string text = p.ConsumeRandomLengthString(128);

  const std::string quoted = RGX::QuoteMeta(text);
  RGX literal(quoted, options);
  if (literal.ok() && !(options.never_nl() && text.find('\n') != std::string::npos)) {
    CHECK(RGX::FullMatch(text, literal)) << quoted;
  }

  const Regexp::ParseFlags flags = static_cast<Regexp::ParseFlags>(options.ParseFlags());
  rgx::RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, flags, &status);
  if (re == nullptr) return 0;
  CheckPrinting(re, flags);
  std::unique_ptr<Prog> prog(re->CompileToProg(kMaxMem));
  re->Decref();
  if (prog == nullptr) return 0;
  RGX whole(pattern, options);
  const int groups = whole.ok() ? std::min(whole.NumberOfCapturingGroups(), 8) : 0;
  CheckEngines(pattern, options, prog.get(), text, 1 + groups);
  return 0;
}
