#include <string>

#include "testing/death.h"
#include "testing/test.h"
#include "webutil/url/url.h"

namespace {

std::string S(const char* s) { return std::string(s); }

struct HostCase {
  std::string host;
  bool new_table;
  std::string stored;
  bool valid;
  std::string kept;  // the host with keep_invalid_host
};

TEST_CASE("hosts are stored canonical, or cleared when they cannot be") {
  const HostCase cases[] = {
      {"Ab.Cd.EF", true, "ab.cd.ef", true, "ab.cd.ef"},
      {"ab.cd.", true, "ab.cd", true, "ab.cd"},
      {".ab.cd", true, "", false, ".ab.cd"},
      {"a..b", true, "", false, "a..b"},
      {"0x7f.1", true, "127.0.0.1", true, "127.0.0.1"},
      {"2130706433", true, "127.0.0.1", true, "127.0.0.1"},
      {"010.0.0.1", true, "8.0.0.1", true, "8.0.0.1"},
      {"1", true, "0.0.0.1", true, "0.0.0.1"},
      {"[::FFFF:1.2.3.4]", true, "::ffff:1.2.3.4", true, "::ffff:1.2.3.4"},
      {"[2001:DB8:0:0::1]", true, "2001:db8::1", true, "2001:db8::1"},
      {"a%41b", true, "aab", true, "aab"},
      {"a%3Ab", true, "", false, "a:b"},
      {"a%3Ab", false, "a:b", true, "a:b"},
      {"a(b", true, "", false, "a(b"},
      {"a(b", false, "a(b", true, "a(b"},
      {"a%25b", false, "", false, "a%25b"},
      {"a b", true, "a%20b", true, "a%20b"},
      {"\xff\xfe", true, "%ff%fe", true, "%ff%fe"},
      {"B\xC3\xBC" "cher.example", true, "xn--bcher-kva.example", true,
       "xn--bcher-kva.example"},
      {"b%C3%BCcher.example", true, "xn--bcher-kva.example", true, "xn--bcher-kva.example"},
      {"\xD7\x90" "1a.com", true, "", false, "%d7%901a.com"},
  };
  for (const HostCase& c : cases) {
    CAPTURE(c.host);
    CAPTURE(c.new_table);
    UrlOptions options;
    options.use_new_host_char_map = c.new_table;
    URL url("http://" + c.host + "/p", &options);
    EXPECT(S(url.host()) == c.stored);
    EXPECT(url.is_valid() == c.valid);
    options.keep_invalid_host = true;
    URL kept("http://" + c.host + "/p", &options);
    EXPECT(S(kept.host()) == c.kept);
    EXPECT(kept.is_valid() == c.valid);
    EXPECT(S(kept.path()) == "/p");
  }
}

TEST_CASE("a host made invalid on the fast path keeps the rest of the URL") {
  URL url("http://.ab.cd/p?q");
  EXPECT_FALSE(url.is_valid());
  EXPECT(S(url.protocol()) == "http");
  EXPECT(S(url.path()) == "/p");
  EXPECT(S(url.query()) == "q");
}

TEST_CASE("an invalid network location on the slow path empties the URL") {
  URL url("http://a%3Ab/p?q");
  EXPECT_FALSE(url.is_valid());
  EXPECT(S(url.protocol()) == "");
  EXPECT(S(url.path()) == "");
  EXPECT(url.port() == 0);
  EXPECT_FALSE(URL("http://[1.2.3.4]/").is_valid());
  EXPECT_FALSE(URL("http://[::1/").is_valid());
  EXPECT_FALSE(URL("http://u@/").is_valid());
  EXPECT(URL("file:///etc/x").is_valid());
  EXPECT(S(URL("http://h:%38%30%38%31/").host()) == "h");
  EXPECT(URL("http://h:%38%30%38%31/").port() == 8081);
}

TEST_CASE("set_host canonicalises and refuses a port") {
  URL url("http://h:8080/");
  url.set_host("Example.COM.");
  EXPECT(S(url.host()) == "example.com");
  EXPECT(url.port() == 8080);
  url.set_host("");
  EXPECT(S(url.host()) == "");
  EXPECT(url.port() == 8080);
  url.set_host("::1");
  EXPECT(S(url.host()) == "::1");
  EXPECT_DEATH(URL("http://h/").set_host("h:80"),
               "URL::set_host(\"h:80\") contains an unexpected port number.  Consider calling "
               "SetHostPort() instead.");
}

TEST_CASE("SetHostPort takes a valid port or falls back to the default") {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"h:8080", "h", 8080}, {"[::1]:80", "::1", 80},   {"::1", "::1", 80},
      {"h", "h", 80},        {"h:99999", "h:99999", 80},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    URL url("http://x:81/");
    url.SetHostPort(c.text);
    EXPECT(S(url.host()) == c.host);
    EXPECT(url.port() == c.port);
  }
}

