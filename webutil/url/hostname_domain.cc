// The domain functions of HostName: TLD parts, domains, organisation names
// and country codes by data version.
#include <string.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/rate_limited_logging.h"
#include "file/base/file_toc.h"
#include "strings/ascii_ctype.h"
#include "strings/strip.h"
#include "util/hash/hash.h"
#include "util/vorl/dense_hash_map.h"
#include "webutil/url/hostname.h"
#include "webutil/url/intern_table.h"
#include "webutil/url/known_2lds.h"
#include "webutil/url/public_suffix.h"
#include "webutil/url/public_suffix_unions.h"
#include "webutil/url/public_suffix_versions.h"

DEFINE_int32(known_2ld_table_version, 9,
             "Selects version of data to use in HostName::DomainName et al. "
             "1: February 2003; 2: July 2005; 3: July 2010; 4: February 2011; "
             "5: April 2012; 6: August 2014, the first to use public-suffix list data; "
             "7: February 2015; 8: May 2015, adding domains missing in 6 and 7; "
             "9: November 2015. Versions below 5 are served as 5.");

namespace webutil_url {

DomainOptions::DomainOptions() : version(FLAGS_known_2ld_table_version) {}

}  // namespace webutil_url

namespace {

using webutil_url::DomainOptions;
using webutil_url::PublicSuffixOptions;
using webutil_url::PublicSuffixRules;
using webutil_url::PublicSuffixRulesBuilder;

typedef dense_hash_map<StringPiece, int, GoodFastHash<StringPiece>, std::equal_to<StringPiece>>
    Known2LDMap;

// The built-in lists, each entry mapped to its list number; set once under
// init_2lds together with common_2lds.
TavrelOnceType init_2lds = TAVREL_ONCE_INIT;
Known2LDMap* known_2lds = nullptr;
InternTable* common_2lds = nullptr;

// The top-level labels of the current rule list; set once under init_tlds.
TavrelOnceType init_tlds = TAVREL_ONCE_INIT;
InternTable* known_tlds = nullptr;

const char* const* const kRaw2LDLists[] = {raw_known_2lds_v1, raw_known_2lds_v2,
                                           raw_known_2lds_v3, raw_known_2lds_v4,
                                           raw_known_2lds_v5};

const char* const kStateCodes[] = {
    "ak", "al", "ar", "as", "az", "ca", "co", "ct", "dc", "de", "fl", "ga", "gu", "hi",
    "ia", "id", "il", "in", "ks", "ky", "la", "ma", "md", "me", "mi", "mn", "mo", "ms",
    "mt", "nc", "nd", "ne", "nh", "nj", "nm", "nv", "ny", "oh", "ok", "or", "pa", "pr",
    "ri", "sc", "sd", "tn", "tx", "ut", "vi", "vt", "va", "wa", "wi", "wv", "wy"};

// Where the versioned lists sit in the embedded tables.
const char kVersionsDir[] = "webutil/url/public_suffix_data/versions/";

void InitKnownAndCommon2LDs() {
  if (known_2lds == nullptr) {
    known_2lds = new Known2LDMap;
    known_2lds->set_empty_key(StringPiece());
    for (int list = 0; list < 5; ++list) {
      for (const char* const* p = kRaw2LDLists[list]; *p != nullptr; ++p) {
        const StringPiece dom(*p);
        if (list > 0) {
          CHECK(known_2lds->find(dom) == known_2lds->end())
              << ": duplicate known_2lds entry for " << dom;
        }
        (*known_2lds)[dom] = list + 1;
      }
    }
  }
  if (common_2lds == nullptr) {
    common_2lds = new InternTable(128, false);
    for (const char* const* p = raw_common_2lds; *p != nullptr; ++p) {
      common_2lds->InternStringPiece(*p);
    }
  }
}

// Every byte is a digit or a dot; *dots gets the number of dots.
bool IsNumTuple(const char* host, int length, int* dots) {
  *dots = 0;
  for (int i = 0; i < length; ++i) {
    if (host[i] == '.') {
      ++*dots;
    } else if (!ascii_isdigit(static_cast<unsigned char>(host[i]))) {
      return false;
    }
  }
  return true;
}

// The rule set of a version 6 to 9, built on first use and never freed.
const PublicSuffixRules* RulesForVersion(int version) {
  switch (version) {
    case 6: {
      static const PublicSuffixRules* const rules = HostName::InitPublicSuffix(6);
      return rules;
    }
    case 7: {
      static const PublicSuffixRules* const rules = HostName::InitPublicSuffix(7);
      return rules;
    }
    case 8: {
      static const PublicSuffixRules* const rules = HostName::InitPublicSuffix(8);
      return rules;
    }
    default: {
      static const PublicSuffixRules* const rules = HostName::InitPublicSuffix(9);
      return rules;
    }
  }
}

// The PRIVATE rules that the built-in lists also hold as ICANN rules: one
// rule in both sections would stop the build. co.ua and pp.ua stand in the
// private section of the November 2015 list.
void RemoveUnwantedPrivateDomains(PublicSuffixRulesBuilder* builder) {
  for (const char* rule : {"priv.at", "co.pl", "biz.ua", "co.ua", "pp.ua"}) {
    builder->RemoveRule(rule, PublicSuffixRules::PRIVATE);
  }
}

StringPiece CutAtPort(StringPiece host) {
  return host.substr(0, static_cast<size_t>(HostName::PortSeparatorOrHostEnd(
                            host.data(), static_cast<int>(host.size()))));
}

DomainOptions OptionsForVersion(int version) {
  DomainOptions options;
  options.version = version;
  return options;
}

}  // namespace

