// C escapes: any bytes escaped in each of the four styles unescape back,
// with both unescapers; any text the strict unescaper accepts gives at most
// as many bytes, the same in place, the same from the lenient unescaper
// (which then reports nothing), and no NUL in the form for NUL-terminated
// strings unless the text held one; backslash escaping of a byte set that
// includes the backslash undoes itself.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/logging.h"
#include "strings/charset.h"
#include "strings/escaping.h"
#include "strings/stringpiece.h"

namespace {

void CheckRoundTrip(const std::string& bytes) {
  const std::string escaped[] = {
      strings::CEscape(bytes),
      strings::CHexEscape(bytes),
      strings::Utf8SafeCEscape(bytes),
      strings::Utf8SafeCHexEscape(bytes),
  };
  CHECK_EQ(strings::CEscapedLength(bytes), escaped[0].size());
  for (const std::string& text : escaped) {
    std::string back, error;
    CHECK(strings::CUnescape(text, &back, &error)) << error << " for " << text;
    CHECK(back == bytes) << text;
    std::vector<std::string> errors;
    std::string lenient;
    CHECK_EQ(strings::UnescapeCEscapeString(text, &lenient, &errors),
             static_cast<int>(bytes.size()));
    CHECK(errors.empty()) << errors[0];
    CHECK(lenient == bytes) << text;
  }
}

void CheckUnescaping(const std::string& text) {
  std::string strict, error;
  if (!strings::CUnescape(text, &strict, &error)) {
    CHECK(!error.empty());
    return;
  }
  CHECK_LE(strict.size(), text.size());

  std::string in_place = text;
  ptrdiff_t length = -1;
  CHECK(strings::CUnescape(in_place, &in_place[0], &length, nullptr));
  CHECK(StringPiece(in_place.data(), static_cast<size_t>(length)) == strict);

  if (text.find('\0') == std::string::npos) {
    std::vector<std::string> errors;
    std::string lenient;
    strings::UnescapeCEscapeString(text, &lenient, &errors);
    CHECK(errors.empty()) << errors[0] << " for " << text;
    CHECK(lenient == strict) << text;

    std::string terminated;
    CHECK(strings::CUnescapeForNullTerminatedString(text, &terminated, &error)) << error;
    CHECK_EQ(terminated.find('\0'), std::string::npos);
  }
}

void CheckBackslashes(const std::string& input) {
  // The first bytes (up to 8) and the backslash are the set; the rest is
  // the text.
  const size_t set_size = std::min<size_t>(input.size(), 8);
  const strings::CharSet set(input.substr(0, set_size) + "\\");
  const std::string text = input.substr(set_size);
  const std::string escaped = strings::BackslashEscape(text, set);
  CHECK(strings::BackslashUnescape(escaped, set) == text);
  // Every byte of the set in the escaped text is escaped.
  CHECK_EQ(strings::BackslashUnescapedFind(escaped, set), -1) << escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(input);
  CheckUnescaping(input);
  CheckBackslashes(input);
  return 0;
}
