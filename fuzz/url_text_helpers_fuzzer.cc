// The helpers that read URL text without parsing it: every view they
// return lies inside the text; a host from FastHostName has no "/", "?" or
// "#"; a parsed URL's domain is part of its host, and its other answers
// (country code, endless-space checks, home page) come without fault.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "strings/stringpiece.h"
#include "webutil/url/url.h"

namespace {

void CheckInside(StringPiece text, const char* p, size_t n) {
  if (n == 0) return;
  CHECK(p >= text.data() && p + n <= text.data() + text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > URL::kMaxLenWithFrag) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const StringPiece url(text);
  int len = -1;
  const char* host = URL::FastHostName(url, &len);
  CHECK(len >= 0);
  CheckInside(url, host, static_cast<size_t>(len));
  const StringPiece h(host, static_cast<size_t>(len));
  CHECK(h.find_first_of("/?#") == StringPiece::npos) << text;
  const StringPiece scheme = URL::ProtocolStrict(url);
  CheckInside(url, scheme.data(), scheme.size());
  const StringPiece site = URL::HostLevelSite(url);
  CheckInside(url, site.data(), site.size());
  int org_len = -1;
  const char* org = URL::FastOrgName(text.c_str(), &org_len);
  CheckInside(url, org, org == nullptr ? 0 : static_cast<size_t>(org_len));
  URL::IsLikelyHomePage(url);
  URL::HasInsecureProtocol(url);
  std::string reversed = text;
  URL::ReverseHost(&reversed);
  CHECK(reversed.size() == text.size());

  URL parsed(url);
  parsed.IsLikelyInfiniteSpace();
  parsed.IsLikelyHomePage();
  const char* domain = parsed.domain();
  if (domain != nullptr) CHECK(StringPiece(parsed.host()).find(domain) != StringPiece::npos);
  CHECK(parsed.country_code() != nullptr);
  parsed.extension();
  return 0;
}
