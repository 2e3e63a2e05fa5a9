#include <string>
#include <vector>

#include "testing/test.h"
#include "util/hash/fingerprint.h"
#include "webutil/url/url.h"

namespace {

std::string S(const char* s) { return std::string(s); }

TEST_CASE("AssembleString writes the canonical text") {
  struct Case {
    const char* input;
    const char* want;
  };
  const Case cases[] = {
      {"HTTP://H/a b", "http://h/a%20b"},
      {"http://h", "http://h/"},
      {"http://h:80/", "http://h/"},
      {"http://h:8080", "http://h:8080/"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x"},
      {"//h/p", "//h/p"},
      {"mailto:a@b", "mailto:a@b"},
      {"http://u:p@h/p;q?r#s", "http://u:p@h/p;q?r#s"},
      {"orvid-app://pkg/p?q", "orvid-app://pkg/p?q"},
      {"orvid-app://pkg", "orvid-app://pkg/"},
      {"file:///etc/x", "file:///etc/x"},
      {"http://h:65536/x", ""},
      {"a.b.c", "a.b.c/"},
      {"ftp:x", "ftp://x/"},
      {"", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.input);
    URL url(c.input);
    EXPECT(url.AssembleString() == c.want);
    EXPECT(S(url.Assemble()) == c.want);
    EXPECT(url.AssembleString().size() < url.ComputeAssembleSize());
    EXPECT(url.Fingerprint() == Fingerprint(c.want, strlen(c.want)));
  }
  URL foo("foo", "h", "/p");
  EXPECT(foo.AssembleString() == "h/p");
  URL https("http://h/");
  https.set_protocol("https");
  EXPECT(https.AssembleString() == "https://h:80/");
  URL no_query("http://h/?a");
  no_query.set_query("");
  EXPECT(no_query.AssembleString() == "http://h/");
}

TEST_CASE("HostPort and path-params-query texts") {
  EXPECT(URL("http://h:8080/").HostPort() == "h:8080");
  EXPECT(URL("http://h/").HostPort() == "h");
  EXPECT(URL("http://[::1]:81/").HostPort() == "[::1]:81");
  EXPECT(URL("mailto:x").HostPort() == "");
  URL url("http://h?x");
  EXPECT(url.PathParamsQueryString() == "/?x");
  EXPECT(S(url.PathParamsQuery()) == "/?x");
  URL full("http://h/p;a?b#c");
  EXPECT(full.PathParamsQueryString() == "/p;a?b");
  EXPECT(S(full.PathParamsQuery()) == "/p;a?b");
  EXPECT(URL::ComputePathParamsQuerySize(1, 2, 3) == 10u);
}

std::string Join(const std::vector<const char*>& parts) {
  std::string out;
  for (const char* p : parts) out += std::string("[") + p + "]";
  return out;
}

TEST_CASE("PathComponents splits the path keeping empty components") {
  URL url("http://h/a//b/");
  EXPECT(Join(*url.PathComponents()) == "[a][][b][]");
  EXPECT(Join(*url.PathComponents()) == "[a][][b][]");
  URL empty("http://h");
  EXPECT(Join(*empty.PathComponents()) == "[]");
}

TEST_CASE("path normalisation collapses slashes, index pages and dot segments") {
  struct Case {
    const char* path;
    const char* normalized;
  };
  const Case cases[] = {
      {"/a//b///c/index.html", "/a/b/c/"},
      {"/a/index.htm", "/a/"},
      {"/a/Index.html", "/a/Index.html"},
      {"/r/http://x/y", "/r/http://x/y"},
      {"/r/x%3A//y", "/r/x%3A//y"},
      {"/r/http:///y", "/r/http:/y"},
      {"/a/./b/../c", "/a/c"},
      {"//a", "/a"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.path);
    URL url("http", "h", c.path);
    url.NormalizePath(true);
    EXPECT(S(url.path()) == c.normalized);
    URL off("http", "h", c.path);
    off.NormalizePath(false);
    EXPECT(S(off.path()) == c.path);
  }
  UrlOptions verbatim;
  verbatim.preserve_escapedness = true;
  URL lower("http://h/r/x%3a//y", &verbatim);
  lower.NormalizePath(true);
  EXPECT(S(lower.path()) == "/r/x%3a//y");
}

TEST_CASE("CanonicalizePath removes dot segments") {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/a/./b", "/a/b"},   {"/a/b/../c", "/a/c"}, {"/a/..", "/"},
      {"/../a", "/a"},      {"/a/.", "/a/"},       {"/a/..b", "/a/..b"},
      {"/a/b/../../../c", "/c"}, {"/.", "/"},       {"/a/.b/", "/a/.b/"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.path);
    URL url("http", "h", c.path);
    url.CanonicalizePath();
    EXPECT(S(url.path()) == c.want);
  }
}

TEST_CASE("relative references resolve against a base") {
  struct Case {
    const char* base;
    const char* reference;
    const char* want;
  };
  const Case cases[] = {
      {"http://h/a/b?q", "c", "http://h/a/c"},
      {"http://h/a/b?q", "", "http://h/a/b?q"},
      {"http://h/a/b?q", "?x", "http://h/a/b?x"},
      {"http://h/a/b?q#f", "#g", "http://h/a/b?q#g"},
      {"http://h/a/b", "//g/x", "http://g/x"},
      {"http://h/a/b", "ftp:x", "ftp://h/x"},
      {"http://h:81/a/b", "../c/./d", "http://h:81/c/d"},
      {"http://h/a/b", "/x/../y", "http://h/y"},
      {"http://h/a/b", ";p", "http://h/a/;p"},
      {"http://h/a/b", "https://o/p", "https://o/p"},
      {"http://h/a/b", "mailto:x", "mailto:x"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.base);
    CAPTURE(c.reference);
    const URL base(c.base);
    URL url;
    url.ParseRelative(base, c.reference);
    EXPECT(url.AssembleString() == c.want);
    EXPECT(URL(base, c.reference).AssembleString() == c.want);
  }
}

TEST_CASE("AssembleWithLimits enforces 2083 bytes without and 4096 with a fragment") {
  const std::string prefix = "http://h/";
  const std::string at_limit = prefix + std::string(2083 - prefix.size(), 'a');
  std::string out;
  EXPECT(URL(at_limit).AssembleWithLimits(&out));
  EXPECT(out.size() == 2083u);
  EXPECT_FALSE(URL(at_limit + "a").AssembleWithLimits(&out));
  const std::string with_fragment = at_limit + "#" + std::string(4096 - 2084, 'f');
  EXPECT(URL(with_fragment).AssembleWithLimits(&out));
  EXPECT(out.size() == 4096u);
  EXPECT_FALSE(URL(with_fragment + "f").AssembleWithLimits(&out));
  EXPECT_FALSE(URL(at_limit + "a#f").AssembleWithLimits(&out));
  EXPECT_FALSE(URL("http://h:99999/").AssembleWithLimits(&out));
  EXPECT(URL("mailto:x").AssembleWithLimits(&out));
}

TEST_CASE("LightlyCanonicalizeAndVerify drops the fragment and checks the URL") {
  URL opaque("mailto:a");
  EXPECT_FALSE(opaque.LightlyCanonicalizeAndVerify(true));
  EXPECT(URL("mailto:a").LightlyCanonicalizeAndVerify(false));
  URL url("http://h/x/index.html#f");
  EXPECT(url.LightlyCanonicalizeAndVerify(false));
  EXPECT(url.AssembleString() == "http://h/x/");
  EXPECT_FALSE(URL("/relative").LightlyCanonicalizeAndVerify(false));
  EXPECT_FALSE(URL("http:///x").LightlyCanonicalizeAndVerify(false));
  EXPECT_FALSE(URL("http://a%20b/").LightlyCanonicalizeAndVerify(false));
}

TEST_CASE("fingerprints of text, normalised URLs and hosts") {
  EXPECT(URL::Fingerprint("abc") == Fingerprint("abc", 3));
  EXPECT(URL::Fingerprint("abcd", 3) == Fingerprint("abc", 3));
  EXPECT(URL::NormalizedUrlFingerprint("http://H//a/index.html") ==
         Fingerprint("http://h/a/", 11));
  EXPECT(URL::NormalizedUrlFingerprint("http://h/a/xyz", 11) == Fingerprint("http://h/a/", 11));
  EXPECT(URL("http://Host/").HostFingerprint() == Fingerprint("host", 4));
}

}  // namespace
