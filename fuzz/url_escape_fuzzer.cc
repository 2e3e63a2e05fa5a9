// The percent-encodings of URLs. Any bytes form-escape to a text of safe
// bytes, "+" and upper-case escapes that form-unescapes to them again, the
// same text from every form-escaping entry point; RFC 3986 escaping,
// which keeps the escapes a text already holds, unescapes to what the text
// itself unescapes to; unescaping never lengthens. Decoding the numeric
// character references of an HTML form value maps each output byte to its
// input position: the positions rise, each copied byte is its input byte,
// and each decoded character is what its reference alone decodes to.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/charmap.h"
#include "webutil/url/url.h"

namespace {

bool IsUpperHex(char c) { return ascii_isdigit(c) || (c >= 'A' && c <= 'F'); }

// Every byte of escaped is one the escaping leaves alone, or starts an
// escape with upper-case digits, or is (when plus_allowed) a "+".
void CheckEscaped(const std::string& escaped, const Charmap& escapemap, bool plus_allowed) {
  for (size_t i = 0; i < escaped.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(escaped[i]);
    if (c == '%') {
      CHECK(i + 2 < escaped.size() && IsUpperHex(escaped[i + 1]) && IsUpperHex(escaped[i + 2]))
          << escaped;
      i += 2;
    } else {
      CHECK(!escapemap.contains(c) || (plus_allowed && c == '+')) << escaped;
    }
  }
}

void CheckFormEscaping(const std::string& text) {
  const std::string escaped = URL::EscapeURL(text);
  CheckEscaped(escaped, kTavrel1Escape, true);
  CHECK(URL::UnescapeString(escaped) == text) << escaped;
  CHECK(URL::EscapeString(text) == escaped);

  // The buffer form needs room for the text and its terminator, no less.
  const int srcn = static_cast<int>(text.size());
  std::vector<char> buffer(escaped.size() + 1);
  const int dstn = static_cast<int>(buffer.size());
  CHECK(URL::Escape(text.data(), srcn, buffer.data(), dstn));
  CHECK(std::string(buffer.data(), escaped.size()) == escaped);
  CHECK_EQ(buffer.back(), '\0');
  CHECK(!URL::Escape(text.data(), srcn, buffer.data(), dstn - 1));
}

void CheckRFC3986(const std::string& text) {
  const std::string escaped = URL::EscapeRFC3986(text);
  CheckEscaped(escaped, kUnreservedRFC3986Escape, false);
  // Escapes already in the text are kept (with upper-case digits).
  CHECK(URL::Unescape(escaped) == URL::Unescape(text)) << escaped;
}

void CheckUnescaping(const std::string& text) {
  const std::string form = URL::UnescapeString(text);
  CHECK_LE(form.size(), text.size());
  const std::string plain = URL::Unescape(text);
  CHECK_LE(plain.size(), text.size());
  // The buffer form gives the same bytes, terminated.
  std::vector<char> buffer(text.size() + 1);
  CHECK(URL::Unescape(text.data(), static_cast<int>(text.size()), buffer.data(),
                      static_cast<int>(buffer.size())));
  CHECK(std::string(buffer.data(), plain.size()) == plain);
  CHECK_EQ(buffer[plain.size()], '\0');
}

// What the HTML form value decoding makes of text alone.
std::string DecodeAlone(const std::string& text) {
  std::string s = text;
  URL::UnescapeHtmlFormValueString(&s);
  return s;
}

void CheckHtmlFormValue(const std::string& text) {
  const int len = static_cast<int>(text.size());
  std::string out = text;
  std::vector<int> map(text.size() + 1, -1);
  const int n = URL::UnescapeHtmlFormValueWithIndexMap(&out[0], len, map.data());
  CHECK(n >= 0 && n <= len);
  out.resize(static_cast<size_t>(n));
  CHECK(DecodeAlone(text) == out);
  CHECK_EQ(n == 0, len == 0);
  if (n == 0) return;
  CHECK_EQ(map[0], 0);
  // The output in groups of bytes with the same input position: each
  // group came from the input between its position and the next group's.
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && map[j] == map[i]) ++j;
    const int begin = map[i];
    const int end = j < n ? map[j] : len;
    CHECK(begin < end && end <= len) << begin << " " << end;
    const std::string group = out.substr(static_cast<size_t>(i), static_cast<size_t>(j - i));
    const std::string source = text.substr(static_cast<size_t>(begin),
                                           static_cast<size_t>(end - begin));
    if (source.size() == 1) {
      CHECK(group == source) << "byte " << begin;
    } else {
      CHECK(source[0] == '&' && source[1] == '#' && source.back() == ';') << source;
      CHECK(DecodeAlone(source) == group) << source;
    }
    i = j;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckFormEscaping(text);
  CheckRFC3986(text);
  CheckUnescaping(text);
  CheckHtmlFormValue(text);
  return 0;
}
