#include "webutil/html/meta_tag.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"
#include "webutil/html/html_tag.h"

namespace webutil {
namespace html {
namespace {

TEST_CASE("refresh meta tags give their delay and target") {
  struct Case {
    const char* content;
    bool result;
    int delay;  // -7: not set
    const char* url;  // "<old>": not set
  };
  const Case kCases[] = {
      {"0", true, 0, ""},
      {"5;url=/next", true, 5, "/next"},
      {"2.5 ; URL = 'a b' ;x", true, 3, "a b"},
      {"5 /next", true, 5, "/next"},
      {"; url=/x", true, 0, "/x"},
      {"url=/x", false, 0, ""},
      {"5x", false, 5, ""},
      {"-1", false, -7, "<old>"},
      {"5; url /x", false, 5, "<old>"},
      {"1e1;url='q", true, 10, "q"},
      {"3;", true, 3, ""},
      {"99999999999", true, 2147483647, ""},
  };
  for (const Case& c : kCases) {
    std::string content = c.content;
    CAPTURE(content);
    std::string text = std::string("<meta http-equiv=Refresh content=\"") + c.content + "\">";
    HtmlTag tag;
    REQUIRE(tag.ReadTag(text, false) != nullptr);
    int delay = -7;
    std::string url = "<old>";
    EXPECT_EQ(MetaIsRefresh(&tag, &delay, &url), c.result);
    EXPECT_EQ(delay, c.delay);
    EXPECT_EQ(url, c.url);
  }
  HtmlTag tag;
  std::string text = "<meta http-equiv=refresh content='1;url=/abcdef'>";
  REQUIRE(tag.ReadTag(text, false) != nullptr);
  int delay;
  char buf[4];
  EXPECT(MetaIsRefresh(&tag, &delay, buf, sizeof(buf)));
  EXPECT_EQ(std::string(buf), "/ab");
  EXPECT_DEATH(MetaIsRefresh(&tag, &delay, buf, 0), "urllen > 0");
  std::string other = "<meta name=x http-equiv=refresh content=1>";
  REQUIRE(tag.ReadTag(other, false) != nullptr);
  EXPECT(GetMeta(&tag, "refresh") == nullptr);
  EXPECT_EQ(std::string(GetMeta(&tag, "X")), "1");
}

TEST_CASE("robots directives and keywords") {
  struct Case {
    const char* tag;
    const char* value;
    bool has_value, no_archive, crawler;
  };
  const Case kCases[] = {
      {"<meta name=robots content='NoIndex, NoFollow'>", "noindex", true, false, false},
      {"<meta name=ROBOTS content=none>", "anything", true, false, false},
      {"<meta name=tavrelbot-news content=noarchive>", "noindex", false, true, true},
      {"<meta name=robots content=noarchivex>", "noarchive", false, false, false},
      {"<meta name=robots value=noarchive>", "x", false, true, false},
      {"<meta name=other content=none>", "x", false, false, false},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.tag);
    HtmlTag tag;
    REQUIRE(tag.ReadTag(c.tag, false) != nullptr);
    EXPECT_EQ(MetaHasRobotsValue(&tag, c.value), c.has_value);
    bool crawler = false;
    EXPECT_EQ(MetaHasNoArchiveTag(&tag, &crawler), c.no_archive);
    EXPECT_EQ(crawler, c.crawler);
  }
  EXPECT(AttrIncludesKeyword("a, no-index", "no-index"));
  EXPECT_FALSE(AttrIncludesKeyword("xnoindex", "noindex"));
}

TEST_CASE("the fragment meta tag") {
  struct Case {
    const char* tag;
    bool fragment;
  };
  const Case kCases[] = {
      {"<meta name=Fragment content=' ! '>", true},
      {"<meta name=fragment content='!x'>", false},
      {"<meta name=other content='!'>", false},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.tag);
    HtmlTag tag;
    REQUIRE(tag.ReadTag(c.tag, false) != nullptr);
    EXPECT_EQ(MetaIsFragment(&tag), c.fragment);
  }
}

}  // namespace
}  // namespace html
}  // namespace webutil
