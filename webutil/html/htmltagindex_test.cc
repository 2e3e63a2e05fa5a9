#include "webutil/html/htmltagindex.h"

#include <string.h>

#include <string>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"
#include "webutil/html/htmlattrenum.h"
#include "webutil/html/htmltagenum.h"

namespace {

int Find(const HtmlTagIndex& index, const char* name) {
  return index.FindHtmlTag(name, static_cast<int>(strlen(name)));
}

TEST_CASE("FindHtmlTag knows the built-in names") {
  struct Case {
    const char* name;
    int folded;     // default mode
    int sensitive;  // case-sensitive mode
  };
  const Case cases[] = {
      {"", 92, 92},
      {"div", 26, 26},
      {"Div", 26, 0},
      {"DIV", 26, 0},
      {"H1", 35, 0},
      {"h1", 35, 35},
      {"h7", 0, 0},
      {"h\x11", 0, 0},  // differs from "1" only in bit 0x20
      {"!--", 93, 93},
      {"!-x", 114, 114},
      {"!---", 114, 114},
      {"!DOCTYPE", 112, 114},
      {"!doctype html", 112, 112},
      {"!doctyp", 114, 114},
      {"?xml", 114, 114},
      {"Blockquote", 12, 0},
      {"figcaption", 123, 123},
      {"Marquee", 96, 0},
      {"Unknown", 0, 0},
      {"ZeroLength", 0, 0},
      {"a", 1, 1},
      {"template", 146, 146},
      {"b\x01", 0, 0},
      {"blockquotes", 0, 0},
  };
  HtmlTagIndex folded;
  HtmlTagIndex sensitive;
  sensitive.SetCaseSensitive(true);
  for (const Case& c : cases) {
    const std::string name = c.name;
    CAPTURE(name);
    EXPECT(Find(folded, c.name) == c.folded);
    EXPECT(Find(sensitive, c.name) == c.sensitive);
  }
}

TEST_CASE("every display name is found under its own number") {
  HtmlTagIndex index;
  for (int tag = 1; tag < kHtmlTagEnumCount; ++tag) {
    if (tag == 92 || tag == 112 || tag == 114) continue;
    const std::string name = HtmlTagNameOrUnknown(tag);
    CAPTURE(name);
    EXPECT(Find(index, name.c_str()) == tag);
  }
}

TEST_CASE("FindHtmlTag does not allocate") {
  HtmlTagIndex index;
  const int64_t before = testing::AllocationCount();
  int sum = 0;
  for (const char* name : {"figcaption", "!DOCTYPE", "", "table", "nosuchtag", "?php"}) {
    sum += Find(index, name);
  }
  EXPECT(testing::AllocationCount() == before);
  EXPECT(sum == 123 + 112 + 92 + 79 + 0 + 114);
}

TEST_CASE("custom tags are numbered from 147 within the index") {
  HtmlTagIndex index;
  EXPECT(index.AddHtmlTag("svg") == 147);
  EXPECT(index.AddHtmlTag("SVG") == 147);
  EXPECT(index.AddHtmlTag("div") == 26);
  EXPECT(index.AddHtmlTag("") == 92);
  EXPECT(index.AddHtmlTag("!x") == 114);
  EXPECT(index.AddHtmlTag("path") == 148);
  EXPECT(Find(index, "Svg") == 147);
  EXPECT_DEATH(index.SetCaseSensitive(true), "Check failed: !case_sensitive_fixed_ ");

  HtmlTagIndex sensitive;
  sensitive.SetCaseSensitive(true);
  EXPECT(sensitive.AddHtmlTag("Foo") == 147);
  EXPECT(sensitive.AddHtmlTag("foo") == 148);
  EXPECT(sensitive.AddHtmlTag("DIV") == 149);
  EXPECT(Find(sensitive, "DIV") == 149);
  EXPECT_DEATH(sensitive.FindHtmlTag("x", -1), "length >= 0");
}

TEST_CASE("tag and attribute names") {
  EXPECT(std::string(HtmlTagName(kHtmlTagMarquee)) == "Marquee");
  EXPECT(HtmlTagName(static_cast<HtmlTagEnum>(147)) == nullptr);
  EXPECT(HtmlTagNameOrUnknown(147) == "UNKNOWN147");
  EXPECT(HtmlTagNameOrUnknown(-1) == "UNKNOWN-1");
  EXPECT(HtmlTagNameOrUnknown(112) == "!Doctype");
  const HtmlAttributes* attrs = HtmlAttributes::Get();
  EXPECT(attrs->HtmlAttributeEnum("href") == 71);
  EXPECT(attrs->HtmlAttributeEnum("HREF") == 0);
  EXPECT(attrs->HtmlAttributeEnum("accept-charset") == 0);
  EXPECT(attrs->HtmlAttributeEnum("accept_charset") == 3);
  EXPECT(attrs->HtmlAttributeEnum("Unknown") == 0);
  EXPECT(attrs->HtmlAttributeEnum("ontouchcancel") == 206);
  EXPECT(std::string(HtmlAttributes::HtmlAttributeName(199)) == "width");
  EXPECT(HtmlAttributes::HtmlAttributeName(207) == nullptr);
  EXPECT(HtmlAttributes::HtmlAttributeName(-1) == nullptr);
}

}  // namespace
