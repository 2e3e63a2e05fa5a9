#include "webutil/url/url.h"

#include <string.h>

#include <string>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

std::string S(const char* s) { return s == nullptr ? std::string("(null)") : std::string(s); }

struct ParseCase {
  std::string input;
  bool parse_only;  // through Parse with default protocol http, no hostify
  const char* protocol;
  const char* host;
  int port;
  const char* path;
  const char* query;
  const char* fragment;
  bool valid;
  bool parsed;
};

TEST_CASE("parsing splits URLs into canonical components") {
  const ParseCase cases[] = {
      {"  http://HoSt.A:80/a b?x y#f g ", false, "http", "host.a", 80, "/a%20b", "x%20y",
       "f g", true, true},
      {"HTTP://h/", false, "http", "h", 80, "/", "", "", true, true},
      {"h\tt\ntp://h/x", false, "http", "h", 80, "/x", "", "", true, true},
      {"a.b:c", true, "http", "", 80, "a.b:c", "", "", true, true},
      {"a.b:c", false, "", "", 0, "", "", "", false, true},
      {"//h/p", false, "", "h", 0, "/p", "", "", true, true},
      {"http://h:/p", false, "http", "h", 80, "/p", "", "", true, true},
      {"http://h:8080/p", false, "http", "h", 8080, "/p", "", "", true, true},
      {"http://h:65536/", false, "", "", 0, "", "", "", false, true},
      {"http://h:80x/", false, "", "", 0, "", "", "", false, true},
      {"http://h/p;q?r#s", false, "http", "h", 80, "/p", "r", "s", true, true},
      {"ftp://h/p?x#y", false, "ftp", "h", 21, "/p%3Fx%23y", "", "", true, true},
      {"http://h/%7e%2f%41", false, "http", "h", 80, "/~%2FA", "", "", true, true},
      {"http://h/a%zz", false, "http", "h", 80, "/a%zz", "", "", true, true},
      {std::string("http://h/a\0b", 12), false, "http", "h", 80, "/a", "", "", true, true},
      {"a.b.c", false, "", "a.b.c", 0, "", "", "", true, true},
      {"http:foo", false, "http", "foo", 80, "", "", "", true, true},
      {"http://" + std::string(300, 'a') + "/", false, "", "", 0, "", "", "", false, true},
      {"http://" + std::string(255, 'a') + "/x", false, "http", nullptr, 80, "/x", "", "", true,
       true},
      {"http://" + std::string(255, 'a') + "./x", false, "http", nullptr, 80, "/x", "", "",
       true, true},
      {"http://" + std::string(256, 'a') + "/x", false, "", "", 0, "", "", "", false, true},
      {"http://h?a<b#x y", false, "http", "h", 80, "", "a%3Cb", "x y", true, true},
      {"http://h/#a#b%2", false, "http", "h", 80, "/", "", "a#b%2", true, true},
      {"2ab+c-d:x", false, "2ab+c-d", "", 0, "", "", "", true, false},
  };
  for (const ParseCase& c : cases) {
    CAPTURE(c.input);
    CAPTURE(c.parse_only);
    URL url;
    if (c.parse_only) {
      url.Parse(c.input, "http");
    } else {
      url = URL(c.input);
    }
    EXPECT(S(url.protocol()) == c.protocol);
    if (c.host != nullptr) EXPECT(S(url.host()) == c.host);
    EXPECT(url.port() == c.port);
    EXPECT(S(url.path()) == c.path);
    EXPECT(S(url.query()) == c.query);
    EXPECT(S(url.fragment()) == c.fragment);
    EXPECT(url.is_valid() == c.valid);
    EXPECT(url.is_parsed() == c.parsed);
  }
}

TEST_CASE("a.b:c is a path through Parse but an invalid host and port through the constructor") {
  URL parsed;
  parsed.Parse("a.b:c", "http");
  EXPECT(parsed.is_valid());
  EXPECT(S(parsed.protocol()) == "http");
  EXPECT(S(parsed.path()) == "a.b:c");
  const URL constructed("a.b:c", StringPiece("http"));
  EXPECT_FALSE(constructed.is_valid());
  EXPECT(constructed.AssembleString() == "");
  EXPECT(S(constructed.host()) == "");
  EXPECT(S(constructed.path()) == "");
  const URL with_port("a.b:81/x", StringPiece("http"));
  EXPECT(S(with_port.host()) == "a.b");
  EXPECT(with_port.port() == 81);
  EXPECT(S(with_port.path()) == "/x");
}

TEST_CASE("a host of 255 characters is kept and a final dot after it dropped") {
  const std::string host(255, 'a');
  EXPECT(S(URL("http://" + host + "/x").host()) == host);
  EXPECT(S(URL("http://" + host + "./x").host()) == host);
}

