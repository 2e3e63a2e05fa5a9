#include <string.h>

#include <string>

#include "base/commandlineflags.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "webutil/url/hostname.h"
#include "webutil/url/known_2lds.h"

namespace {

using webutil_url::DomainOptions;

int Len(const char* s) { return static_cast<int>(strlen(s)); }

DomainOptions Version(int version, bool implicit_wildcard = true) {
  DomainOptions options;
  options.version = version;
  options.implicit_wildcard = implicit_wildcard;
  return options;
}

TEST_CASE("the built-in lists hold 1719 second-level domains, each known from its version") {
  const char* const* const lists[] = {raw_known_2lds_v1, raw_known_2lds_v2, raw_known_2lds_v3,
                                      raw_known_2lds_v4, raw_known_2lds_v5};
  const int sizes[] = {257, 1302, 139, 10, 11};
  int total = 0;
  for (int i = 0; i < 5; ++i) {
    CAPTURE(i);
    int n = 0;
    for (const char* const* p = lists[i]; *p != nullptr; ++p, ++n) {
      CAPTURE(*p);
      EXPECT(HostName::IsKnown2LDInternal(*p, 5));
      EXPECT(HostName::IsKnown2LDInternal(*p, 1));  // served as version 5
    }
    EXPECT(n == sizes[i]);
    total += n;
  }
  EXPECT(total == 1719);
  EXPECT_FALSE(HostName::IsKnown2LDInternal("example.com", 9));
  EXPECT(HostName::IsKnown2LDInternal("lkd.co.im", 9));
  int common = 0;
  for (const char* const* p = raw_common_2lds; *p != nullptr; ++p, ++common) {
    EXPECT(HostName::IsCommon2LDComponent(*p, Len(*p)));
  }
  EXPECT(common == 9);
  EXPECT_FALSE(HostName::IsCommon2LDComponent("co", 1));
  EXPECT_FALSE(HostName::IsCommon2LDComponent("", 0));
}

TEST_CASE("DomainName under the default version") {
  struct Case {
    const char* host;
    const char* domain;
  };
  const Case cases[] = {
      {"shop.example.co.uk", "example.co.uk"},
      {"shop.example.com:8080", "example.com"},
      {"  shop.example.com ", "example.com"},
      {"localhost", "localhost"},
      {"shop.example.notatld", "example.notatld"},
      {"a.b.c.d.e", "d.e"},
      {"10.1.2.3", "10.1.2"},
      {"192.168.1", "192.168.1"},
      {"example.co.de", "example.co.de"},
      {"x.yy.it", "x.yy.it"},
      {"www.x.state.ca.us", "x.state.ca.us"},
      {"www.state.ca.us", "state.ca.us"},
      {"a.b.k12.ca.us", "b.k12.ca.us"},
      {"a.pvt.k12.ca.us", "a.pvt.k12.ca.us"},
      {"a.city.kawasaki.jp", "city.kawasaki.jp"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.host);
    EXPECT(HostName::DomainName(c.host) == c.domain);
  }
}

TEST_CASE("each data version answers from its own data") {
  struct Case {
    int version;
    const char* host;
    bool implicit_wildcard;
    const char* domain;
  };
  const Case cases[] = {
      {5, "a.x.lkd.co.im", true, "lkd.co.im"},
      {6, "a.x.lkd.co.im", true, "x.lkd.co.im"},
      {7, "a.x.lkd.co.im", true, "lkd.co.im"},
      {8, "a.x.lkd.co.im", true, "lkd.co.im"},
      {9, "a.x.lkd.co.im", true, "lkd.co.im"},
      {5, "x.y.6bone.pl", true, "6bone.pl"},
      {6, "x.y.6bone.pl", true, "y.6bone.pl"},
      {7, "x.y.6bone.pl", true, "6bone.pl"},
      {8, "x.y.6bone.pl", true, "y.6bone.pl"},
      {9, "x.y.6bone.pl", true, "y.6bone.pl"},
      {5, "shop.example.accountant", false, "example.accountant"},
      {6, "shop.example.accountant", false, ""},
      {7, "shop.example.accountant", false, "example.accountant"},
      {8, "shop.example.able", false, ""},
      {9, "shop.example.able", false, "example.able"},
      {5, "a.b.k12.ca.us", true, "b.k12.ca.us"},
      {5, "a.pvt.k12.ca.us", true, "a.pvt.k12.ca.us"},
      {5, "www.x.state.ca.us", true, "x.state.ca.us"},
      {5, "www.state.ca.us", true, "state.ca.us"},
      {5, "shop.example.co.uk", true, "example.co.uk"},
      {6, "www.state.ca.us", true, "state.ca.us"},
      {7, "shop.example.co.uk", true, "example.co.uk"},
      {12, "x.y.6bone.pl", true, "y.6bone.pl"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.version);
    CAPTURE(c.host);
    EXPECT(HostName::HostToDomainWithOptions(c.host, Version(c.version, c.implicit_wildcard)) ==
           c.domain);
  }
}

TEST_CASE("TLDStart gives the dot before the TLD part") {
  struct Case {
    const char* host;
    int start;
  };
  const Case cases[] = {
      {"shop.example.co.uk", 12}, {"co.uk", 2},     {"co.uk.", 2}, {".co.uk", 0},
      {"uk", 2},                  {"a..b", 4},      {"10.1.2.3", 8}, {"192.168.1", 9},
      {"example.com", 7},         {"example.com.", 7}, {"a.", 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.host);
    EXPECT(HostName::TLDStart(c.host, Len(c.host)) == c.start);
  }
}

TEST_CASE("organisation names drop the TLD part of the domain") {
  struct Case {
    const char* host;
    const char* org;
  };
  const Case cases[] = {{"shop.example.co.uk", "example"},
                        {"co.uk", "co"},
                        {"uk", "uk"},
                        {"10.1.2.3", "10.1.2"},
                        {"www.example.com:80", "example"}};
  for (const Case& c : cases) {
    CAPTURE(c.host);
    EXPECT(HostName::OrganizationName(c.host) == c.org);
  }
  EXPECT(HostName::SameOrganization("a.example.co.uk", "b.example.com"));
  EXPECT_FALSE(HostName::SameOrganization("a.example.co.uk", "example2.com"));
}

TEST_CASE("IsProbably2LD, IsKnown2LD and public-suffix tests") {
  struct Case {
    const char* name;
    bool want;
  };
  const Case cases[] = {{"co.uk", true},       {"co.uk.", true}, {"co.zz", true},
                        {"zz.zz", false},      {"example.com", false}, {"com", false},
                        {"ab.us", true},       {"ab.it", true}};
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT(HostName::IsProbably2LD(c.name, Len(c.name)) == c.want);
  }
  EXPECT(HostName::IsKnown2LD("co.uk", 5));
  EXPECT_FALSE(HostName::IsKnown2LD("uk", 2));
  EXPECT_FALSE(HostName::IsKnown2LD("example.co.uk", 13));
  EXPECT(HostName::IsPublicSuffixInternal("co.uk", DomainOptions()));
  EXPECT_FALSE(HostName::IsPublicSuffixInternal("co.uk", Version(5)));
  EXPECT(HostName::IsPublicSuffixInternal("", Version(5)));
  const StringPiece host("a.co.uk");
  const StringPiece v5 = HostName::GetPublicSuffixInternal(host, Version(5));
  EXPECT(v5.empty());
  EXPECT(v5.data() == nullptr);
}

