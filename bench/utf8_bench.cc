// The UTF-8 state-table paths beside straightforward decoding loops doing
// the same work: lowercasing, structural validation and whitespace spans.
#include <string.h>

#include <string>

#include "bench/harness.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/unicodeprops.h"
#include "util/utf8/internal/unilib.h"

namespace {

constexpr int kSize = 64 * 1024;

// Repeats piece until the text holds at least kSize bytes.
std::string Text(const std::string& piece) {
  std::string s;
  while (static_cast<int>(s.size()) < kSize) s += piece;
  return s;
}

// Decodes, lowercases and re-encodes every character.
std::string DecodingLower(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 32);
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    Rune r;
    p += charntorune(&r, p, static_cast<int>(end - p));
    r = tolowerrune(r);
    char buf[UTFmax];
    out.append(buf, static_cast<size_t>(runetochar(buf, &r)));
  }
  return out;
}

bool DecodingValid(const std::string& s) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    Rune r;
    const int n = charntorune(&r, p, static_cast<int>(end - p));
    if (n == 0 || (r == Runeerror && n == 1) || (r >= 0xD800 && r <= 0xDFFF)) return false;
    p += n;
  }
  return true;
}

int DecodingSpanNotSpace(const std::string& s) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    Rune r;
    const int n = charntorune(&r, p, static_cast<int>(end - p));
    if (isspacerune(r)) break;
    p += n;
  }
  return static_cast<int>(p - s.data());
}

}  // namespace

int main() {
  const std::string ascii = Text("The Quick Brown Fox Jumps Over The Lazy Dog, 0123456789. ");
  const std::string mixed =
      Text("Gr\xC3\x9C\xC3\x9F" "e \xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2 Caf\xC3\x89 ");
  const std::string word = Text("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "abc") + " ";
  bench::ExpectSame(UniLib::ToLower(ascii) == DecodingLower(ascii), "ToLower of ASCII");
  bench::ExpectSame(UniLib::ToLower(mixed) == DecodingLower(mixed), "ToLower of mixed text");
  bench::ExpectSame(UniLib::IsStructurallyValid(mixed) == DecodingValid(mixed),
                    "validity of mixed text");
  bench::ExpectSame(UnicodeProps::SpanUTF8NotWhitespace(word.data(),
                                                        static_cast<int>(word.size())) ==
                        DecodingSpanNotSpace(word),
                    "the span before white space");

  bench::Compare(
      "UniLib::ToLower vs decode-lower-encode, ASCII 64 KiB", static_cast<int64_t>(ascii.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(UniLib::ToLower(ascii));
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(DecodingLower(ascii));
      });
  bench::Compare(
      "UniLib::ToLower vs decode-lower-encode, Latin and Cyrillic 64 KiB",
      static_cast<int64_t>(mixed.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(UniLib::ToLower(mixed));
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(DecodingLower(mixed));
      });
  bench::Compare(
      "UniLib::IsStructurallyValid vs decoding loop, mixed 64 KiB",
      static_cast<int64_t>(mixed.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(UniLib::IsStructurallyValid(mixed));
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(DecodingValid(mixed));
      });
  bench::Compare(
      "UnicodeProps::SpanUTF8NotWhitespace vs decoding loop, 64 KiB word",
      static_cast<int64_t>(word.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(UnicodeProps::SpanUTF8NotWhitespace(
              word.data(), static_cast<int>(word.size())));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(DecodingSpanNotSpace(word));
      });
  return 0;
}
