// The string library's hot paths beside the standard library doing the same
// work: integer and double text, StrCat, view equality and substring search.
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/harness.h"
#include "strings/number_format.h"
#include "strings/strcat.h"
#include "strings/stringpiece.h"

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
  return 0;
}
