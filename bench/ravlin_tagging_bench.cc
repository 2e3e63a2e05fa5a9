// The tag parser on the incoming-RPC hot path, beside glibc's memchr on
// the same bytes:
//   - Sanitize of a legal 2 KB tag text of 16 tags (12 short ones and 4
//     long values under keys without a value limit), against one memchr
//     over all its bytes and against memchr finding each of its
//     delimiters, the least work any reader of the encoding does; with the
//     heap allocations per parse, which must be 0 up to 16 tags;
//   - the same for a 2 KB text of 40 tags, most of them short, which
//     spills the parser's 16 inline slots.
// The tag text is built deterministically.
#include <string.h>

#include <cstdint>
#include <string>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "stats/ravlin/common/tag_constants.h"
#include "stats/ravlin/tagging/tag_parser.h"
#include "strings/strcat.h"

namespace {

using stats_ravlin::tagging::ParsedTags;
using stats_ravlin::tagging::TagParser;

// 12 tags like "service_07" -> "value 07 of a short legal tag", then four
// long values under no-limit keys, padded to exactly 2048 bytes.
std::string SixteenTags() {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    StrAppend(&text, "\x02", "service_", 10 + i, "\x03", "value ", 10 + i, " of a short legal tag");
  }
  const char* long_keys[] = {"voskjob", "ravlin_target_job", "PeerJob", "schedc"};
  const size_t remaining = 2048 - text.size();
  for (int i = 0; i < 4; ++i) {
    const std::string key = long_keys[i];
    const size_t share = remaining / 4 + (i == 3 ? remaining % 4 : 0);
    const size_t value = share - key.size() - 2;
    std::string v;
    for (size_t j = 0; j < value; ++j) v.push_back(static_cast<char>('a' + (i * 7 + j) % 26));
    StrAppend(&text, "\x02", key, "\x03", v);
  }
  return text;
}

// 39 short tags and a long value under a no-limit key, 2048 bytes in all.
std::string FortyTags() {
  std::string text;
  for (int i = 0; i < 39; ++i) {
    StrAppend(&text, "\x02", "key_", 10 + i, "\x03", "a short value, number ", 10 + i, "!");
  }
  StrAppend(&text, "\x02", "voskjob", "\x03");
  text.append(2048 - text.size(), 'z');
  return text;
}

void Case(const char* name, const std::string& text, int expected_tags) {
  auto parse = [&](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      TagParser parser;
      StringPiece rest = text;
      bench::DoNotOptimize(parser.SanitizeAndExtractCid(&rest));
      const ParsedTags parsed = parser.Sanitize(rest);
      if (static_cast<int>(parsed.tags.size()) != expected_tags) abort();
      bench::DoNotOptimize(parsed.value_bytes);
    }
  };
  const char* data = text.data();
  const size_t size = text.size();
  bench::Compare(StrCat(name, ", against one memchr over it"), static_cast<int64_t>(size), parse,
                 [&](int64_t n) {
                   for (int64_t i = 0; i < n; ++i) {
                     bench::ClobberMemory();
                     bench::DoNotOptimize(memchr(data, '\x01', size));
                   }
                 });
  bench::CompareWithAllocations(
      StrCat(name, ", against memchr finding every delimiter").c_str(), parse,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::ClobberMemory();
          const char* p = data;
          const char* end = data + size;
          int found = 0;
          while (p < end) {
            const void* d = memchr(p, '\x03', end - p);
            if (d == nullptr) break;
            p = static_cast<const char*>(d) + 1;
            const void* next = memchr(p, '\x02', end - p);
            ++found;
            if (next == nullptr) break;
            p = static_cast<const char*>(next);
          }
          bench::DoNotOptimize(found);
        }
      },
      1000);
}

}  // namespace

int main() {
  TagParser::Initialize();
  const std::string sixteen = SixteenTags();
  const std::string forty = FortyTags();
  if (sixteen.size() != 2048 || forty.size() != 2048) abort();
  Case("TagParser::Sanitize of 2 KB, 16 tags", sixteen, 16);
  Case("TagParser::Sanitize of 2 KB, 40 tags", forty, 40);
  return 0;
}
