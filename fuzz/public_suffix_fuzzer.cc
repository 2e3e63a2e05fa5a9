// Public suffixes and domains of arbitrary hosts. Both results of the
// current rules are views that end where the host ends; a top private
// domain, when there is one, is the public suffix plus exactly one label;
// a host without a leading dot or ".." always has a public suffix under
// the implicit wildcard. The domain functions of every data version return
// views inside the host (cut at its port) that end at its end.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "strings/stringpiece.h"
#include "webutil/url/hostname.h"
#include "webutil/url/public_suffix.h"

namespace {

void CheckTail(StringPiece host, StringPiece part) {
  if (part.empty()) return;
  CHECK(part.data() >= host.data());
  CHECK(part.data() + part.size() == host.data() + host.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const StringPiece host(text);
  const webutil_url::PublicSuffixRules& rules = webutil_url::PublicSuffixRules::GetLatest();
  for (const bool include_private : {false, true}) {
    const webutil_url::PublicSuffixOptions options(include_private, true);
    const StringPiece suffix = rules.GetPublicSuffix(host, options);
    const StringPiece domain = rules.GetTopPrivateDomain(host, options);
    CheckTail(host, suffix);
    CheckTail(host, domain);
    const bool bad = host.starts_with(".") || host.find("..") != StringPiece::npos;
    if (bad) {
      CHECK(suffix.empty() && domain.empty());
      continue;
    }
    StringPiece view = host;
    if (view.ends_with(".")) view.remove_suffix(1);
    if (!view.empty()) CHECK(!suffix.empty()) << host;
    if (!domain.empty()) {
      CHECK(domain.size() > suffix.size() + 1) << host;
      const StringPiece label = domain.substr(0, domain.size() - suffix.size() - 1);
      CHECK(domain[label.size()] == '.') << host;
      CHECK(label.find('.') == StringPiece::npos) << host;
    }
  }
  const int len = static_cast<int>(size);
  for (int version = 5; version <= 9; ++version) {
    int domain_len = -1;
    const char* d = HostName::FastDomainNameInternal(text.data(), len, &domain_len, version);
    if (d != nullptr && domain_len > 0) {
      CHECK(d >= text.data() && d + domain_len <= text.data() + size);
    }
    const int t = HostName::TLDStartInternal(text.data(), len, version);
    CHECK(t >= 0 && t <= len);
  }
  int org_len = -1;
  const int org = HostName::OrganizationNameStart(text.data(), len, &org_len);
  CHECK(org >= 0 && org_len >= 0 && org + org_len <= len);
  int cc_len = 0;
  const char* cc = HostName::FastCountryCode(text.data(), len, &cc_len);
  CHECK(cc_len == 2 && cc != nullptr);
  return 0;
}
