#include "webutil/url/public_suffix.h"

#include <memory>
#include <string>

#include "file/base/file_toc.h"
#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "webutil/url/public_suffix_data.h"
#include "webutil/url/public_suffix_unions.h"
#include "webutil/url/public_suffix_versions.h"

namespace {

using webutil_url::PublicSuffixOptions;
using webutil_url::PublicSuffixRules;
using webutil_url::PublicSuffixRulesBuilder;

struct Case {
  const char* host;
  const char* suffix;
  const char* domain;
};

void CheckCases(const PublicSuffixRules& rules, PublicSuffixOptions options, const Case* cases,
                size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    CAPTURE(c.host);
    size_t s, d;
    rules.GetPublicSuffixAndTopPrivateDomain(c.host, options, &s, &d);
    EXPECT(rules.GetPublicSuffix(c.host, options) == StringPiece(c.suffix));
    EXPECT(rules.GetTopPrivateDomain(c.host, options) == StringPiece(c.domain));
    EXPECT(s == strlen(c.host) - strlen(c.suffix));
    EXPECT(d == strlen(c.host) - strlen(c.domain));
  }
}

TEST_CASE("the current rules give public suffixes and top private domains") {
  const Case cases[] = {
      {"shop.example.co.uk", "co.uk", "example.co.uk"},
      {"co.uk", "co.uk", ""},
      {"example.com.", "com.", "example.com."},
      {".example.com", "", ""},
      {"a..b.com", "", ""},
      {"foo.notatld", "notatld", "foo.notatld"},
      {"notatld", "notatld", ""},
      {"x.kawasaki.jp", "x.kawasaki.jp", ""},
      {"a.x.kawasaki.jp", "x.kawasaki.jp", "a.x.kawasaki.jp"},
      {"a.city.kawasaki.jp", "kawasaki.jp", "city.kawasaki.jp"},
      {"city.kawasaki.jp", "kawasaki.jp", "city.kawasaki.jp"},
      {"EXAMPLE.COM", "COM", "EXAMPLE.COM"},
      {"a.b.blogspot.com", "blogspot.com", "b.blogspot.com"},
      {"xn--fiqs8s", "xn--fiqs8s", ""},
      {"", "", ""},
  };
  CheckCases(PublicSuffixRules::GetLatest(), PublicSuffixOptions(), cases,
             sizeof(cases) / sizeof(cases[0]));
  EXPECT(webutil_url::GetPublicSuffix("shop.example.co.uk") == "co.uk");
  EXPECT(webutil_url::GetTopPrivateDomain("shop.example.co.uk") == "example.co.uk");
}

TEST_CASE("lookups copy nothing") {
  const PublicSuffixRules& rules = PublicSuffixRules::GetLatest();
  const int64_t before = testing::AllocationCount();
  size_t total = 0;
  for (const char* host : {"shop.example.co.uk", "a.b.c.d.e.f.g.h.i.j.k.example.com",
                           "a.x.kawasaki.jp", "foo.notatld", "a.b.blogspot.com."}) {
    total += rules.GetPublicSuffix(host, PublicSuffixOptions()).size();
    total += rules.GetTopPrivateDomain(host, PublicSuffixOptions(false, false)).size();
  }
  EXPECT(testing::AllocationCount() == before);
  EXPECT(total > 0);
}

TEST_CASE("a builder is done after Build") {
  EXPECT_DEATH(
      {
        PublicSuffixRulesBuilder builder;
        delete builder.Build();
        builder.AddRule("com", PublicSuffixRules::ICANN);
      },
      "builder used after Build()");
}

TEST_CASE("without the implicit wildcard unlisted top-level labels match nothing") {
  const Case cases[] = {
      {"foo.notatld", "", ""},
      {"notatld", "", ""},
      {"EXAMPLE.COM", "", ""},
      {"shop.example.co.uk", "co.uk", "example.co.uk"},
  };
  CheckCases(PublicSuffixRules::GetLatest(), PublicSuffixOptions(true, false), cases,
             sizeof(cases) / sizeof(cases[0]));
  EXPECT(webutil_url::GetPublicSuffix("foo.notatld", PublicSuffixOptions(true, false)).empty());
  EXPECT(webutil_url::GetTopPrivateDomain("foo.notatld", PublicSuffixOptions(true, false))
             .empty());
}

TEST_CASE("without private rules a private rule's labels are the top private domain") {
  const Case cases[] = {
      {"a.b.blogspot.com", "com", "blogspot.com"},
      {"blogspot.com", "com", "blogspot.com"},
  };
  CheckCases(PublicSuffixRules::GetLatest(), PublicSuffixOptions(false, true), cases,
             sizeof(cases) / sizeof(cases[0]));
}