const char HostName::kDefaultCountryCode[] = "us";

int HostName::ClampVersion(int version) {
  if (version < 5) {
    LOG_FIRST_N(WARNING, 1) << "version too low: " << version;
    return 5;
  }
  return version < 9 ? version : 9;
}

webutil_url::PublicSuffixRules* HostName::InitPublicSuffix(int version) {
  if (version < 6 || version > 9) return nullptr;
  PublicSuffixRulesBuilder builder;
  for (const char* const* list : kRaw2LDLists) {
    for (const char* const* p = list; *p != nullptr; ++p) {
      builder.AddRule(*p, PublicSuffixRules::ICANN);
    }
  }
  for (const char* rule : {"nom.br", "kawasaki.jp", "kitakyushu.jp", "kobe.jp", "nagoya.jp",
                           "sapporo.jp", "sendai.jp", "yokohama.jp", "sch.uk"}) {
    builder.RemoveRule(rule, PublicSuffixRules::ICANN);
  }
  for (const char* state : kStateCodes) {
    const std::string us = std::string(state) + ".us";
    builder.AddRule("pvt.k12." + us, PublicSuffixRules::ICANN);
    builder.AddRule("state." + us, PublicSuffixRules::ICANN);
    builder.AddRule("!www.state." + us, PublicSuffixRules::ICANN);
  }
  for (const char* rule : {"co.cc", "co.nr", "co.pl", "co.tv", "co.vu"}) {
    builder.AddRule(rule, PublicSuffixRules::ICANN);
  }
  if (version == 6) {
    PublicSuffixRulesBuilder::ProcessFiles(public_suffix_versions_create(), kVersionsDir,
                                           "20140818_names.dat", "20140818_changes.dat",
                                           &builder);
  } else {
    builder.RemoveRule("dsa.it", PublicSuffixRules::ICANN);
    builder.RemoveRule("lkd.co.im", PublicSuffixRules::ICANN);
    if (version == 7) {
      PublicSuffixRulesBuilder::ProcessFiles(public_suffix_versions_create(), kVersionsDir,
                                             "20150223_names.dat", "20150223_changes.dat",
                                             &builder);
    } else {
      for (const char* state : kStateCodes) {
        builder.AddRule(std::string("k12.") + state + ".us", PublicSuffixRules::ICANN);
      }
      PublicSuffixRulesBuilder::ProcessFiles(public_suffix_unions_create(), "",
                                             version == 8 ? "v8_names.dat" : "v9_names.dat",
                                             "", &builder);
    }
  }
  RemoveUnwantedPrivateDomains(&builder);
  return builder.Build();
}

StringPiece HostName::GetPublicSuffixInternal(StringPiece host, DomainOptions options) {
  const int version = ClampVersion(options.version);
  if (version < 6) return StringPiece();
  return RulesForVersion(version)->GetPublicSuffix(
      host, PublicSuffixOptions(options.include_private, options.implicit_wildcard));
}

bool HostName::IsPublicSuffixInternal(StringPiece host, DomainOptions options) {
  return GetPublicSuffixInternal(host, options) == host;
}

void HostName::InitTLDs() {
  CHECK(known_tlds == nullptr);
  known_tlds = new InternTable(128, false);
  for (const std::string& rule : PublicSuffixRules::GetLatest().icann_domains()) {
    const size_t dot = rule.rfind('.');
    known_tlds->InternStringPiece(dot == std::string::npos ? StringPiece(rule)
                                                           : StringPiece(rule).substr(dot + 1));
  }
}

bool HostName::IsTLD(StringPiece label) {
  TavrelOnceInit(&init_tlds, &HostName::InitTLDs);
  if (label.empty()) return false;
  return known_tlds->FindStringPiece(label).data() != nullptr;
}

