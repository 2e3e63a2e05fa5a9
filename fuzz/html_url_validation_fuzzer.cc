// URL validation and links in script text. Surrounding white space never
// changes a verdict; a valid absolute URL is a valid URL; a link found in
// text lies inside it, between its quotes, and is itself a good URL.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "webutil/html/htmlutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  const char* start = in.data();
  const char* end = start + size;
  const std::string padded = " \t" + in + "\n ";
  const char* pstart = padded.data();
  const char* pend = pstart + padded.size();
  for (const bool strict : {false, true}) {
    const bool valid = HtmlUtils::IsValidUrl(start, end, strict);
    CHECK(HtmlUtils::IsValidUrl(pstart, pend, strict) == valid);
    const bool absolute = HtmlUtils::IsValidAbsoluteUrl(start, end, strict);
    CHECK(HtmlUtils::IsValidAbsoluteUrl(pstart, pend, strict) == absolute);
    if (absolute) CHECK(valid);
    if (HtmlUtils::IsValid8BitAbsoluteUrl(start, end, strict)) {
      CHECK(HtmlUtils::IsValid8BitUrl(start, end, strict));
    }
  }
  const char* link = nullptr;
  int link_len = -1;
  const char* next = nullptr;
  if (HtmlUtils::ParseLinkFromText(start, end, &link, &link_len, &next)) {
    CHECK(link > start && link_len > 0 && link + link_len < end);
    CHECK(next > link + link_len && next <= end);
    CHECK(next[-1] == '"' || next[-1] == '\'');
    CHECK(HtmlUtils::IsGoodUrl(link, link + link_len, true));
  } else {
    CHECK(link == nullptr && link_len == 0 && next == end);
  }
  return 0;
}