TEST_CASE("opaque schemes keep one escaped scheme-specific part") {
  URL mailto("mailto:a b@c");
  EXPECT(S(mailto.protocol()) == "mailto");
  EXPECT_FALSE(mailto.is_parsed());
  EXPECT(S(mailto.scheme_specific_part()) == "a%20b@c");
  EXPECT(S(mailto.host()) == "");
  URL unknown("foo:bar%zz");
  EXPECT(S(unknown.protocol()) == "foo");
  EXPECT(S(unknown.scheme_specific_part()) == "bar%zz");
  EXPECT(unknown.protocol_info()->protocol == nullptr);
  EXPECT(S(URL("telnet://h/").scheme_specific_part()) == "//h/");
  EXPECT_DEATH(URL("http://h/").scheme_specific_part(), "Check failed: !is_parsed_");
}

TEST_CASE("logins, scheme-relative URLs and authorities") {
  URL login("http://u:p@h/");
  EXPECT(S(login.login()) == "u:p");
  EXPECT(S(login.host()) == "h");
  EXPECT(URL("http://h/").login() == nullptr);
  URL escaped("http://a b/@h:81/");
  EXPECT(S(escaped.login()) == "(null)");  // "/" ends the network location
  URL spaced("http://a b#@h:81/");
  EXPECT(S(spaced.host()) == "a%20b");
  EXPECT(S(URL("http://a%20b:c@h:81/").login()) == "a%20b:c");
  EXPECT(S(URL("http://a<b@h/").login()) == "a%3Cb");
  EXPECT_FALSE(URL("http://a@b@h/").is_valid());  // the second "@" is in the host
  URL relative("//h/p");
  EXPECT(S(relative.host()) == "h");
  URL app("orvid-app://pkg.name/p");
  EXPECT(S(app.authority()) == "pkg.name");
  EXPECT(S(app.path()) == "/p");
  EXPECT(S(app.host()) == "");
  EXPECT_DEATH(URL("http://h/").authority(),
               "Check failed: protocol_info_->uses_authority == 1 && "
               "protocol_info_->uses_netloc == 0");
  URL bracketed("http://u@[::1]:8080/");
  EXPECT(S(bracketed.login()) == "u");
  EXPECT(S(bracketed.host()) == "::1");
  EXPECT(bracketed.port() == 8080);
  EXPECT_FALSE(URL("http://[h]/").is_valid());
}

TEST_CASE("the verbatim reader splits without escaping") {
  UrlOptions options;
  options.preserve_escapedness = true;
  URL url("http://h/a b%2f;p?q%41;#f?;", &options);
  EXPECT(S(url.path()) == "/a b%2f");
  EXPECT(S(url.params()) == ";p");
  EXPECT(S(url.query()) == "q%41;");
  EXPECT(S(url.fragment()) == "f?;");
}

TEST_CASE("velvane escaping uses its own path and query tables") {
  UrlOptions options;
  options.velvane_escaping = true;
  URL url("http://h/%21a!?[x]'", &options);
  EXPECT(S(url.path()) == "/%21a!");
  EXPECT(S(url.query()) == "[x]%27");
  EXPECT(S(URL("http://h/%21a!?[x]'").path()) == "/!a!");
}

TEST_CASE("Parse keeps only keep_empty_raw_query_components of earlier options") {
  UrlOptions options;
  options.keep_invalid_host = true;
  options.keep_empty_raw_query_components = true;
  options.use_new_host_char_map = false;
  URL url("http://a(b/", &options);
  EXPECT(S(url.host()) == "a(b");
  url.Parse("http://a(b/", "");
  EXPECT(S(url.host()) == "");
  EXPECT_FALSE(url.is_valid());
  EXPECT(url.get_host_char_map() == new_host_char_map);
}

TEST_CASE("a typical parse makes exactly one heap allocation") {
  const char* const inputs[] = {
      "http://www.example.com/path/to/page.html?a=1&b=2#frag",
      "https://user:pw@Example.ORG:8443/a;p?q=%41#f",
      "http://10.1.2.3/x",
  };
  for (const char* input : inputs) {
    CAPTURE(input);
    const int64_t before = testing::AllocationCount();
    {
      URL url(input);
      EXPECT(testing::AllocationCount() - before == 1);
      EXPECT(url.is_valid());
    }
  }
}

