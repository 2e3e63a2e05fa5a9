#include "webutil/url/hostname.h"

#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

int Len(const char* s) { return static_cast<int>(strlen(s)); }

TEST_CASE("dot helpers find the first, last and number of dots") {
  EXPECT(HostName::FirstDot("a.b.c", 5) == 1);
  EXPECT(HostName::FirstDot("abc", 3) == -1);
  EXPECT(HostName::LastDot("a.b.c", 5) == 3);
  EXPECT(HostName::LastDot("a.b.c", 3) == 1);
  EXPECT(HostName::LastDot("abc", 3) == -1);
  EXPECT(HostName::CountDots("a.b.c", 5) == 2);
}

TEST_CASE("IsIpAddress accepts IPv4 and bracketed IPv6 literals only") {
  struct Case {
    const char* text;
    bool want;
  };
  const Case cases[] = {{"10.0.0.1", true}, {"[::1]", true},  {"::1", false},
                        {"[10.0.0.1]", false}, {"1.2", false}, {"", false}};
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT(HostName::IsIpAddress(c.text, Len(c.text)) == c.want);
  }
  EXPECT(HostName::IsHostIPv6Address("::1", 3));
  EXPECT_FALSE(HostName::IsHostIPv6Address("1.2.3.4", 7));
}

TEST_CASE("ToASCII converts Unicode labels to their xn-- form and rejects broken names") {
  std::string out = "unchanged";
  REQUIRE(HostName::ToASCII("B\xC3\xBC" "cher.Example", &out));
  EXPECT(out == "xn--bcher-kva.example");
  REQUIRE(HostName::ToASCII("a\xE3\x80\x82" "b", &out));  // ideographic full stop
  EXPECT(out == "a.b");
  out = "unchanged";
  EXPECT_FALSE(HostName::ToASCII("a..b", &out));
  EXPECT(out == "unchanged");
  // A right-to-left label beside a left-to-right one breaks the bidi rule.
  EXPECT_FALSE(HostName::ToASCII("\xD7\x90" "1a.com", &out));
}

TEST_CASE("ToUTF8 converts xn-- labels back and refuses empty results") {
  std::string out;
  REQUIRE(HostName::ToUTF8("xn--bcher-kva.example", &out));
  EXPECT(out == "b\xC3\xBC" "cher.example");
  out = "unchanged";
  EXPECT_FALSE(HostName::ToUTF8("", &out));
  EXPECT_FALSE(HostName::ToUTF8(".a", &out));
  EXPECT(out == "unchanged");
}

TEST_CASE("punycode tests look for two letters and a double hyphen") {
  struct Case {
    const char* label;
    bool want;
  };
  const Case cases[] = {{"xn--abc", true}, {"ab--c", true}, {"xn--", false},
                        {"x1--ab", false}, {"xn-a-b", false}};
  for (const Case& c : cases) {
    CAPTURE(c.label);
    EXPECT(HostName::IsPunycodeLabel(c.label, Len(c.label)) == c.want);
  }
  EXPECT(HostName::IsPunycodeHost("www.xn--bcher-kva.example", 25));
  EXPECT(HostName::IsPunycodeHost("xn--bcher-kva", 13));
  EXPECT_FALSE(HostName::IsPunycodeHost("www.example.com", 15));
}

TEST_CASE("IsLegalHostname checks the shape of a host") {
  struct Case {
    const char* host;
    bool want;
  };
  const Case cases[] = {{"a.b", true},    {"ab.", true},     {".a", false},
                        {"a..", false},   {"a..b.c", false}, {" a.b", false},
                        {"a.b ", false},  {"", false},       {"example.com", true}};
  for (const Case& c : cases) {
    CAPTURE(c.host);
    EXPECT(HostName::IsLegalHostname(c.host, Len(c.host)) == c.want);
  }
  EXPECT_FALSE(HostName::IsLegalHostname(nullptr, 3));
}

TEST_CASE("IsLegalRFC2396HostName checks labels") {
  const std::string long_label(64, 'a');
  const std::string max_label = std::string(63, 'a') + ".com";
  struct Case {
    std::string host;
    bool want;
  };
  const Case cases[] = {{"example.com", true}, {"a-b.c", true},  {"example.com.", true},
                        {"-a.com", false},     {"a-.com", false}, {"1.2.3.4", false},
                        {"a..b", false},       {"", false},       {long_label + ".com", false},
                        {max_label, true},     {"a_b.com", false}, {"9a.com", true}};
  for (const Case& c : cases) {
    CAPTURE(c.host);
    EXPECT(HostName::IsLegalRFC2396HostName(c.host) == c.want);
  }
}

