// Base32: any bytes encode to the announced length, in both alphabets
// digit for digit alike, and decode back; any text decodes (or fails)
// within the announced size, the same in either case of its letters; the
// ten-hex-digit form of a group of digits converts back to the group.
#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <algorithm>
#include <string>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/base32.h"

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr char kHex[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

void CheckRoundTrip(const std::string& bytes) {
  std::string text, hex, back;
  CHECK(strings::Base32Escape(bytes, &text));
  CHECK_EQ(text.size(), strings::CalculateBase32EscapedLen(bytes.size()));
  CHECK(strings::Base32Unescape(text.data(), static_cast<ptrdiff_t>(text.size()), &back));
  CHECK(back == bytes);

  CHECK(strings::Base32HexEscape(bytes, &hex));
  CHECK_EQ(hex.size(), text.size());
  for (size_t i = 0; i < hex.size(); ++i) {
    if (hex[i] == '=') {
      CHECK_EQ(text[i], '=');
    } else {
      const char* digit = strchr(kHex, hex[i]);
      CHECK(digit != nullptr);
      CHECK_EQ(text[i], kStandard[digit - kHex]);
    }
  }

  // Whole groups of digits survive the trip through ten hex digits.
  for (size_t i = 0; i + 8 <= text.size(); i += 8) {
    if (std::find(text.begin() + i, text.begin() + i + 8, '=') != text.begin() + i + 8) break;
    char ten[10], eight[8];
    strings::EightBase32DigitsToTenHexDigits(text.data() + i, ten);
    strings::TenHexDigitsToEightBase32Digits(ten, eight);
    CHECK(std::string(eight, 8) == text.substr(i, 8));
  }
}

void CheckDecoding(const std::string& text) {
  std::string decoded;
  const bool ok =
      strings::Base32Unescape(text.data(), static_cast<ptrdiff_t>(text.size()), &decoded);
  if (!ok) {
    CHECK(decoded.empty());
  } else {
    CHECK_LE(decoded.size(), (text.size() + 7) / 8 * 5);
  }
  std::string lower = text, lower_decoded;
  for (char& c : lower) c = ascii_tolower(c);
  CHECK_EQ(strings::Base32Unescape(lower.data(), static_cast<ptrdiff_t>(lower.size()),
                                   &lower_decoded),
           ok);
  CHECK(lower_decoded == decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(input);
  CheckDecoding(input);
  return 0;
}