TEST_CASE("setters escape by component and keep the state flags") {
  URL url("http://h/");
  url.set_path("/a?b#c d");
  EXPECT(S(url.path()) == "/a%3Fb%23c%20d");
  url.set_path(url.path());
  EXPECT(S(url.path()) == "/a%3Fb%23c%20d");
  url.set_params("x;y");
  EXPECT(S(url.params()) == ";x;y");
  url.set_params_new(";z");
  EXPECT(S(url.params()) == ";z");
  url.set_query("a=1&b=%7e");
  EXPECT(S(url.query()) == "a=1&b=~");
  url.set_query(url.query());
  EXPECT(S(url.query()) == "a=1&b=~");
  url.set_query("");
  EXPECT(S(url.query()) == "");
  EXPECT(S(url.params()) == ";z");
  url.set_fragment("a b\x01");
  EXPECT(S(url.fragment()) == "a b%01");
  url.set_login("u@s/x:y");
  EXPECT(S(url.login()) == "u%40s%2Fx:y");
  url.set_login("");
  EXPECT(url.login() == nullptr);
  url.set_protocol("HTTPS");
  EXPECT(S(url.protocol()) == "https");
  EXPECT(url.port() == 80);
  EXPECT(url.default_port() == 443);
}

TEST_CASE("set_authority and set_scheme_specific_part escape their own sets") {
  URL app("orvid-app://x/");
  app.set_authority("a/b%zz%2f");
  EXPECT(S(app.authority()) == "a%2Fb%25zz%2F");
  EXPECT_DEATH(URL("http://h/").set_authority("x"),
               "Check failed: protocol_info_->uses_authority == 1");
  URL mail("mailto:x");
  mail.set_scheme_specific_part("a b%7e%zz");
  EXPECT(S(mail.scheme_specific_part()) == "a%20b~%zz");
  EXPECT_DEATH(URL("http://h/").set_scheme_specific_part("x"), "Check failed: !is_parsed_");
}

TEST_CASE("component constructors build parsed URLs") {
  URL three("http", "Example.com:8080", "/p q");
  EXPECT(S(three.host()) == "example.com");
  EXPECT(three.port() == 8080);
  EXPECT(S(three.path()) == "/p%20q");
  EXPECT(three.is_parsed());
  URL three_default("https", "h", "/");
  EXPECT(three_default.port() == 443);
  URL seven("http", "h", 0, "/p", "x", "q", "f");
  EXPECT(seven.port() == 80);
  EXPECT(S(seven.params()) == ";x");
  EXPECT(S(seven.query()) == "q");
  EXPECT(S(seven.fragment()) == "f");
  EXPECT(seven.is_parsed());
}

TEST_CASE("copies hold the same components in their own memory") {
  URL a("http://u@h:81/p;x?q#f");
  URL b(a);
  EXPECT(S(b.login()) == "u");
  EXPECT(S(b.host()) == "h");
  EXPECT(b.port() == 81);
  EXPECT(S(b.path()) == "/p");
  EXPECT(S(b.params()) == ";x");
  EXPECT(S(b.query()) == "q");
  EXPECT(S(b.fragment()) == "f");
  EXPECT(b.host() != a.host());
  URL opaque("mailto:x@y");
  b = opaque;
  EXPECT(S(b.scheme_specific_part()) == "x@y");
  b = b;
  EXPECT(S(b.scheme_specific_part()) == "x@y");
  b.Clear();
  EXPECT(S(b.protocol()) == "");
  EXPECT_FALSE(b.is_parsed());
  EXPECT(b.is_valid());
}

TEST_CASE("custom protocols are found after the built-in ones") {
  const ProtocolFlags custom = {"quarrowtest", 99, true, true, true, false,
                                false,         false, true, true};
  URL::RegisterCustomProtocol(custom);
  URL url("quarrowtest://h/p;x?q#f");
  EXPECT(url.port() == 99);
  EXPECT(S(url.path()) == "/p;x");
  EXPECT(S(url.query()) == "q");
  const ProtocolFlags shadow = {"http", 1, false, false, false, false, true, false, false, false};
  URL::RegisterCustomProtocol(shadow);
  EXPECT(URL::FindProtocolInfo("http") == &protocol_flags[0]);
  EXPECT(URL::FindProtocolInfo("HTTP")->protocol == nullptr);
}