TEST_CASE("NormalizeHostnameAndPort lower-cases, drops trailing dots and an empty port") {
  struct Case {
    const char* input;
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {{"Example.COM.:8080", "example.com:8080", "example.com", 8080},
                        {"example.com..", "example.com", "example.com", 80},
                        {"example.com:", "example.com", "example.com", 80},
                        {"[::1]:81", "[::1]:81", "[::1]", 81},
                        {"::1", "::1", "::1", 80}};
  for (const Case& c : cases) {
    CAPTURE(c.input);
    char buf[64];
    strcpy(buf, c.input);
    int port = -1;
    const StringPiece host = HostName::NormalizeHostnameAndPort(buf, 80, &port);
    EXPECT(std::string(buf) == c.text);
    EXPECT(host == StringPiece(c.host));
    EXPECT(port == c.port);
  }
  char buf[] = "A.B.";
  EXPECT(HostName::NormalizeHostname(buf) == buf);
  EXPECT(std::string(buf) == "a.b");
}

TEST_CASE("Reverse reverses label order but leaves addresses alone") {
  struct Case {
    const char* input;
    const char* want;
  };
  const Case cases[] = {{"a.example.com", "com.example.a"},
                        {"10.0.0.1", "10.0.0.1"},
                        {"[::1]", "[::1]"},
                        {"nodots", "nodots"}};
  for (const Case& c : cases) {
    CAPTURE(c.input);
    std::string s = c.input;
    HostName::Reverse(&s, 0, static_cast<int>(s.size()));
    EXPECT(s == c.want);
  }
  std::string s = "x:a.b:y";
  HostName::Reverse(&s, 2, 5);
  EXPECT(s == "x:b.a:y");
  EXPECT_DEATH(
      {
        std::string t = "a.b";
        HostName::Reverse(&t, 2, 1);
      },
      "end >= start");
}

TEST_CASE("sub-domain tests ignore case and one trailing dot") {
  EXPECT(HostName::IsSubDomainOf("a.example.com", 13, "example.com", 11));
  EXPECT(HostName::IsSubDomainOf("example.com.", 12, "EXAMPLE.COM", 11));
  EXPECT_FALSE(HostName::IsSubDomainOf("aexample.com", 12, "example.com", 11));
  EXPECT(HostName::IsSubDomainOf("x", 1, "", 0));
  EXPECT_FALSE(HostName::IsProperSubDomainOf("example.com", 11, "example.com", 11));
  EXPECT(HostName::IsProperSubDomainOf("a.example.com", 13, "Example.com.", 12));
  EXPECT(HostName::IsProperSubDomainOf("a", 1, "", 0));
  EXPECT_FALSE(HostName::IsProperSubDomainOf("", 0, "", 0));
  EXPECT(HostName::EndsWith("a.example.com:80", ".example.com"));
  EXPECT(HostName::EndsWith("example.com \t", "example.com"));
  EXPECT_FALSE(HostName::EndsWith("badexample.com", ".example.com"));
  EXPECT_FALSE(HostName::EndsWith(StringPiece(), "com"));
}

TEST_CASE("FullyQualifyHostnameIfNecessary appends the reference's domain when it fits") {
  char buf[32];
  EXPECT(std::string(HostName::FullyQualifyHostnameIfNecessary("host", "a.example.com", buf,
                                                               sizeof(buf))) ==
         "host.example.com");
  const char* name = "host";
  EXPECT(HostName::FullyQualifyHostnameIfNecessary(name, "10.0.0.1", buf, sizeof(buf)) == name);
  EXPECT(HostName::FullyQualifyHostnameIfNecessary(name, "a.example.com", buf, 16) == name);
  EXPECT(HostName::FullyQualifyHostnameIfNecessary(name, "a.example.com", buf, 17) == buf);
  EXPECT(HostName::FullyQualifyHostnameIfNecessary(name, "nodot", buf, sizeof(buf)) == name);
  const char* dotted = "h.x";
  EXPECT(HostName::FullyQualifyHostnameIfNecessary(dotted, "a.b", buf, sizeof(buf)) == dotted);
}

TEST_CASE("MyHostName is this machine's name") {
  EXPECT(HostName::MyHostName() != nullptr);
  EXPECT(strlen(HostName::MyHostName()) > 0u);
}

}  // namespace
