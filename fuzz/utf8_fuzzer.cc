// The UTF-8 engines: the free-function checks, UniLib's state tables, the
// Cord check over fragments cut anywhere and the rune decoder all find the
// same structurally valid prefix as a plain decoder written from the
// definition of UTF-8; every coercion gives text of the input's length that
// is valid at its level and keeps valid text unchanged; UnicodeText
// iterates over runes that encode back to its bytes; case mappings of valid
// text are valid.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "fuzz/fragments.h"
#include "strings/stringpiece.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/unicodetext.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/utf8validity.h"

namespace {

// The length of the character starting at p (within n bytes) if it is
// well-formed UTF-8, else 0.
size_t ValidCharLength(const unsigned char* p, size_t n) {
  const unsigned c = p[0];
  size_t len;
  uint32_t value;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    value = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    value = c & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMin[len] || value > 0x10FFFF) return 0;
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  return len;
}

size_t ReferenceSpan(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    const size_t len = ValidCharLength(p + i, s.size() - i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

// The valid prefix as the rune decoder sees it: anything but an error
// rune, a surrogate or a short sequence.
size_t RuneSpan(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    Rune r;
    const int remaining = static_cast<int>(s.size() - i);
    if (!fullrune(s.data() + i, remaining)) break;
    const int len = charntorune(&r, s.data() + i, remaining);
    if (r == Runeerror && len == 1) break;
    if (r >= 0xD800 && r <= 0xDFFF) break;
    i += static_cast<size_t>(len);
  }
  return i;
}

bool AllValid(const std::string& s) {
  return ReferenceSpan(s) == s.size() && UniLib::IsStructurallyValid(s) &&
         UTF8IsStructurallyValid(s);
}

void CheckSpans(const std::string& text, StringPiece cuts) {
  const size_t span = ReferenceSpan(text);
  CHECK_EQ(static_cast<size_t>(UTF8SpnStructurallyValid(text)), span);
  CHECK_EQ(static_cast<size_t>(UniLib::SpanStructurallyValid(text)), span);
  CHECK_EQ(RuneSpan(text), span);
  const bool valid = span == text.size();
  CHECK_EQ(UTF8IsStructurallyValid(text), valid);
  CHECK_EQ(UniLib::IsStructurallyValid(text), valid);

  // The same bytes as a Cord of fragments whose lengths the cut bytes give.
  CHECK_EQ(UniLib::CordIsStructurallyValid(fuzzing::FragmentedCord(text, cuts)), valid);
  CHECK_LE(static_cast<size_t>(UniLib::SpanInterchangeValid(text)), span);
}

void CheckCoercion(const std::string& text) {
  const bool valid = ReferenceSpan(text) == text.size();
  std::string buffer(text.size(), '\0');
  const char* coerced = UTF8CoerceToStructurallyValid(text, &buffer[0], '?');
  const std::string free_form(coerced, text.size());
  CHECK(AllValid(free_form));
  if (valid) CHECK(coerced == text.data());

  const std::string unilib_form =
      UniLib::CoerceToStructurallyValid(text.data(), static_cast<int>(text.size()), '?');
  CHECK_EQ(unilib_form.size(), text.size());
  CHECK(AllValid(unilib_form));
  if (valid) CHECK(unilib_form == text);

  const std::string interchange = UniLib::CoerceToInterchangeValid(text, ' ');
  CHECK_EQ(interchange.size(), text.size());
  CHECK(UniLib::IsInterchangeValid(interchange));
  CHECK(AllValid(interchange));
  if (UniLib::IsInterchangeValid(text)) CHECK(interchange == text);
}

void CheckUnicodeText(const std::string& text) {
  UnicodeText u;
  u.CopyUTF8(text.data(), static_cast<int>(text.size()));
  const std::string bytes(u.utf8_data(), static_cast<size_t>(u.utf8_length()));
  CHECK(UniLib::IsInterchangeValid(bytes));
  std::string encoded;
  int count = 0;
  for (UnicodeText::const_iterator it = u.begin(); it != u.end(); ++it) {
    const Rune r = *it;
    char buf[UTFmax];
    encoded.append(buf, static_cast<size_t>(runetochar(buf, &r)));
    ++count;
  }
  CHECK(encoded == bytes);
  CHECK_EQ(count, u.size());
}

void CheckCaseMappings(const std::string& text) {
  if (ReferenceSpan(text) != text.size()) return;
  const int n = static_cast<int>(text.size());
  CHECK(AllValid(UniLib::ToLower(text.data(), n)));
  CHECK(AllValid(UniLib::ToUpper(text.data(), n)));
  CHECK(AllValid(UniLib::ToFolded(text.data(), n)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  StringPiece cuts, payload;
  fuzzing::SplitCuts(StringPiece(reinterpret_cast<const char*>(data), size), &cuts, &payload);
  const std::string text = payload.ToString();
  CheckSpans(text, cuts);
  CheckCoercion(text);
  CheckUnicodeText(text);
  CheckCaseMappings(text);
  return 0;
}