TEST_CASE("country codes are the host's two-letter last label, else us") {
  struct Case {
    const char* host;
    const char* code;
  };
  const Case cases[] = {{"shop.example.de", "de"},
                        {"shop.example.DE:80", "DE"},
                        {"shop.example.com", "us"},
                        {" x.fr ", "fr"},
                        {"x.f1", "us"}};
  for (const Case& c : cases) {
    CAPTURE(c.host);
    int n = 0;
    const char* code = HostName::FastCountryCode(c.host, Len(c.host), &n);
    EXPECT(n == 2);
    EXPECT(std::string(code, 2) == c.code);
  }
  int n = 0;
  EXPECT(HostName::FastCountryCode(nullptr, 0, &n) == HostName::kDefaultCountryCode);
  EXPECT_DEATH(HostName::FastCountryCode("a.de", 4, nullptr), "Check failed: len != NULL ");
}

TEST_CASE("meaningless prefixes") {
  struct Case {
    const char* host;
    int len;
  };
  const Case cases[] = {{"www.example.com", 4},  {"www2.example.com", 5},
                        {"wwwx.example.com", 0}, {"home.example.com", 5},
                        {"www.com", 0},          {"ftp.a.b", 4},
                        {"example.co.uk", 0}};
  for (const Case& c : cases) {
    CAPTURE(c.host);
    EXPECT(HostName::MeaninglessPrefixLength(c.host) == c.len);
  }
}

TEST_CASE("ClampVersion serves 5 to 9 and warns once about low versions") {
  testing::LogLines log;
  EXPECT(HostName::ClampVersion(3) == 5);
  EXPECT(HostName::ClampVersion(1) == 5);
  EXPECT(HostName::ClampVersion(7) == 7);
  EXPECT(HostName::ClampVersion(12) == 9);
  EXPECT(log.Count("version too low: ") <= 1);
  EXPECT(HostName::InitPublicSuffix(5) == nullptr);
  EXPECT(HostName::InitPublicSuffix(10) == nullptr);
}

TEST_CASE("top-level domains come from the current rule list") {
  EXPECT(HostName::IsTLD("com"));
  EXPECT(HostName::IsTLD("ck"));
  EXPECT(HostName::IsTLD("xn--fiqs8s"));
  EXPECT_FALSE(HostName::IsTLD("COM"));
  EXPECT_FALSE(HostName::IsTLD("notatld"));
  EXPECT_FALSE(HostName::IsTLD(""));
  EXPECT(HostName::ExtractTLD("www.Example.COM.:80") == "com");
  EXPECT(HostName::ExtractTLD("example.notatld") == "");
  EXPECT_DEATH(HostName::InitTLDs(), "Check failed: known_tlds == nullptr ");
}

TEST_CASE("the flag's version drives the functions without options") {
  const int saved = FLAGS_known_2ld_table_version;
  FLAGS_known_2ld_table_version = 6;
  EXPECT(HostName::DomainName("a.x.lkd.co.im") == "x.lkd.co.im");
  FLAGS_known_2ld_table_version = 5;
  EXPECT(HostName::IsKnown2LD("lkd.co.im", 9));
  EXPECT(HostName::IsProbably2LD("co.ab", 5));
  FLAGS_known_2ld_table_version = saved;
  EXPECT(HostName::DomainName("a.x.lkd.co.im") == "lkd.co.im");
}

}  // namespace