TEST_CASE("UnescapeAndCheckHost decodes and reports invalid bytes and lack of room") {
  char out[16];
  int n = -1;
  EXPECT(URL::UnescapeAndCheckHost("a%41", 4, out, 16, &n, new_host_char_map) ==
         URL::kNoEscapeError);
  EXPECT(std::string(out, static_cast<size_t>(n)) == "aA");
  EXPECT(URL::UnescapeAndCheckHost("a%40", 4, out, 16, &n, new_host_char_map) ==
         URL::kEscapedInvalidHostChar);
  EXPECT(std::string(out, static_cast<size_t>(n)) == "a@");
  EXPECT(URL::UnescapeAndCheckHost("a%40", 4, out, 16, &n, old_host_char_map) ==
         URL::kNoEscapeError);
  EXPECT(URL::UnescapeAndCheckHost("abcd", 4, out, 3, &n, new_host_char_map) ==
         URL::kEscapeNoRoom);
  EXPECT(n == 0);
}

TEST_CASE("dots and IPv6 literal tests") {
  StringPiece host("a.b.");
  EXPECT(URL::ProcessDots(&host));
  EXPECT(host == StringPiece("a.b"));
  StringPiece leading(".a");
  EXPECT_FALSE(URL::ProcessDots(&leading));
  StringPiece doubled("a..b");
  EXPECT_FALSE(URL::ProcessDots(&doubled));
  EXPECT(URL::HostIsIPv6Literal("::1"));
  EXPECT(URL::HostIsIPv6Literal("::ffff:1.2.3.4"));
  EXPECT_FALSE(URL::HostIsIPv6Literal("1:2"));
  EXPECT_FALSE(URL::HostIsIPv6Literal("::g"));
}

TEST_CASE("the host character tables classify every byte as documented") {
  struct Case {
    const char* name;
    const unsigned char* table;
    const char* plain;
    int escape_only, invalid_only, invalid_escape;
  };
  // Plain bytes besides letters and digits; then the number of bytes in
  // each class.
  const Case cases[] = {
      {"new", new_host_char_map, "!$'*,-._~", 131, 4, 42},
      {"old", old_host_char_map, "!$'*,-._~()+=", 138, 0, 35},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    int plain = 0, escape_only = 0, invalid_only = 0, invalid_escape = 0;
    for (int b = 0; b < 256; ++b) {
      const unsigned char v = c.table[b];
      if (v < 0x80) {
        ++plain;
      } else if (v == 0x88) {
        ++escape_only;
      } else if (v == 0x90) {
        ++invalid_only;
      } else if (v == 0x98) {
        ++invalid_escape;
      }
    }
    EXPECT(plain == 62 + static_cast<int>(std::string(c.plain).size()));
    EXPECT(escape_only == c.escape_only);
    EXPECT(invalid_only == c.invalid_only);
    EXPECT(invalid_escape == c.invalid_escape);
    EXPECT(c.table['A'] == 'a');
    EXPECT(c.table['z'] == 'z');
  }
  EXPECT(new_host_char_map[':'] == 0xB0);
  EXPECT(old_host_char_map[':'] == 0xA0);
  EXPECT(new_host_char_map['@'] == 0xB8);
  EXPECT(old_host_char_map['['] == 0xA8);
  EXPECT(new_host_char_map['#'] == 0xD8);
  EXPECT(old_host_char_map['#'] == 0xC8);
  EXPECT(old_host_char_map['?'] == 0xC8);
  EXPECT(old_host_char_map['/'] == 0xD8);
  EXPECT(old_host_char_map[0] == 0xD8);
}

TEST_CASE("hosts convert between punycode and escaped Unicode forms") {
  URL url("http://xn--bcher-kva.example/");
  EXPECT(url.HostnameIsPunycode());
  EXPECT_FALSE(url.HostnameIsUnicode());
  EXPECT(url.HostnameToUnicode());
  EXPECT(S(url.host()) == "b%c3%bccher.example");
  EXPECT(url.host_is_escaped_non_utf8());
  EXPECT_FALSE(url.HostnameIsPunycode());
  EXPECT(url.HostnameToPunycode());
  EXPECT(S(url.host()) == "xn--bcher-kva.example");
  EXPECT_FALSE(url.host_is_escaped_non_utf8());
  URL plain("http://example.com/");
  EXPECT(plain.HostnameIsUnicode());
  EXPECT(plain.HostnameToUnicode());
  EXPECT(S(plain.host()) == "example.com");
}

}  // namespace
