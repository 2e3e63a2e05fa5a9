// Quick judgements about URLs (endless generated spaces, home pages), the
// domain and country code of a URL, and helpers that read a URL's scheme,
// host, site or domain from its text without parsing it.
#include <string.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/stringpiece_utils.h"
#include "strings/strip.h"
#include "util/hash/fingerprint.h"
#include "util/hash/string_hash.h"
#include "util/regexp/rgx/rgx.h"
#include "webutil/url/hostname.h"
#include "webutil/url/url.h"

DEFINE_bool(disable_infinitespace_check, false,
            "True if you want to disable the infinite space check for URLS");

namespace {

// The paths of likely home pages: nothing, "/", or "/" and one of a few
// names with any extension.
LazyRGX homepage_paths_re = {"(?i)(/((index|default|home|homepage|main|welcome)\\.[^/?;]+)?)?",
                             RGX::kCannedDefault, TAVREL_ONCE_INIT, nullptr};

const char* const kKnownSecureProtocols[] = {"http://", "https://", "/",    "ftp://",
                                             "mailto:", "sms:",     "tel:", "wtai://"};

// The infinite-space checks look at no more than this many segments or
// names, which bounds their cost.
constexpr int kMaxSegments = 15;

// Whether repeats among n items with d distinct ones, the most frequent
// seen m times, suggest generated pages.
bool RepeatsTooOften(int n, int d, int m) {
  return (m == 3 && 3 * d <= 2 * n) || (m >= 4 && 4 * d <= n);
}

}  // namespace

bool URL::IsLikelyInfiniteSpace() const {
  if (FLAGS_disable_infinitespace_check) return false;
  if (IsLikelyInfiniteParameterSpace()) return true;
  const char* const path = path_.ptr();
  ptrdiff_t end = static_cast<ptrdiff_t>(path_.len());
  if (end > 1 && path[end - 1] == '/') --end;
  StringPiece seen[kMaxSegments];
  int counts[kMaxSegments];
  int n = 0, d = 0, m = 0;
  while (end > 0) {
    ptrdiff_t slash = end - 1;
    while (slash >= 0 && path[slash] != '/') --slash;
    // A first segment without a slash equals no other segment.
    const bool unique = slash < 0;
    const ptrdiff_t start = unique ? 0 : slash;
    const StringPiece segment(path + start, static_cast<size_t>(end - start));
    end = start;
    if (!unique && segment.size() == 1) continue;  // "//"
    if (++n == kMaxSegments) return false;
    int i = 0;
    while (!unique && i < d && seen[i] != segment) ++i;
    if (!unique && i < d) {
      if (++counts[i] > m) m = counts[i];
    } else {
      seen[d] = segment;
      counts[d] = 1;
      ++d;
      if (m < 1) m = 1;
    }
    if (n >= 5 && (d <= (n + 1) / 2 || RepeatsTooOften(n, d, m))) return true;
  }
  return false;
}

bool URL::IsLikelyInfiniteParameterSpace() const {
  const StringPiece query = query_;
  if (query.size() <= 15) return false;
  uint64 hashes[kMaxSegments];
  int counts[kMaxSegments];
  int n = 0, d = 0, m = 0;
  ptrdiff_t name_end = static_cast<ptrdiff_t>(query.size());
  for (ptrdiff_t i = name_end - 1; i >= 0; --i) {
    const char c = query[i];
    if (c == '=') {
      name_end = i;
    } else if (c == '&') {
      const StringPiece name = query.substr(i + 1, name_end - i - 1);
      name_end = i;
      if (!name.empty()) {
        if (++n == kMaxSegments + 1) return false;
        Hasher64 hasher(0);
        hasher.AddString(name.data(), static_cast<uint32>(name.size()));
        const uint64 h = hasher.Result();
        int j = 0;
        while (j < d && hashes[j] != h) ++j;
        if (j < d) {
          if (++counts[j] > m) m = counts[j];
        } else {
          hashes[d] = h;
          counts[d] = 1;
          ++d;
          if (m < 1) m = 1;
        }
      }
    }
    if (n >= 5 && RepeatsTooOften(n, d, m)) return true;
  }
  return false;
}