TEST_CASE("the protocol table holds its schemes in order with their rules") {
  // authority, netloc, relative, empty host, scheme-specific, params,
  // query, fragment
  struct Row {
    const char* protocol;
    int port;
    const char* flags;
  };
  const Row rows[] = {
      {"http", 80, "YYYNNYYY"},     {"https", 443, "YYYNNYYY"},   {"", 0, "YYYNNYYY"},
      {"ftp", 21, "YYYNNYNN"},      {"mailto", 0, "NNNNYNNN"},    {"javascript", 0, "NNNNYNNN"},
      {"gopher", 70, "YYYNNNYN"},   {"nntp", 119, "YYYNNNNN"},    {"wais", 210, "YYYNYNYN"},
      {"file", 0, "YYYYNNNN"},      {"nfs", 0, "YYYNNNNN"},       {"smb", 0, "YYYNNNYY"},
      {"unc", 0, "YYYNNNNN"},       {"shttp", 0, "YYYNNYYY"},     {"prospero", 191, "YYYNNYNY"},
      {"telnet", 23, "YYNNYNNN"},   {"news", 0, "NNNNYNNY"},      {"feed", 0, "YYYNNYYY"},
      {"snews", 563, "YYNNYNNY"},   {"hdl", 0, "NNNNYYNY"},       {"tavreldb", 0, "YYNNNNNY"},
      {"rtsp", 554, "YYNNNYYY"},    {"rtmp", 1935, "YYNNNNYN"},   {"x-raw-image", 0, "YYNYNNNN"},
      {"orvid-app", 0, "YNNNNNYY"}, {"ios-app", 0, "YNNNNNYY"},   {"intent", 0, "YYNYNNYY"},
      {nullptr, 0, "NNNNYNNN"},
  };
  for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
    const Row& want = rows[i];
    const ProtocolFlags& got = protocol_flags[i];
    CAPTURE(i);
    EXPECT(S(got.protocol) == S(want.protocol));
    EXPECT(got.default_port == want.port);
    const bool flags[] = {got.uses_authority,    got.uses_netloc,
                          got.uses_relative,     got.allows_empty_host,
                          got.uses_scheme_specific_part, got.uses_params,
                          got.uses_query,        got.uses_fragment};
    for (int f = 0; f < 8; ++f) {
      CAPTURE(f);
      EXPECT(flags[f] == (want.flags[f] == 'Y'));
    }
  }
  EXPECT(protocol_flags_index_unspecified_protocol == 2);
}

// Classes of every byte of a table, as one string of digits.
std::string Classes(const char* table) {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>('0' + table[c]);
  return s;
}

int CountClass(const char* table, int klass) {
  int n = 0;
  for (int c = 0; c < 256; ++c) n += table[c] == klass ? 1 : 0;
  return n;
}

TEST_CASE("the character-class tables hold their documented members") {
  struct Case {
    const char* name;
    const char* table;
    int counts[8];
    const char* printable;  // classes of 0x20-0x7E
  };
  const Case cases[] = {
      {"path_params_map", path_params_map, {170, 1, 1, 1, 1, 1, 74, 7},
       "0603657666676667666666666671070266"
       "6666666666666666666666666707060666"
       "666666666666666666666660006"},
      {"velvane_path_map", velvane_path_map, {170, 1, 1, 1, 1, 1, 65, 16},
       "0703757777777677666666666671070276"
       "6666666666666666666666666707060666"
       "666666666666666666666660006"},
      {"query_map", query_map, {172, 0, 0, 1, 1, 1, 71, 10},
       "0603757666677667666666666677070776"
       "6666666666666666666666666000060666"
       "666666666666666666666660006"},
      {"velvane_query_map", velvane_query_map, {165, 0, 0, 1, 1, 1, 0, 88},
       "0703757077777777777777777777070777"
       "7777777777777777777777777777777777"
       "777777777777777777777777777"},
      {"fragment_map", fragment_map, {31, 0, 0, 0, 1, 1, 0, 223},
       "7777757777777777777777777777777777"
       "7777777777777777777777777777777777"
       "777777777777777777777777777"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    for (int k = 0; k < 8; ++k) {
      CAPTURE(k);
      EXPECT(CountClass(c.table, k) == c.counts[k]);
    }
    EXPECT(Classes(c.table).substr(0x20, 95) == c.printable);
    EXPECT(c.table[0] == URL::kClassEnd);
  }
}

}  // namespace

namespace {

class GarbageFlag {
 public:
  GarbageFlag() : saved_(FLAGS_url_buffer_garbage) { FLAGS_url_buffer_garbage = true; }
  ~GarbageFlag() { FLAGS_url_buffer_garbage = saved_; }

 private:
  const bool saved_;
};

TEST_CASE("under url_buffer_garbage a replaced component's old text reads as asterisks") {
  GarbageFlag garbage;
  URL url("http://h/abc?q=1");
  const char* old_path = url.path();
  url.set_path("/abcdef");
  EXPECT(S(url.path()) == "/abcdef");
  EXPECT(S(old_path) == "****");
  const char* assembled = url.Assemble();
  EXPECT(S(assembled) == "http://h/abcdef?q=1");
  url.set_query("q=2");
  EXPECT(S(url.Assemble()) == "http://h/abcdef?q=2");
  // Relative resolution reads the old path while writing the new one.
  URL relative;
  relative.ParseRelative(URL("http://h/a/b/c"), "d/e");
  EXPECT(relative.AssembleString() == "http://h/a/b/d/e");
  URL hostified("a.b.c/x/y");
  EXPECT(S(hostified.host()) == "a.b.c");
  EXPECT(S(hostified.path()) == "/x/y");
}

}  // namespace