TEST_CASE("an exception without a wildcard above it clears its parent's step") {
  PublicSuffixRulesBuilder builder;
  builder.AddRule("us", PublicSuffixRules::ICANN)
      .AddRule("ca.us", PublicSuffixRules::ICANN)
      .AddRule("state.ca.us", PublicSuffixRules::ICANN)
      .AddRule("!www.state.ca.us", PublicSuffixRules::ICANN);
  std::unique_ptr<PublicSuffixRules> rules(builder.Build());
  const Case cases[] = {
      {"www.state.ca.us", "ca.us", "state.ca.us"},
      {"x.state.ca.us", "state.ca.us", "x.state.ca.us"},
  };
  CheckCases(*rules, PublicSuffixOptions(), cases, sizeof(cases) / sizeof(cases[0]));
  const auto steps = rules->GetMatchingRules("www.state.ca.us", PublicSuffixOptions());
  REQUIRE(steps.size() == 5);
  EXPECT(steps[0].label.empty());
  EXPECT(steps[0].rules == PublicSuffixRules::Rules(true, true, false, false));
  EXPECT(steps[3].label == "state");
  EXPECT(steps[3].rules.empty());
  EXPECT(steps[4].label == "www");
}

TEST_CASE("rules are normalised: ASCII form, lower case, no trailing dot; bad ones logged") {
  testing::LogLines log;
  PublicSuffixRulesBuilder builder;
  builder.AddRule("B\xC3\xBC" "cher.DE.", PublicSuffixRules::ICANN)
      .AddRule("!", PublicSuffixRules::ICANN)
      .AddRule("nodot", PublicSuffixRules::PRIVATE);
  std::unique_ptr<PublicSuffixRules> rules(builder.Build());
  EXPECT(rules->icann_domains().size() == 1);
  EXPECT(rules->icann_domains().count("xn--bcher-kva.de") == 1);
  EXPECT(log.Count("(kelvo) bad rule !") == 1);
  EXPECT(log.Count("(kelvo) must have dot in PRIVATE domain nodot") == 1);
}

TEST_CASE("rule text: sections by marker, tokens up to a space, changes add and remove") {
  PublicSuffixRulesBuilder builder;
  builder.AddRules(
      "// comment\r\n"
      "com extra words\n"
      "\n"
      "  indented\n"
      "// ===BEGIN PRIVATE DOMAINS===\n"
      "app.com\n"
      "// ===END PRIVATE DOMAINS===\n"
      "org");
  builder.ProcessChanges("// changes\n+net\n-org\nignored\n");
  std::unique_ptr<PublicSuffixRules> rules(builder.Build());
  EXPECT(rules->icann_domains().size() == 2);
  EXPECT(rules->icann_domains().count("com") == 1);
  EXPECT(rules->icann_domains().count("net") == 1);
  EXPECT(rules->GetPublicSuffix("x.app.com", PublicSuffixOptions()) == "app.com");
  EXPECT(rules->GetPublicSuffix("x.app.com", PublicSuffixOptions(false, true)) == "com");
}

TEST_CASE("conflicting flags for one node are fatal") {
  EXPECT_DEATH(
      {
        PublicSuffixRulesBuilder builder;
        builder.AddRule("a.b", PublicSuffixRules::ICANN).AddRule("!a.b", PublicSuffixRules::ICANN);
        delete builder.Build();
      },
      "(kelvo) inconsistent exception ");
  EXPECT_DEATH(
      {
        PublicSuffixRulesBuilder builder;
        builder.AddRule("a.b", PublicSuffixRules::ICANN).AddRule("a.b", PublicSuffixRules::PRIVATE);
        delete builder.Build();
      },
      "(kelvo) ICANN/PRIVATE conflict a.b");
}

TEST_CASE("ProcessFiles reads the rules before the changes of the same directory") {
  const FileToc toc[] = {
      {"d/changes", "-zz\n+yy\n", 8, {}},
      {"d/rules", "zz\nxx\n", 6, {}},
      {"e/rules", "ww\n", 3, {}},
      {nullptr, nullptr, 0, {}},
  };
  PublicSuffixRulesBuilder builder;
  PublicSuffixRulesBuilder::ProcessFiles(toc, "d/", "rules", "changes", &builder);
  std::unique_ptr<PublicSuffixRules> rules(builder.Build());
  EXPECT(rules->icann_domains().size() == 2);
  EXPECT(rules->icann_domains().count("xx") == 1);
  EXPECT(rules->icann_domains().count("yy") == 1);
}