std::string HostName::ExtractTLD(StringPiece host) {
  std::string ascii;
  if (!ToASCII(CutAtPort(host), &ascii)) return std::string();
  StringPiece view(ascii);
  if (view.ends_with(".")) view.remove_suffix(1);
  const size_t dot = view.rfind('.');
  const StringPiece tld = dot == StringPiece::npos ? view : view.substr(dot + 1);
  return IsTLD(tld) ? tld.as_string() : std::string();
}

bool HostName::IsKnown2LDInternal(StringPiece name, int version) {
  TavrelOnceInit(&init_2lds, &InitKnownAndCommon2LDs);
  auto it = known_2lds->find(name);
  return it != known_2lds->end() && ClampVersion(version) >= it->second;
}

bool HostName::IsKnown2LD(const char* name, int length) {
  const StringPiece view(name, static_cast<size_t>(length));
  const int version = FLAGS_known_2ld_table_version;
  if (version < 6) return IsKnown2LDInternal(view, version);
  if (view.find('.') == StringPiece::npos) return false;
  return IsPublicSuffixInternal(view, DomainOptions());
}

bool HostName::IsCommon2LDComponent(const char* label, int length) {
  TavrelOnceInit(&init_2lds, &InitKnownAndCommon2LDs);
  if (length <= 0) return false;
  return common_2lds->FindStringPiece(StringPiece(label, static_cast<size_t>(length))).data() !=
         nullptr;
}

bool HostName::IsProbably2LD(const char* name, int length) {
  StringPiece view(name, static_cast<size_t>(length));
  if (view.ends_with(".")) view.remove_suffix(1);
  const size_t dot = view.rfind('.');
  if (dot == StringPiece::npos) return false;
  const int version = FLAGS_known_2ld_table_version;
  if (version > 5 && IsPublicSuffixInternal(view, DomainOptions())) return true;
  if (length - static_cast<int>(dot) != 3) return false;
  const StringPiece last(name + dot, 3);
  return IsCommon2LDComponent(name, static_cast<int>(dot)) ||
         IsKnown2LDInternal(view, version) || (dot == 2 && (last == ".us" || last == ".it"));
}

int HostName::MeaninglessPrefixLength(const char* host, int length) {
  if (CountDots(host, length) <= 1) return 0;
  const StringPiece view(host, static_cast<size_t>(length));
  if (length >= 5 && view.starts_with("www")) {
    int i = 3;
    while (i < length && ascii_isdigit(static_cast<unsigned char>(host[i]))) ++i;
    return i < length && host[i] == '.' ? i + 1 : 0;
  }
  if (length >= 5 &&
      (view.starts_with("web.") || view.starts_with("ftp.") || view.starts_with("wap."))) {
    return 4;
  }
  if (length > 5 && view.starts_with("home.")) return 5;
  return 0;
}

int HostName::TLDStart(const char* host, int length) {
  return TLDStartInternal(host, length, FLAGS_known_2ld_table_version);
}

int HostName::TLDStartInternal(const char* host, int length, int version) {
  return TLDStartWithOptions(StringPiece(host, static_cast<size_t>(length)),
                             OptionsForVersion(version));
}

int HostName::TLDStartWithOptions(StringPiece host, DomainOptions options) {
  const char* s = host.data();
  const int len = static_cast<int>(host.size());
  int dots;
  if (IsNumTuple(s, len, &dots)) return len;
  int b = LastDot(s, len);
  if (b < 0) return len;
  int e = LastDot(s, b);
  int size = len;
  if (b == len - 1) {
    if (e == -1 || e == b - 1) return len;
    b = e;
    e = LastDot(s, b);
    size = len - 1;
  }
  const int version = ClampVersion(options.version);
  if (version >= 8) {
    StringPiece rest(s, static_cast<size_t>(size));
    const bool dropped_dot = rest.starts_with(".");
    if (dropped_dot) rest.remove_prefix(1);
    const StringPiece suffix = GetPublicSuffixInternal(rest, options);
    if (suffix.empty()) return len;
    if (suffix.size() != 2) {
      if (suffix.data() > rest.data()) return static_cast<int>(suffix.data() - s) - 1;
      if (dropped_dot) return 0;
      const int dot = FirstDot(rest.data(), static_cast<int>(rest.size()));
      return dot < 0 ? len : static_cast<int>(rest.data() - s) + dot;
    }
  } else if (version >= 6) {
    const StringPiece suffix = GetPublicSuffixInternal(StringPiece(s, size), options);
    if (suffix.empty() && !options.implicit_wildcard) return len;
    if (!suffix.empty() && suffix.data() > s) return static_cast<int>(suffix.data() - s) - 1;
  }
  // The heuristics of version 5, which still serve two-letter suffixes.
  if (size - b == 3 && e > 0) {
    if (IsKnown2LDInternal(StringPiece(s + e + 1, size - e - 1), version) ||
        IsCommon2LDComponent(s + e + 1, b - e - 1)) {
      return e;
    }
    const StringPiece last(s + b + 1, 2);
    if (last == "us" && b - e - 1 == 2) {
      const int u = LastDot(s, e);
      if (u < 0) return e;
      const StringPiece from_u(s + u, static_cast<size_t>(size - u));
      if (from_u.starts_with(".state.") &&
          MeaninglessPrefixLength(s, size) != u + 1) {
        return u;
      }
      if (from_u.starts_with(".k12.")) {
        const int p = LastDot(s, u);
        if (p >= 0 && StringPiece(s + p, static_cast<size_t>(size - p)).starts_with(".pvt.")) {
          return p;
        }
        return u;
      }
      return e;
    }
    if (last == "it" && b - e - 1 == 2) return e;
  }
  return b;
}

