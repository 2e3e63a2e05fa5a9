// Base64, standard and web-safe: any bytes encode in every form to the
// length announced and decode back; any text the decoders accept decodes
// to bytes that survive a second encoding and decoding, and the buffer form
// of the web-safe decoder agrees with the string form.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "strings/base64.h"
#include "strings/stringpiece.h"

namespace {

void CheckRoundTrip(const std::string& bytes) {
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  const ptrdiff_t n = static_cast<ptrdiff_t>(bytes.size());
  std::string padded, web_padded, web, back;

  strings::Base64Escape(bytes, &padded);
  CHECK_EQ(static_cast<ptrdiff_t>(padded.size()), strings::CalculateBase64EscapedLen(n, true));
  CHECK(strings::Base64Unescape(padded, &back));
  CHECK(back == bytes);

  strings::WebSafeBase64EscapeWithPadding(bytes, &web_padded);
  CHECK_EQ(web_padded.size(), padded.size());
  CHECK(strings::WebSafeBase64Unescape(web_padded, &back));
  CHECK(back == bytes);

  strings::WebSafeBase64Escape(bytes, &web);
  CHECK_EQ(static_cast<ptrdiff_t>(web.size()), strings::CalculateBase64EscapedLen(n, false));
  CHECK(strings::WebSafeBase64Unescape(web, &back));
  CHECK(back == bytes);

  // The buffer form writes exactly as much, and refuses a buffer one short.
  std::string buffer(padded.size(), '\0');
  CHECK_EQ(strings::Base64Escape(raw, n, &buffer[0], static_cast<ptrdiff_t>(buffer.size())),
           static_cast<ptrdiff_t>(padded.size()));
  CHECK(buffer == padded);
  if (!padded.empty()) {
    CHECK_EQ(strings::Base64Escape(raw, n, &buffer[0], static_cast<ptrdiff_t>(buffer.size()) - 1),
             0);
  }
}

void CheckDecoding(const std::string& text) {
  std::string decoded;
  if (strings::Base64Unescape(text, &decoded)) {
    CHECK_LE(decoded.size(), text.size() * 3 / 4 + 3);
    std::string again, back;
    strings::Base64Escape(decoded, &again);
    CHECK(strings::Base64Unescape(again, &back));
    CHECK(back == decoded);
  } else {
    CHECK(decoded.empty());
  }

  std::string web;
  const bool web_ok = strings::WebSafeBase64Unescape(text, &web);
  std::string buffer(text.size() * 3 / 4 + 3, '\0');
  const ptrdiff_t n = strings::WebSafeBase64Unescape(
      text.data(), static_cast<ptrdiff_t>(text.size()), &buffer[0],
      static_cast<ptrdiff_t>(buffer.size()));
  CHECK_EQ(web_ok, n >= 0);
  if (web_ok) {
    CHECK(web == StringPiece(buffer.data(), static_cast<size_t>(n)));
    std::string again, back;
    strings::WebSafeBase64Escape(web, &again);
    CHECK(strings::WebSafeBase64Unescape(again, &back));
    CHECK(back == web);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(input);
  CheckDecoding(input);
  return 0;
}
