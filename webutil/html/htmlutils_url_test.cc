#include "webutil/html/htmlutils.h"

#include <string.h>

#include <string>

#include "base/commandlineflags.h"
#include "testing/test.h"

namespace {

bool Valid(const char* s, bool strict) { return HtmlUtils::IsValidUrl(s, s + strlen(s), strict); }

TEST_CASE("IsValidUrl judges scheme and host") {
  struct Case {
    const char* url;
    bool loose;
    bool strict;
  };
  const Case cases[] = {
      {"www.example.com", true, true},
      {"example.de", true, true},
      {"http://[::1]/x", true, true},
      {"10.1.2.3/x", true, true},
      {"localhost", false, false},
      {"http://localhost", false, false},
      {"example.invalidtld", false, false},
      {"http://example.com/a b", false, false},
      {"  HTTP://Example.COM/x  ", true, true},
      {"simple.be", true, true},
      {"www.simple.be", true, true},
      {"example.xy", false, false},
      {"http://example.xy", false, false},
      {"http://example.uk", true, true},
      {"example.uk", true, false},
      {"orvid-app://anything", true, true},
      {"orvid-app://", false, false},
      {"ios-app://x/y", false, false},  // fewer than 4 bytes after the scheme
      {"ios-app://xyz/y", true, true},
      {"http://example.com:8080/x", true, true},
      {"example.nato", true, true},
      {"x.xn--mgbpl2fh", true, true},
      {"a..b.com", false, false},
      {"http://[zz]/", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    const std::string url = c.url;
    CAPTURE(url);
    EXPECT(Valid(c.url, false) == c.loose);
    EXPECT(Valid(c.url, true) == c.strict);
  }
  EXPECT_FALSE(HtmlUtils::IsValidAbsoluteUrl("www.example.com", "www.example.com" + 15, false));
  EXPECT(HtmlUtils::IsValidAbsoluteUrl("ftp://example.com", "ftp://example.com" + 17, false));
}

TEST_CASE("the flags relax the checks") {
  FLAGS_allow_wins_names_in_url = true;
  EXPECT(Valid("http://intranet/", false));
  EXPECT_FALSE(Valid("http://12345/", false));
  FLAGS_allow_wins_names_in_url = false;
  EXPECT_FALSE(Valid("http://intranet/", false));

  FLAGS_allow_popular_single_part_cctlds = false;
  EXPECT_FALSE(Valid("simple.be", true));
  EXPECT(Valid("www.simple.be", true));
  EXPECT(Valid("simple.be", false));
  FLAGS_allow_popular_single_part_cctlds = true;

  FLAGS_validate_tld = false;
  EXPECT(Valid("example.anything", false));
  EXPECT_FALSE(Valid("example.xy", false));
  FLAGS_validate_tld = true;
}

TEST_CASE("the country-code table holds 252 codes, 13 of them popular") {
  int codes = 0, popular = 0;
  char cc[3] = {0, 0, 0};
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b) {
      cc[0] = a;
      cc[1] = b;
      codes += HtmlUtils::IsValidCCTLD(cc);
      popular += HtmlUtils::IsPopularSinglePartCCTLD(cc);
    }
  }
  EXPECT(codes == 252);
  EXPECT(popular == 13);
  EXPECT(HtmlUtils::LookupCCTLD("DE") == 'E');
  EXPECT(HtmlUtils::LookupCCTLD("uk") == 'k');
  EXPECT(HtmlUtils::LookupCCTLD("xy") == ' ');
  EXPECT(HtmlUtils::LookupCCTLD("1a") == 0);
  EXPECT(HtmlUtils::IsValidTLD("COM", false));
  EXPECT_FALSE(HtmlUtils::IsValidTLD("notatld", false));
  EXPECT(HtmlUtils::IsValidTLD("\xE4\xB8\xAD\xE5\x9B\xBD", true));  // xn--fiqs8s
  EXPECT(HtmlUtils::IsValidWINSName("host-1", 6));
  EXPECT_FALSE(HtmlUtils::IsValidWINSName("123", 3));
  EXPECT_FALSE(HtmlUtils::IsValidWINSName("a.b", 3));
  EXPECT_FALSE(HtmlUtils::IsValidWINSName("", 0));
  EXPECT(HtmlUtils::IsLegalHostname("a_b.c-d", 7, false));
  EXPECT_FALSE(HtmlUtils::IsLegalHostname("a\xC3\xA9", 3, false));
  EXPECT(HtmlUtils::IsLegalHostname("a\xC3\xA9", 3, true));
}

TEST_CASE("ParseLinkFromText finds the first quoted URL") {
  struct Case {
    const char* text;
    const char* link;  // null: none
  };
  const Case cases[] = {
      {"var u = \"http://example.com/p\";", "http://example.com/p"},
      {"foo('/a b')", nullptr},
      {"x = \\\"/x\\\";", "/x"},
      {"sabrunTracker(\"/x\")", nullptr},
      {"_trackEvent('/x'); go('/y')", "/y"},
      {"a('not a link', \"../up\")", "../up"},
      {"'  ./rel'", "./rel"},
      {"\"mismatched'", nullptr},
      {"\"example.com\"", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    CAPTURE(text);
    const char* link = reinterpret_cast<const char*>(1);
    int len = -1;
    const char* next = nullptr;
    const char* end = c.text + strlen(c.text);
    const bool found = HtmlUtils::ParseLinkFromText(c.text, end, &link, &len, &next);
    if (c.link == nullptr) {
      EXPECT_FALSE(found);
      EXPECT(link == nullptr);
      EXPECT(len == 0);
      EXPECT(next == end);
    } else {
      REQUIRE(found);
      EXPECT(std::string(link, len) == c.link);
      EXPECT(next > link + len);
      EXPECT(next <= end);
    }
  }
}

}  // namespace
