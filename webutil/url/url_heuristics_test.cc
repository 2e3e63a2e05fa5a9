#include <string.h>

#include <string>

#include "base/commandlineflags.h"
#include "testing/test.h"
#include "util/hash/fingerprint.h"
#include "webutil/url/hostname.h"
#include "webutil/url/url.h"

namespace {

TEST_CASE("repeating path segments suggest an endless space") {
  struct Case {
    const char* url;
    bool want;
  };
  const Case cases[] = {
      {"http://h/a/b/a/b/a/b", true},
      {"http://h/a/b/c/d/e", false},
      {"http://h/x/x/x/a/b", true},
      {"http://h/x/x/x/a/b/", true},
      {"http://h/x//x//x/a/b", true},
      {"http://h/a/b/c/x/x/x/x", true},  // 7 counted, 4 distinct: m = 4 needs 4d <= n
      {"http://h/a/b/c/d/x/x/x", true},  // 5 counted, 3 distinct
      {"http://h/a/b/c/d/e/x/x", false},
      {"http://h/1/2/3/4/5/6/7/8/9/10/11/12/13/14/a/a/a/a/a/a/a/a", true},
      {"http://h/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/a/a", false},
      {"http://h/", false},
      {"http://h?q=1&a=1&a=2&a=3&a=4&a=5", true},
  };
  for (const Case& c : cases) {
    const std::string url_text = c.url;
    CAPTURE(url_text);
    EXPECT(URL(c.url).IsLikelyInfiniteSpace() == c.want);
  }
  FLAGS_disable_infinitespace_check = true;
  EXPECT_FALSE(URL("http://h/a/b/a/b/a/b").IsLikelyInfiniteSpace());
  FLAGS_disable_infinitespace_check = false;
}

TEST_CASE("repeating query names suggest an endless parameter space") {
  struct Case {
    const char* url;
    bool want;
  };
  const Case cases[] = {
      {"http://h/?q=1&a=1&a=2&a=3&a=4&a=5", true},
      {"http://h/?a=1&a=2", false},
      {"http://h/?q=1&a=1&b=2&c=3&d=4&e=5", false},
      {"http://h/?q=1&a=1&b=1&a=2&b=2&a=3&b=3", true},  // m = 3, n = 6, d = 2
      {"http://h/?q&a&a&a&a&a", false},  // 15 bytes or fewer
      {"http://h/?q&aa&aa&aa&aa&aa", true},
  };
  for (const Case& c : cases) {
    const std::string url_text = c.url;
    CAPTURE(url_text);
    EXPECT(URL(c.url).IsLikelyInfiniteParameterSpace() == c.want);
  }
}

TEST_CASE("home pages") {
  EXPECT(URL("http://h/").IsHomePage());
  EXPECT(URL("http://h").IsHomePage());
  EXPECT(URL("http://h/#x").IsHomePage());
  EXPECT_FALSE(URL("http://h/?x").IsHomePage());
  EXPECT_FALSE(URL("http://h/;p").IsHomePage());
  EXPECT_FALSE(URL("mailto:x@y").IsHomePage());
  EXPECT(URL::IsHomePage("http://h/"));
  EXPECT_FALSE(URL::IsHomePage("http://h"));
  EXPECT_FALSE(URL::IsHomePage("http://h/x"));

  struct Case {
    const char* url;
    bool member;
    bool text;
  };
  const Case cases[] = {
      {"http://h/Index.PHP", true, true},  {"http://h/", true, true},
      {"http://h", true, true},            {"http://h/welcome.html", true, true},
      {"http://h/index", false, false},    {"http://h/a/index.html", false, false},
      {"http://h/index.html?x", false, false}, {"HTTP://h/", true, false},
      {"mailto:x@y", false, false},        {"http://h/main.html#top", true, true},
  };
  for (const Case& c : cases) {
    const std::string url_text = c.url;
    CAPTURE(url_text);
    EXPECT(URL(c.url).IsLikelyHomePage() == c.member);
    EXPECT(URL::IsLikelyHomePage(c.url) == c.text);
  }
}

TEST_CASE("ProtocolStrict returns the scheme as written") {
  EXPECT(URL::ProtocolStrict("Http+x://h") == "Http+x");
  EXPECT(URL::ProtocolStrict("1a:b").empty());
  EXPECT(URL::ProtocolStrict("a b:c").empty());
  EXPECT(URL::ProtocolStrict("abc").empty());
  EXPECT(URL::ProtocolStrict(":x").empty());
}

TEST_CASE("FastHostName reads the host from the text") {
  struct Case {
    const char* url;
    const char* host;  // null: no host
  };
  const Case cases[] = {
      {"http://u:p@Hx:8/x", "Hx"},
      {"  http://example.com/x  ", "example.com"},
      {"http://example.com:80", "example.com"},
      {"http://[::1]:80/x", "::1"},
      {"http://u@[::1]/x", "::1"},
      {"https://a.b.", "a.b"},
      {"http://.a.b/", nullptr},
      {"http://a..b/", nullptr},
      {"mailto:x@y", nullptr},
      {"http:x", nullptr},
      {"foo://h/x", "h"},
      {"http://h?q", "h"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::string url_text = c.url;
    CAPTURE(url_text);
    int len = -1;
    const char* host = URL::FastHostName(c.url, &len);
    if (c.host == nullptr) {
      EXPECT(len == 0);
    } else {
      EXPECT(std::string(host, len) == c.host);
    }
  }
}

TEST_CASE("site, organisation and suffix helpers") {
  EXPECT(URL::HostLevelSite("http://h/a/b") == "http://h/");
  EXPECT(URL::HostLevelSite("http://h").empty());
  EXPECT(URL::HostLevelSite("h/a").empty());
  int len = -1;
  const char* org = URL::FastOrgName("http://www.example.co.uk/x", &len);
  REQUIRE(org != nullptr);
  EXPECT(std::string(org, len) == "example");
  EXPECT(URL::FastOrgName("mailto:x@y", &len) == nullptr);
  EXPECT(len == 0);

  struct Case {
    const char* host;
    int n;
    const char* want;
  };
  const Case cases[] = {{"a.b.c.d", 2, "c.d"}, {"b.c", 2, "b.c"},        {"1.2.3.4", 2, "1.2.3.4"},
                        {"a.b.c.", 1, "c"},    {"a..b", 1, nullptr},    {"", 1, nullptr}};
  for (const Case& c : cases) {
    const std::string host_text = c.host;
    CAPTURE(host_text);
    int n = -1;
    const char* s =
        URL::NComponentSuffix(c.host, static_cast<int>(strlen(c.host)), c.n, &n);
    if (c.want == nullptr) {
      EXPECT(s == nullptr);
    } else {
      REQUIRE(s != nullptr);
      EXPECT(std::string(s, n) == c.want);
    }
  }
}

TEST_CASE("domain, country code and extension of a URL") {
  URL url("http://shop.example.co.uk:8080/a/b.tar.gz");
  EXPECT(std::string(url.domain()) == "example.co.uk");
  EXPECT(url.DomainFingerprint() == Fingerprint("example.co.uk", 13));
  EXPECT(std::string(url.country_code()) == "uk");
  EXPECT(url.extension() == "gz");
  EXPECT(url.DomainWithOptions(webutil_url::DomainOptions()) == "example.co.uk");
  url.set_host("www.example.de");
  EXPECT(std::string(url.domain()) == "example.de");
  EXPECT(std::string(url.country_code()) == "de");
  url.set_host("10.1.2.3");
  EXPECT(std::string(url.domain()) == "10.1.2");
  EXPECT(std::string(url.country_code()) == "us");
  URL copy(url);
  EXPECT(std::string(copy.domain()) == "10.1.2");
  EXPECT(URL("http://h/a.b/c").extension().empty());
  EXPECT(URL("http://h").extension().empty());
  URL empty("file:///x");
  EXPECT(empty.domain() == nullptr);
  EXPECT(empty.DomainFingerprint() == 0);
}

TEST_CASE("reversed hosts") {
  std::string s = "http://a.b.c/x";
  URL::ReverseHost(&s);
  EXPECT(s == "http://c.b.a/x");
  s = "a.b:80/x";
  URL::ReverseHost(&s);
  EXPECT(s == "b.a:80/x");
  s = "http://[::1]/x";
  URL::ReverseHost(&s);
  EXPECT(s == "http://[::1]/x");
  URL::ReverseHost("x://1.2.3.4/", &s);
  EXPECT(s == "x://1.2.3.4/");
  URL url("http://www.example.com/");
  EXPECT(std::string(url.domain()) == "example.com");
  url.ReverseHost();
  EXPECT(std::string(url.host()) == "com.example.www");
  EXPECT(std::string(url.domain()) == "example.www");
}

TEST_CASE("fragments and scheme prefixes") {
  EXPECT(URL::StripFragment("a#b") == "a");
  EXPECT(URL::StripFragment("#b").empty());
  EXPECT(URL::StripFragment("a") == "a");
  struct Case {
    const char* url;
    bool has;
  };
  const Case cases[] = {{"x://", true},     {"/a://b", false},  {"http://h/x", true},
                        {"ab", false},      {"a:/b", false},    {"mailto:x", false}};
  for (const Case& c : cases) {
    const std::string url_text = c.url;
    CAPTURE(url_text);
    EXPECT(URL::HasProtocol(c.url) == c.has);
  }
  std::string s = "http://h/x";
  URL::StripProtocol(&s);
  EXPECT(s == "//h/x");
  s = "/rel";
  URL::StripProtocol(&s);
  EXPECT(s == "/rel");

  const Case insecure[] = {{" HTTPS://h", false}, {"data:x", true},   {"", true},
                           {"/path", false},       {"tel:123", false}, {"javascript:x", true},
                           {"   ", true}};
  for (const Case& c : insecure) {
    const std::string url_text = c.url;
    CAPTURE(url_text);
    EXPECT(URL::HasInsecureProtocol(c.url) == c.has);
  }
}

}  // namespace
