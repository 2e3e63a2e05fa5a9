// Regular expressions: RGX beside pcre_exec (no JIT) on patterns that need
// no backtracking, over 1 MiB of text, and on a nested quantifier that
// makes a backtracker take time exponential in the text while RGX stays
// linear.
#include <pcre.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/pcre_pattern.h"
#include "util/regexp/rgx/rgx.h"

namespace {

// 1 MiB of lower-case words, digits and spaces from a fixed sequence, with
// the targets of the patterns planted near the end.
std::string Text() {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon",
                                       "zeta",  "eta",  "theta", "iota",  "kappa",
                                       "lambda", "mu",  "nu",    "xi",    "omicron"};
  std::string s;
  uint32 x = 2024;
  while (s.size() < (1 << 20) - 200) {
    x = x * 1103515245 + 12345;
    const uint32 r = x >> 16;
    if (r % 7 == 0) {
      s += std::to_string(r % 1000);
    } else {
      s += kWords[r % 15];
    }
    s += ' ';
  }
  s += "write to someone@example.com on 2026-12-17 about Quarrow Engine, call 555-1234 foo42 ";
  s.resize(1 << 20, ' ');
  return s;
}

}  // namespace

// With an argument, only the cases whose name contains it.
int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  const std::string text = Text();
  struct Case {
    const char* name;
    const char* pattern;
    RGX::Anchor anchor;
    int groups;  // views asked for, the whole match included
  } cases[] = {
      {"literal, absent", "hello world", RGX::kAnchorNone, 0},
      {"literal, near the end", "someone", RGX::kAnchorNone, 1},
      {"case-folded literal", "(?i)quarrow", RGX::kAnchorNone, 1},
      {"class run", "[0-9]{3}-[0-9]{4}", RGX::kAnchorNone, 1},
      {"alternation", "(?:foo|bar|baz)[0-9]+", RGX::kAnchorNone, 1},
      {"date with groups", "([0-9]{4})-([0-9]{2})-([0-9]{2})", RGX::kAnchorNone, 4},
      {"mail with groups", "([a-z]+)@([a-z]+)\\.com", RGX::kAnchorNone, 3},
      {"capitalised pair", "[A-Z][a-z]+ [A-Z][a-z]+", RGX::kAnchorNone, 1},
      {"anchored whole text", "^[a-zA-Z0-9 .@,-]*$", RGX::kAnchorNone, 1},
      {"anchored prefix with group", "^([a-z]+) ", RGX::kAnchorNone, 2},
      {"rare sequence", "x+y+z+", RGX::kAnchorNone, 0},
  };

  for (const Case& c : cases) {
    if (only != nullptr && strstr(c.name, only) == nullptr) continue;
    RGX re(c.pattern);
    bench::PcrePattern pcre(c.pattern, 0);
    std::vector<StringPiece> views(c.groups > 0 ? c.groups : 1);
    std::vector<int> ovector(3 * 10);
    const bool ours = re.Match(text, 0, c.anchor, views.data(), c.groups);
    const bool theirs = pcre_exec(pcre.re, pcre.extra, text.data(), static_cast<int>(text.size()),
                                  0, 0, ovector.data(), 30) >= 0;
    if (ours != theirs) {
      fprintf(stderr, "%s: RGX says %d, PCRE says %d\n", c.name, ours, theirs);
      return 1;
    }
    char name[100];
    snprintf(name, sizeof name, "%s (%s), 1 MiB", c.name, ours ? "match" : "no match");
    bench::Compare(
        name, static_cast<int64_t>(text.size()),
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            bench::DoNotOptimize(re.Match(text, 0, c.anchor, views.data(), c.groups));
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            bench::DoNotOptimize(pcre_exec(pcre.re, pcre.extra, text.data(),
                                           static_cast<int>(text.size()), 0, 0, ovector.data(),
                                           3 * c.groups));
          }
        });
  }

  if (only != nullptr && strstr("nested quantifier", only) == nullptr) return 0;

  // A nested quantifier over n equal bytes; the c it asks for is in the
  // text, so a backtracker cannot reject early, and tries every way of
  // splitting the a's.
  printf("\nnested quantifier (a+)+c over n a's, then \"bc\": time per search\n");
  RGX re("(a+)+c");
  bench::PcrePattern pcre("(a+)+c", 0);
  pcre_extra limited = *pcre.extra;
  limited.flags |= PCRE_EXTRA_MATCH_LIMIT;
  limited.match_limit = 100000000;
  for (int n : {12, 16, 20, 24, 28, 1000, 100000, 1000000}) {
    const std::string s = std::string(n, 'a') + "bc";
    const bench::Result ours = bench::Measure([&](int64_t iterations) {
      for (int64_t i = 0; i < iterations; i++) bench::DoNotOptimize(RGX::PartialMatch(s, re));
    });
    int ovector[30];
    int rc = 0;
    const auto start = std::chrono::steady_clock::now();
    rc = pcre_exec(pcre.re, &limited, s.data(), static_cast<int>(s.size()), 0, 0, ovector, 30);
    const double pcre_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
            .count();
    printf("  n=%7d  RGX %10.0f ns   PCRE %14.0f ns%s   ratio %.2g\n", n, ours.median_ns,
           pcre_ns, rc == PCRE_ERROR_MATCHLIMIT ? " (hit its match limit)" : "",
           ours.median_ns / pcre_ns);
  }
  return 0;
}