StringPiece HostName::HostToDomainWithOptions(StringPiece host, DomainOptions options) {
  const char* s = host.data();
  const int len = static_cast<int>(host.size());
  if (host.find('.') == StringPiece::npos) return host;
  int dots;
  if (IsNumTuple(s, len, &dots)) {
    if (dots == 2) return host;
    if (dots == 3) return host.substr(0, static_cast<size_t>(LastDot(s, len)));
  }
  const int t = TLDStartWithOptions(host, options);
  if (t == len && !options.implicit_wildcard) return StringPiece();
  return host.substr(static_cast<size_t>(LastDot(s, t) + 1));
}

int HostName::DomainNameStart(const char* host, int length, int* domain_length) {
  return DomainNameStartInternal(host, PortSeparatorOrHostEnd(host, length), domain_length,
                                 FLAGS_known_2ld_table_version);
}

int HostName::DomainNameStartInternal(const char* host, int length, int* domain_length,
                                      int version) {
  const StringPiece domain = HostToDomainWithOptions(
      StringPiece(host, static_cast<size_t>(length)), OptionsForVersion(version));
  if (domain.data() == nullptr) {
    *domain_length = 0;
    return length;
  }
  *domain_length = static_cast<int>(domain.size());
  return static_cast<int>(domain.data() - host);
}

int HostName::DomainNameStart_NoTrailingPort(const char* host, int length, int* domain_length) {
  return DomainNameStartInternal(host, length, domain_length, FLAGS_known_2ld_table_version);
}

StringPiece HostName::FastDomainNameWithOptions(StringPiece host, DomainOptions options) {
  if (host.data() == nullptr) return StringPiece();
  const char* start = host.data();
  long n = static_cast<long>(host.size());
  StripWhitespace(&start, &n);
  return HostToDomainWithOptions(CutAtPort(StringPiece(start, static_cast<size_t>(n))),
                                 options);
}

const char* HostName::FastDomainName(const char* host, int length, int* domain_length) {
  return FastDomainNameInternal(host, length, domain_length, FLAGS_known_2ld_table_version);
}

const char* HostName::FastDomainNameInternal(const char* host, int length, int* domain_length,
                                             int version) {
  const StringPiece domain = FastDomainNameWithOptions(
      StringPiece(host, host == nullptr ? 0 : static_cast<size_t>(length)),
      OptionsForVersion(version));
  *domain_length = static_cast<int>(domain.size());
  return domain.data();
}

std::string HostName::DomainName(StringPiece host) {
  return FastDomainNameWithOptions(host, DomainOptions()).as_string();
}

const char* HostName::FastCountryCode(const char* host, int length, int* len) {
  CHECK(len != NULL);
  *len = 2;
  if (host == nullptr) return kDefaultCountryCode;
  const char* start = host;
  long n = length;
  StripWhitespace(&start, &n);
  const StringPiece cut = CutAtPort(StringPiece(start, static_cast<size_t>(n)));
  const size_t dot = cut.rfind('.');
  const StringPiece label = dot == StringPiece::npos ? cut : cut.substr(dot + 1);
  if (label.size() == 2 && ascii_isalpha(static_cast<unsigned char>(label[0])) &&
      ascii_isalpha(static_cast<unsigned char>(label[1]))) {
    return label.data();
  }
  return kDefaultCountryCode;
}

int HostName::OrganizationNameStart(const char* host, int length, int* org_length) {
  int n;
  const int s = DomainNameStart(host, length, &n);
  const int t = TLDStart(host, length);
  if (s + n >= t && s < t) n = t - s;
  *org_length = n;
  return s;
}

std::string HostName::OrganizationName(StringPiece host) {
  int n;
  const int s = OrganizationNameStart(host, &n);
  return std::string(host.data() + s, static_cast<size_t>(n));
}

bool HostName::SameOrganization(StringPiece a, StringPiece b) {
  return OrganizationName(a) == OrganizationName(b);
}
