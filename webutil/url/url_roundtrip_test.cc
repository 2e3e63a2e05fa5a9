#include <ctype.h>

#include <random>
#include <string>

#include "testing/test.h"
#include "webutil/url/url.h"

namespace {

// Random URL-like texts from pieces that exercise every reader.
std::string RandomUrl(std::mt19937* rng) {
  static const char* const kPieces[] = {
      "http:", "https:", "ftp:", "mailto:", "file:", "orvid-app:", "foo:", "//", "/", "?", "#",
      ";", "@", ":", ":80", ":65536", "[", "]", "::1", "%", "%41", "%2f", "%zz", "%3A", "%C3%A9",
      "a", "B", "0x7f", "1", ".", "..", "-", "+", "=", "&", " ", "\t", "\xC3\xA9", "\xff", "~",
      "*", "(", "'", "\"", "<", "\\", "{", "|", "index.html", "xn--bcher-kva", "\x01", "!", "$"};
  std::uniform_int_distribution<size_t> piece(0, sizeof(kPieces) / sizeof(kPieces[0]) - 1);
  std::uniform_int_distribution<int> length(0, 12);
  std::string url;
  for (int n = length(*rng); n > 0; --n) url += kPieces[piece(*rng)];
  return url;
}

// True when a "%" of s does not start two hexadecimal digits.
bool HasStrayPercent(const std::string& s) {
  for (size_t i = s.find('%'); i != std::string::npos; i = s.find('%', i + 1)) {
    if (i + 2 >= s.size() || !isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      return true;
    }
  }
  return false;
}

// For URLs with a scheme and a host (without them a path that starts with
// "//" reads back as a host), and texts without a stray "%" (a stray "%"
// is kept, and an escape decoded right after it can make it a new escape).
TEST_CASE("assembling a parsed URL and parsing the text again gives the same text") {
  std::mt19937 rng(69);
  for (int i = 0; i < 20000; ++i) {
    const std::string input = RandomUrl(&rng);
    if (HasStrayPercent(input)) continue;
    CAPTURE(input);
    const URL first(input);
    const std::string text = first.AssembleString();
    if (!first.is_valid() || first.protocol()[0] == '\0' ||
        (first.is_parsed() && first.host()[0] == '\0')) {
      continue;
    }
    CAPTURE(text);
    const URL second(text);
    EXPECT(second.AssembleString() == text);
    EXPECT(second.is_valid());
  }
}

TEST_CASE("form escaping and unescaping are inverse on random bytes") {
  std::mt19937 rng(34);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 40);
  for (int i = 0; i < 5000; ++i) {
    std::string s;
    for (int n = length(rng); n > 0; --n) s += static_cast<char>(byte(rng));
    CAPTURE(s);
    EXPECT(URL::UnescapeString(URL::EscapeURL(s)) == s);
  }
}

}  // namespace