bool URL::IsHomePage() const {
  if (protocol_info_->uses_scheme_specific_part) return false;
  const StringPiece path = path_;
  return (path.empty() || path == "/") && params_.empty() && query_.empty();
}

bool URL::IsLikelyHomePage() const {
  if (protocol_info_->uses_scheme_specific_part || host_.empty()) return false;
  if (query()[0] != '\0' || params_.len() > 1) return false;
  return RGX::FullMatch(StringPiece(path_), *homepage_paths_re);
}

const char* URL::domain() {
  if (!domain_computed_) {
    domain_computed_ = true;
    domain_ = nullptr;
    if (!host_.empty()) {
      const int host_len = static_cast<int>(host_.len());
      int len;
      const int start = HostName::DomainNameStart_NoTrailingPort(host_.ptr(), host_len, &len);
      if (start + len == host_len) {
        domain_ = host_.ptr() + start;
      } else {
        domain_buffer_.assign(host_.ptr() + start, static_cast<size_t>(len));
        domain_ = domain_buffer_.c_str();
      }
    }
  }
  return domain_;
}

uint64 URL::DomainFingerprint() {
  const char* d = domain();
  return d == nullptr ? 0 : ::Fingerprint(d, strlen(d));
}

std::string URL::DomainWithOptions(webutil_url::DomainOptions options) const {
  return HostName::HostToDomainWithOptions(StringPiece(host_.str()), options).as_string();
}

const char* URL::country_code() {
  if (!country_code_computed_) {
    country_code_computed_ = true;
    int len;
    country_code_ =
        HostName::FastCountryCode(host_.str(), static_cast<int>(host_.len()), &len);
  }
  return country_code_;
}

std::string URL::extension() const {
  const StringPiece path = path_;
  const size_t dot = path.rfind('.');
  if (dot == StringPiece::npos || path.find('/', dot) != StringPiece::npos) return std::string();
  return path.substr(dot + 1).as_string();
}

void URL::ReverseHost() {
  std::string host(host_.str());
  HostName::Reverse(&host);
  arena_->CopyString(host, &host_);
  ResetHostCaches();
}

bool URL::IsHomePage(const char* url) {
  int slashes = 0;
  for (const char* p = url; *p != '\0'; ++p) {
    if (*p == '/' && ++slashes == 3) return p[1] == '\0';
  }
  return false;
}

bool URL::IsLikelyHomePage(StringPiece url) {
  const StringPiece scheme = ProtocolStrict(url);
  if (FindProtocolInfo(scheme)->uses_scheme_specific_part) return false;
  int len;
  const char* host = FastHostName(url, &len);
  if (len == 0) return false;
  const char* const end = url.data() + url.size();
  const char* slash = static_cast<const char*>(memchr(host + len, '/', end - (host + len)));
  if (slash == nullptr) return true;
  return RGX::FullMatch(StringPiece(slash, static_cast<size_t>(end - slash)),
                        *homepage_paths_re);
}

StringPiece URL::ProtocolStrict(StringPiece url) {
  for (size_t i = 0; i < static_cast<size_t>(url.size()); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == ':') return url.substr(0, i);
    if (ascii_isalpha(c)) continue;
    if (i > 0 && (ascii_isdigit(c) || c == '+' || c == '-' || c == '.')) continue;
    break;
  }
  return StringPiece();
}

const char* URL::FastHostName(StringPiece url, int* len) {
  *len = 0;
  const char* text = url.data();
  long n = static_cast<long>(url.size());
  if (text == nullptr) return nullptr;
  StripWhitespace(&text, &n);
  const StringPiece stripped(text, static_cast<size_t>(n));
  const size_t colon = stripped.find(':');
  if (colon == StringPiece::npos || !stripped.substr(colon + 1).starts_with("//")) return text;
  const StringPiece scheme = stripped.substr(0, colon);
  if (scheme != "http") {
    std::string lower = scheme.as_string();
    for (char& c : lower) c = static_cast<char>(ascii_tolower(static_cast<unsigned char>(c)));
    const ProtocolFlags* row = FindProtocolInfo(lower);
    if (row->protocol != nullptr && !row->uses_netloc) return text;
  }
  const char* const limit = text + n;
  const char* start = text + colon + 3;
  const char* host_end = nullptr;
  bool brackets = start < limit && *start == '[';
  bool after_at = false;
  const char* p = start;
  for (; p < limit; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == ':') {
      if (brackets) continue;
      if (after_at) break;
      if (host_end == nullptr) host_end = p;
    } else if (c == '@' && !after_at) {
      after_at = true;
      start = p + 1;
      host_end = nullptr;
      brackets = start < limit && *start == '[';
      if (brackets) ++p;
    } else if (c == '[' || c == ']') {
      if (p != start) brackets = false;
    } else if (new_host_char_map[c] >= 0xC0) {
      break;
    }
  }
  if (host_end == nullptr) host_end = p;
  StringPiece host(start, static_cast<size_t>(host_end - start));
  if (host.size() >= 2 && host[0] == '[' && host[host.size() - 1] == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (!ProcessDots(&host)) return start;
  *len = static_cast<int>(host.size());
  return host.data();
}