std::string Hex(const unsigned char* digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

// Rules per section of list text: lines that start with a rule byte.
void CountRules(StringPiece text, int* icann, int* priv) {
  *icann = *priv = 0;
  int* section = icann;
  size_t pos = 0;
  while (pos < static_cast<size_t>(text.size())) {
    size_t end = text.find('\n', pos);
    if (end == StringPiece::npos) end = static_cast<size_t>(text.size());
    const StringPiece line = text.substr(pos, end - pos);
    if (!line.empty() && line[0] != '/' && line[0] != ' ') ++*section;
    if (line.find("BEGIN PRIVATE DOMAINS") != StringPiece::npos) {
      section = priv;
    } else if (line.find("END PRIVATE DOMAINS") != StringPiece::npos) {
      section = icann;
    }
    pos = end + 1;
  }
}

TEST_CASE("the embedded tables hold the committed files, with their digests and rule counts") {
  struct FileCase {
    const FileToc* toc;
    const char* name;
    uint64_t size;
    const char* md5;
    int icann;
    int priv;
  };
  const FileCase files[] = {
      {public_suffix_data_create(), "webutil/url/public_suffix_data/public_suffix_changes.dat",
       141, "e6b7531fcd7ce878610ef6056e2c8356", 3, 0},
      {public_suffix_data_create() + 1, "webutil/url/public_suffix_data/public_suffix_list.dat",
       92651, "971134a88598378af5210b0c81a47b5f", 7265, 593},
      {public_suffix_unions_create(), "v8_names.dat", 87890, "8452e3443d70c2d76dab700cad974c4d",
       6941, 542},
      {public_suffix_unions_create() + 1, "v9_names.dat", 90290,
       "abdc460ad7afb08c855003f061e1f7e0", 7265, 555},
      {public_suffix_versions_create(),
       "webutil/url/public_suffix_data/versions/20140818_changes.dat", 173,
       "3aee89d51670f2d36bb190fa3ca5fc48", 8, 0},
      {public_suffix_versions_create() + 1,
       "webutil/url/public_suffix_data/versions/20140818_names.dat", 83241,
       "d1154633018944c5896f847987220149", 6358, 429},
      {public_suffix_versions_create() + 2,
       "webutil/url/public_suffix_data/versions/20150223_changes.dat", 148,
       "41b05b9544b9cb939a3a4e3ad44d1586", 3, 0},
      {public_suffix_versions_create() + 3,
       "webutil/url/public_suffix_data/versions/20150223_names.dat", 86700,
       "73489f166d29b5698ff6c0b45938ca36", 6711, 485},
  };
  EXPECT(public_suffix_data_size() == 2);
  EXPECT(public_suffix_unions_size() == 2);
  EXPECT(public_suffix_versions_size() == 4);
  EXPECT(public_suffix_data_create()[2].name == nullptr);
  EXPECT(public_suffix_unions_create()[2].name == nullptr);
  EXPECT(public_suffix_versions_create()[4].name == nullptr);
  for (const FileCase& f : files) {
    CAPTURE(f.name);
    REQUIRE(f.toc->name != nullptr);
    EXPECT(StringPiece(f.toc->name) == f.name);
    EXPECT(f.toc->size == f.size);
    EXPECT(Hex(f.toc->md5digest) == f.md5);
    int icann, priv;
    CountRules(StringPiece(f.toc->data, f.toc->size), &icann, &priv);
    EXPECT(icann == f.icann);
    EXPECT(priv == f.priv);
  }
}

TEST_CASE("the change files add exactly their rules") {
  struct ChangeCase {
    const FileToc* toc;
    const char* rules[9];
  };
  const ChangeCase cases[] = {
      {public_suffix_data_create(), {"ni", "pp.ni", "xn--e1a4c"}},
      {public_suffix_versions_create(),
       {"koeln", "net.et", "bmw", "care", "citic", "gmo", "ooo", "surf"}},
      {public_suffix_versions_create() + 2, {"net.et", "xn--d1alf", "xn--90ais"}},
  };
  for (const ChangeCase& c : cases) {
    CAPTURE(c.toc->name);
    PublicSuffixRulesBuilder builder;
    builder.ProcessChanges(StringPiece(c.toc->data, c.toc->size));
    std::unique_ptr<PublicSuffixRules> rules(builder.Build());
    size_t n = 0;
    for (const char* const* r = c.rules; *r != nullptr; ++r, ++n) {
      CAPTURE(*r);
      EXPECT(rules->icann_domains().count(*r) == 1);
    }
    EXPECT(rules->icann_domains().size() == n);
  }
}

}  // namespace
