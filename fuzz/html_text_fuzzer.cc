// The readers of HTML text outside tags: character-reference decoding
// undoes PRE escaping exactly, and into a short buffer gives a prefix of
// the full decoding; tag removal never lengthens text; skipping a tag
// stays within the text; font sizes stay on their 1-7 scale; a colour
// that parses prints as "#rrggbb", which parses back to the same colour.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "strings/stringpiece.h"
#include "webutil/html/htmlcolor.h"
#include "webutil/html/htmlutils.h"
#include "webutil/html/tagutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int n = static_cast<int>(size);

  std::string escaped, decoded;
  webutil::html::EscapeStringForPRE(text, &escaped);
  webutil::html::UnescapeString(escaped, &decoded);
  CHECK(decoded == text);

  std::string full;
  webutil::html::UnescapeString(text, &full);
  const int room = 1 + static_cast<int>(size % 17);
  std::string part(room, '\xff');
  const int written = webutil::html::UnescapeString(text.data(), n, &part[0], room);
  CHECK(written >= 0 && written < room);
  CHECK(full.compare(0, written, part, 0, written) == 0);

  CHECK(HtmlUtils::ApproximateRemoveHtmlTags(text).size() <= size);
  for (int i = 0; i < n; ++i) {
    if (text[i] != '<') continue;
    const char* after = HtmlUtils::SkipPastTag(text.data() + i, text.data() + n);
    CHECK(after > text.data() + i && after <= text.data() + n);
  }

  const int font_size = HtmlUtils::ParseHtmlFontSize(text.c_str());
  CHECK(font_size >= 1 && font_size <= 7) << font_size;

  const HtmlColor color(text);
  if (color.IsDefined()) {
    const HtmlColor again(color.ToString());
    CHECK(again.IsDefined() && again.rgb() == color.rgb()) << color.ToString();
  }
  return 0;
}