StringPiece URL::HostLevelSite(StringPiece url) {
  const size_t sep = url.find("://");
  if (sep == StringPiece::npos) return StringPiece();
  const size_t slash = url.find('/', sep + 3);
  if (slash == StringPiece::npos) return StringPiece();
  return url.substr(0, slash + 1);
}

const char* URL::FastDomainName(const char* host, int len, int* domain_len) {
  return HostName::FastDomainName(host, len, domain_len);
}

const char* URL::FastOrgName(const char* url, int* len) {
  *len = 0;
  int host_len;
  const char* host = FastHostName(url, &host_len);
  if (host_len == 0) return nullptr;
  int domain_len;
  const char* domain = FastDomainName(host, host_len, &domain_len);
  if (domain == nullptr || domain_len == 0) return nullptr;
  const void* dot = memchr(domain, '.', static_cast<size_t>(domain_len));
  *len = dot == nullptr ? domain_len : static_cast<int>(static_cast<const char*>(dot) - domain);
  return domain;
}

const char* URL::NComponentSuffix(const char* host, int len, int n, int* suffix_len) {
  if (!HostName::IsLegalHostname(host, len) || n <= 0) return nullptr;
  const int end = host[len - 1] == '.' ? len - 1 : len;
  bool numeric = true;
  for (int i = 0; i < end && numeric; ++i) {
    numeric = host[i] == '.' || ascii_isdigit(static_cast<unsigned char>(host[i]));
  }
  if (numeric) {
    *suffix_len = len;
    return host;
  }
  int start = 0;
  int dots = 0;
  for (int i = end - 1; i >= 0; --i) {
    if (host[i] == '.' && ++dots == n) {
      start = i + 1;
      break;
    }
  }
  if (start >= end || host[start] == '.') return nullptr;
  *suffix_len = end - start;
  return host + start;
}

void URL::ReverseHost(std::string* url) {
  const size_t sep = url->find("://");
  const size_t start = sep == std::string::npos ? 0 : sep + 3;
  if (start < url->size() && (*url)[start] == '[') return;
  size_t end = url->find_first_of(":/?#;", start);
  if (end == std::string::npos) end = url->size();
  HostName::Reverse(url, static_cast<int>(start), static_cast<int>(end));
}

void URL::ReverseHost(const char* url, std::string* out) {
  out->assign(url);
  ReverseHost(out);
}

std::string URL::StripFragment(StringPiece url) {
  const size_t hash = url.find('#');
  return (hash == StringPiece::npos ? url : url.substr(0, hash)).as_string();
}

bool URL::HasProtocol(StringPiece url) {
  const size_t size = static_cast<size_t>(url.size());
  if (size < 3 || url[0] == '/') return false;
  size_t pos = size - 2;
  for (size_t i = 1; i <= size - 3; ++i) {
    if (url[i] == '/') {
      pos = i;
      break;
    }
  }
  return url[pos - 1] == ':' && url.substr(pos, 2) == "//";
}

void URL::StripProtocol(std::string* url) {
  if (HasProtocol(*url)) url->erase(0, url->find('/'));
}

bool URL::HasInsecureProtocol(StringPiece url) {
  if (url.empty()) return true;
  strings::RemoveWhitespaceContext(&url);
  for (const char* prefix : kKnownSecureProtocols) {
    if (strings::StartsWithIgnoreCase(url, prefix)) return false;
  }
  return true;
}
