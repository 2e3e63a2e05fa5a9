#include "webutil/url/ajaxurl.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"
#include "webutil/url/url.h"

namespace webutil {
namespace {

TEST_CASE("hash-bang URLs move their fragment into _escaped_fragment_") {
  struct Case {
    const char* in;
    bool legacy;
    bool ok;
    const char* out;
  };
  const Case kCases[] = {
      {"http://example.com/p#!k=v", false, true, "http://example.com/p?_escaped_fragment_=k=v"},
      {"http://example.com/p?a=1#!x&y+z", false, true,
       "http://example.com/p?a=1&_escaped_fragment_=x%26y%2Bz"},
      {"http://example.com/p#!", false, true, "http://example.com/p?_escaped_fragment_="},
      {"http://example.com/p#!a b%", false, true,
       "http://example.com/p?_escaped_fragment_=a%20b%25"},
      {"http://example.com/p#state", false, true, "http://example.com/p#state"},
      {"http://example.com/p#state", true, true, "http://example.com/p?_escaped_fragment_=state"},
      {"http://example.com/p?_escaped_fragment_=1#!x", false, false,
       "http://example.com/p?_escaped_fragment_=1#!x"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    URL url(c.in);
    EXPECT_EQ(c.legacy ? TransformLegacyAjaxUrlToAjaxCrawlUrl(&url) : TransformToAjaxCrawlUrl(&url),
              c.ok);
    EXPECT_EQ(url.AssembleString(), c.out);
  }
}

TEST_CASE("crawlable URLs go back to their hash-bang form") {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  };
  const Case kCases[] = {
      {"http://example.com/p?a=1&_escaped_fragment_=k%3Dv", true, "http://example.com/p?a=1#!k=v"},
      {"http://example.com/p?a=1&_escaped_fragment_=x%26y%2Bz", true,
       "http://example.com/p?a=1#!x&y+z"},
      {"http://example.com/p?_escaped_fragment_=s", true, "http://example.com/p#!s"},
      {"http://example.com/p?_escaped_fragment_=s&a=1", false, ""},
      {"http://example.com/p?_escaped_fragment_=s&_escaped_fragment_=t", false, ""},
      {"http://example.com/p?_escaped_fragment_=s#f", false, ""},
      {"http://example.com/p?a=1", true, "http://example.com/p?a=1"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    std::string out = "old";
    EXPECT_EQ(TransformToAjaxFragmentUrl(c.in, &out), c.ok);
    EXPECT_EQ(out, c.out);
  }
  EXPECT_DEATH(TransformToAjaxFragmentUrl("http://x/", nullptr), "Check failed: out != NULL");
}

TEST_CASE("the fragment forms are recognised from text") {
  EXPECT(HasEscapedFragment("http://example.com/?_escaped_fragment_=x"));
  EXPECT(HasEscapedFragment("http://example.com/?a=1&_escaped_fragment_="));
  EXPECT_FALSE(HasEscapedFragment("http://example.com/?_escaped_fragment_=x&a=1"));
  EXPECT_FALSE(HasEscapedFragment("http://example.com/p&_escaped_fragment_=x"));
  EXPECT_FALSE(HasEscapedFragment("http://example.com/?_escaped_fragment_"));
  EXPECT(HasHashBangFragment("http://example.com/#!x"));
  EXPECT_FALSE(HasHashBangFragment("http://example.com/#"));
  EXPECT_FALSE(HasHashBangFragment("http://example.com/#x!"));
}

}  // namespace
}  // namespace webutil
