// The string library's hot paths beside the standard library doing the same
// work: integer and double text, StrCat, view equality, substring search,
// the skip-table matcher, splitting, short copies and the HTTP date.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <charconv>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/harness.h"
#include "strings/fast_string_matcher.h"
#include "strings/fastmem.h"
#include "strings/number_format.h"
#include "strings/split.h"
#include "strings/strcat.h"
#include "strings/stringpiece.h"
#include "strings/util.h"

namespace {

// Values of uniformly chosen bit widths, so that every digit count appears.
std::vector<int64> MixedIntegers() {
  std::mt19937_64 rng(20240601);
  std::vector<int64> values(4096);
  for (int64& v : values) {
    const int width = static_cast<int>(rng() % 64);
    v = static_cast<int64>(rng() >> (63 - width));
    if (rng() % 2) v = -v;
  }
  return values;
}

std::vector<double> MixedDoubles() {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::vector<double> values(4096);
  for (size_t i = 0; i < values.size(); ++i) {
    // Half short decimals (the 15-digit path), half full-precision values.
    values[i] = i % 2 == 0 ? static_cast<double>(rng() % 100000) / 100
                           : mantissa(rng) * static_cast<double>(rng() % 1000);
  }
  return values;
}

}  // namespace

int main() {
  const std::vector<int64> integers = MixedIntegers();
  bench::Compare(
      "FastInt64ToBufferLeft vs std::to_chars, mixed widths", 0,
      [&](int64_t n) {
        char buf[kFastToBufferSize];
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(
              FastInt64ToBufferLeft(integers[i & 4095], buf));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        char buf[kFastToBufferSize];
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(
              std::to_chars(buf, buf + sizeof buf, integers[i & 4095]).ptr);
          bench::ClobberMemory();
        }
      });

  const std::vector<double> doubles = MixedDoubles();
  bench::Compare(
      "DoubleToBuffer (15/17 rule) vs snprintf %.17g", 0,
      [&](int64_t n) {
        char buf[kFastToBufferSize];
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(DoubleToBuffer(doubles[i & 4095], buf));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        char buf[kFastToBufferSize];
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(
              snprintf(buf, sizeof buf, "%.17g", doubles[i & 4095]));
          bench::ClobberMemory();
        }
      });

  const std::string user = "some-user-name";
  const std::string path = "/a/longer/path/component/for/the/key";
  bench::Compare(
      "StrCat(string, \":\", int, string) vs operator+ and to_string", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::string s = StrCat(user, ":", integers[i & 4095], path);
          bench::DoNotOptimize(s.data());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::string s = user + ":" + std::to_string(integers[i & 4095]) + path;
          bench::DoNotOptimize(s.data());
        }
      });

  const std::string a(64, 'x');
  std::string b = a;
  b[63] = 'y';
  const StringPiece pa(a), pb(b);
  const std::string_view va(a), vb(b);
  bench::Compare(
      "StringPiece == (64 bytes, last differs) vs std::string_view ==", 64,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(pa == pb);
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(va == vb);
          bench::ClobberMemory();
        }
      });

  std::string haystack;
  std::mt19937 rng(3);
  for (int i = 0; i < 4096; ++i) haystack += static_cast<char>('a' + rng() % 26);
  haystack += "needle";
  const StringPiece ph(haystack);
  const std::string_view vh(haystack);
  bench::Compare(
      "StringPiece::find of a 6-byte needle in 4 KiB vs std::string_view",
      static_cast<int64_t>(haystack.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(ph.find("needle"));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(vh.find("needle"));
          bench::ClobberMemory();
        }
      });
  // Sunday skips over a long needle against the library's search.
  const std::string long_needle = "needle-in-a-hay";
  std::string hay2 = haystack.substr(0, 4096) + long_needle;
  const strings::FastStringMatcher matcher(long_needle);
  const std::string_view vh2(hay2);
  bench::Compare(
      "FastStringMatcher::MatchOne of a 15-byte needle in 4 KiB vs std::string_view::find",
      static_cast<int64_t>(hay2.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(matcher.MatchOne(hay2));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(vh2.find(long_needle));
          bench::ClobberMemory();
        }
      });

  // Splitting a list into views against a hand-written string_view loop.
  std::string list;
  for (int i = 0; i < 64; ++i) list += (i ? "," : "") + std::to_string(integers[static_cast<size_t>(i)]);
  const std::string_view vlist(list);
  bench::Compare(
      "strings::Split into vector<StringPiece> (64 fields) vs a string_view find loop",
      static_cast<int64_t>(list.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const std::vector<StringPiece> pieces = strings::Split(list, ",");
          bench::DoNotOptimize(pieces.data());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::vector<std::string_view> pieces;
          size_t start = 0;
          for (;;) {
            const size_t comma = vlist.find(',', start);
            pieces.push_back(vlist.substr(start, comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
          }
          bench::DoNotOptimize(pieces.data());
        }
      });

  // Short copies of mixed lengths 1-16.
  char src[32];
  char dst[32];
  memset(src, 'c', sizeof src);
  bench::Compare(
      "memcpy_inlined of 1-16 bytes vs memcpy", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          strings::memcpy_inlined(dst, src, static_cast<size_t>(1 + (i & 15)));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(dst, src, static_cast<size_t>(1 + (i & 15)));
          bench::ClobberMemory();
        }
      });

  bench::Compare(
      "FastTimeToBuffer vs gmtime_r and strftime of the same HTTP date", 0,
      [&](int64_t n) {
        char buf[32];
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(FastTimeToBuffer(784111777 + i, buf));
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        char buf[32];
        for (int64_t i = 0; i < n; ++i) {
          const time_t t = static_cast<time_t>(784111777 + i);
          struct tm tm;
          gmtime_r(&t, &tm);
          bench::DoNotOptimize(strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm));
          bench::ClobberMemory();
        }
      });
  return 0;
}
