// HTML escaping, reference decoding and tag scanning. Escaping and
// unescaping run beside memcpy of the same bytes; the tag reader (no copy)
// walks 5 MB of HTML beside PCRE's JIT finding the same tags with
// <[!/?A-Za-z][^>]*>, and reports its allocations per pass.
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "bench/pcre_pattern.h"
#include "webutil/html/html_tag.h"
#include "webutil/html/tagutils.h"

namespace {

uint64_t g_state = 0x9E3779B97F4A7C15ull;
uint32_t Next() {
  g_state = g_state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(g_state >> 33);
}

// Text with about 2 % of bytes that escaping replaces.
std::string PlainText(size_t n) {
  static const char kSpecial[] = "<>&\"'";
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) {
    uint32_t r = Next();
    s[i] = r % 100 < 2 ? kSpecial[r % 5] : static_cast<char>('a' + r % 26);
  }
  return s;
}

// Text with a reference about every 60 bytes.
std::string EscapedText(size_t n) {
  static const char* kRefs[] = {"&amp;", "&lt;", "&#39;", "&eacute;", "&#x20AC;"};
  std::string s;
  while (s.size() < n) {
    uint32_t r = Next();
    if (r % 60 == 0) {
      s += kRefs[r % 5];
    } else {
      s += static_cast<char>('a' + r % 26);
    }
  }
  return s;
}

std::string Html(size_t n) {
  static const char* kPieces[] = {
      "<a href=\"http://example.com/p?q=1&amp;r=2\" title='link'>",
      "</a>", "<p>", "</p>", "<img src=x.png alt=\"a > b\"/>", "<!-- note -->",
      "<div class=\"box\" id=main style=\"color: red\">", "</div>", "<br>",
  };
  std::string s;
  while (s.size() < n) {
    uint32_t r = Next();
    s += kPieces[r % 9];
    for (uint32_t k = 0; k < 20 + r % 40; ++k) s += static_cast<char>('a' + (r >> k) % 26);
  }
  return s;
}

}  // namespace

int main() {
  const size_t kSize = 1 << 20;
  const std::string plain = PlainText(kSize);
  std::vector<char> out(7 * kSize + 1);
  bench::Compare(
      "EscapeString 1 MiB, 2% special", kSize,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(webutil::html::EscapeString(plain.data(), kSize, out.data(),
                                                           static_cast<int>(out.size())));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(out.data(), plain.data(), kSize);
          bench::DoNotOptimize(out[kSize / 2]);
        }
      });

  const std::string escaped = EscapedText(kSize);
  bench::Compare(
      "UnescapeString 1 MiB, a reference per 60 bytes", escaped.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(webutil::html::UnescapeString(
              escaped.data(), static_cast<int>(escaped.size()), out.data(),
              static_cast<int>(out.size())));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(out.data(), escaped.data(), escaped.size());
          bench::DoNotOptimize(out[kSize / 2]);
        }
      });

  const std::string html = Html(5 << 20);
  HtmlTag tag;
  auto scan_ours = [&]() {
    int tags = 0;
    const char* p = html.data();
    const char* end = p + html.size();
    while ((p = static_cast<const char*>(memchr(p, '<', end - p))) != nullptr) {
      const char* next = tag.ReadTag(p, static_cast<int>(end - p), false);
      if (next == nullptr) {
        ++p;
      } else {
        ++tags;
        p = next;
      }
    }
    return tags;
  };
  bench::PcrePattern jit("<[!/?A-Za-z][^>]*>", PCRE_STUDY_JIT_COMPILE);
  auto scan_pcre = [&]() {
    int tags = 0;
    int ovector[30];
    int start = 0;
    while (pcre_exec(jit.re, jit.extra, html.data(), static_cast<int>(html.size()), start, 0,
                     ovector, 30) >= 0) {
      ++tags;
      start = ovector[1];
    }
    return tags;
  };
  bench::ExpectSame(scan_ours() == scan_pcre(), "the number of tags in the HTML");
  bench::Compare(
      "HtmlTag::ReadTag over 5 MiB of HTML", html.size(),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(scan_ours());
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(scan_pcre());
      });
  scan_ours();  // the arena has its first block
  const double allocations =
      bench::AllocationsPerOp([&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(scan_ours());
      }, 2);
  printf("HtmlTag::ReadTag allocations per 5 MiB pass: %.1f\n", allocations);
  return allocations == 0 ? 0 : 1;
}
