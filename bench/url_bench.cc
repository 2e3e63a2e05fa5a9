// URLs: parse plus AssembleString of generated URLs (30 % with escapes,
// logins, ports or internationalised hosts) beside PCRE with JIT splitting
// the same texts with the standard URI-splitting expression; heap
// allocations per parse; the input copy that drops TAB, CR and LF, and
// EscapeURL and UnescapeString, each beside memcpy of the same bytes.
#include <pcre.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "bench/pcre_pattern.h"
#include "webutil/url/text_copy.h"
#include "webutil/url/url.h"

namespace {


// Deterministic URLs: seven in ten plain, the rest with an escape, a login,
// a port or a Unicode host.
std::vector<std::string> GeneratedUrls(size_t count) {
  static const char* const kWords[] = {"news", "shop", "index", "item", "search",
                                       "docs", "user", "page",  "img",  "v2"};
  std::vector<std::string> urls;
  urls.reserve(count);
  unsigned x = 1969;
  auto next = [&x]() {
    x = x * 1103515245u + 12345u;
    return x >> 16;
  };
  for (size_t i = 0; i < count; ++i) {
    std::string url = (next() % 4 == 0) ? "https://" : "http://";
    // 0-6 plain; 7 escapes; 8 a login; 9 a port or, every other time, a
    // Unicode host.
    const unsigned kind = next() % 10;
    const bool unicode = kind == 9 && next() % 2 == 0;
    if (kind == 8) url += "user:pw@";
    url += unicode ? "www.b\xC3\xBC" "cher" : "www.site";
    url += std::to_string(next() % 1000) + ".com";
    if (kind == 9 && !unicode) url += ":8080";
    for (unsigned d = next() % 4; d > 0; --d) url += std::string("/") + kWords[next() % 10];
    url += kind == 7 ? "/a%20b%7e.html" : "/page.html";
    if (next() % 2 == 0) {
      url += "?q=" + std::to_string(next()) + "&lang=en";
    }
    if (next() % 5 == 0) url += "#section";
    urls.push_back(url);
  }
  return urls;
}


void ParseAndAssemble(const std::vector<std::string>& urls) {
  bench::PcrePattern splitter("^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#(.*))?",
                              PCRE_STUDY_JIT_COMPILE);
  int64_t bytes = 0;
  for (const std::string& u : urls) bytes += static_cast<int64_t>(u.size());
  const int64_t n = static_cast<int64_t>(urls.size());
  bench::Compare(
      "URL parse + AssembleString, 100k URLs (per URL)", bytes / n,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          const URL url(urls[static_cast<size_t>(i % n)]);
          bench::DoNotOptimize(url.AssembleString());
        }
      },
      [&](int64_t iterations) {
        int ovector[30];
        for (int64_t i = 0; i < iterations; ++i) {
          const std::string& u = urls[static_cast<size_t>(i % n)];
          bench::DoNotOptimize(pcre_exec(splitter.re, splitter.extra, u.data(),
                                         static_cast<int>(u.size()), 0, 0, ovector, 30));
        }
      });
}

void AllocationsPerParse(const std::vector<std::string>& urls) {
  std::vector<std::string> plain;
  for (const std::string& u : urls) {
    if (u.find('@') == std::string::npos && u.find('\xC3') == std::string::npos) {
      plain.push_back(u);
    }
  }
  for (const std::vector<std::string>* set : {&urls, static_cast<const std::vector<std::string>*>(&plain)}) {
    const int64_t n = static_cast<int64_t>(set->size());
    const double per_parse = bench::AllocationsPerOp(
        [&](int64_t iterations) {
          for (int64_t i = 0; i < iterations; ++i) {
            const URL url((*set)[static_cast<size_t>(i % n)]);
            bench::DoNotOptimize(url.is_valid());
          }
        },
        n);
    printf("heap allocations per parse (%s): %.3f\n",
           set == &urls ? "all generated URLs" : "without logins or Unicode hosts", per_parse);
  }
}

// 2 KiB of URL-like text without the bytes the operation changes.
std::string PlainText() {
  std::string s;
  while (s.size() < 2048) s += "abcdefghij/klmnopqrst.uvwxyz-0123456789_";
  s.resize(2048);
  return s;
}

void AgainstMemcpy() {
  const std::string text = PlainText();
  std::string out(3 * text.size() + 1, '\0');
  auto copy = [&](int64_t iterations) {
    for (int64_t i = 0; i < iterations; ++i) {
      memcpy(&out[0], text.data(), text.size());
      bench::ClobberMemory();
    }
  };
  bench::Compare(
      "TAB/CR/LF-dropping copy, 2 KiB", 2048,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(
              webutil_url::CopyWithoutTabsAndNewlines(text.data(), text.size(), &out[0]));
          bench::ClobberMemory();
        }
      },
      copy);
  bench::Compare(
      "EscapeURL, 2 KiB", 2048,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) bench::DoNotOptimize(URL::EscapeURL(text));
      },
      copy);
  bench::Compare(
      "UnescapeString, 2 KiB", 2048,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) bench::DoNotOptimize(URL::UnescapeString(text));
      },
      copy);
}

}  // namespace

int main() {
  const size_t count = bench::SmokeMode() ? 1000 : 100000;
  const std::vector<std::string> urls = GeneratedUrls(count);
  ParseAndAssemble(urls);
  AllocationsPerParse(urls);
  AgainstMemcpy();
  return 0;
}
