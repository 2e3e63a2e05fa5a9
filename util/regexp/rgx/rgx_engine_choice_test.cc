// Which engines RGX::Match runs, read from its trace lines.
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "testing/test.h"
#include "util/regexp/rgx/rgx.h"
#include "util/regexp/rgx/test_util.h"

DECLARE_bool(trace_rgx);

namespace rgx {
namespace {

TEST_CASE("RGX picks the DFA, one-pass, bit-state or NFA as the text and groups ask") {
  struct Case {
    const char* pattern;
    std::string text;
    RGX::Anchor anchor;
    int nsubmatch;
    int64 max_mem;
    std::vector<const char*> trace;  // in order
  } cases[] = {
      {"(\\w+):(\\d+)", "key:42", RGX::kAnchorStart, 3, 0,
       {" skipping DFA for OnePass.", " using OnePass."}},
      {"(\\w+):(\\d+)", "key:42", RGX::kAnchorNone, 3, 0,
       {" used DFA - match", " used reverse DFA.", " using OnePass."}},
      {"(a+)(a+)", "aaa", RGX::kAnchorBoth, 3, 0,
       {" skipping DFA for BitState.", " using BitState."}},
      // Over 500 instructions: no bit-state.
      {"(a+)(a+)\\pL?", "aaa", RGX::kAnchorStart, 3, 0, {" using NFA."}},
      {"abc", "xabcx", RGX::kAnchorNone, 1, 0, {" used DFA - match", " used reverse DFA."}},
      {"abc", "xyz", RGX::kAnchorNone, 1, 0, {" used DFA - no match."}},
      {"abc", "abcd", RGX::kAnchorStart, 0, 0,
       {" skipping DFA for OnePass.", " using OnePass."}},
      {"a[ab]{9}c(x)", "a" + std::string(9, 'b') + "cx", RGX::kAnchorNone, 2, 2500,
       {" DFA failed.", " using BitState."}},
  };
  FLAGS_trace_rgx = true;
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    CAPTURE(c.anchor);
    RGX::Options options;
    if (c.max_mem > 0) options.set_max_mem(c.max_mem);
    RGX re(c.pattern, options);
    REQUIRE(re.ok());
    std::vector<StringPiece> sub(c.nsubmatch + 1);
    LogLines log;
    re.Match(c.text, 0, c.anchor, sub.data(), c.nsubmatch);
    const std::vector<std::string> lines = log.lines();
    size_t next = 0;
    for (const char* fragment : c.trace) {
      CAPTURE(fragment);
      bool found = false;
      for (; next < lines.size() && !found; next++) {
        const std::string& line = lines[next];
        found = line.rfind(fragment) == line.size() - strlen(fragment) &&
                line.find("Match " + std::string(c.pattern) + " [") != std::string::npos;
      }
      EXPECT(found);
    }
  }
  FLAGS_trace_rgx = false;
}

}  // namespace
}  // namespace rgx
