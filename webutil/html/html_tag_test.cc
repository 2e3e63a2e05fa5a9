#include "webutil/html/html_tag.h"

#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

std::string Attr(HtmlTag* tag, const char* name) {
  const char* v = tag->GetAttr(name);
  return v == nullptr ? "<null>" : v;
}

TEST_CASE("the end of a tag is found over quoted values and broken text") {
  struct Case {
    const char* in;
    int end;  // bytes up to the end of the tag, -1 for none
    const char* name;
    int len = -1;  // -1: strlen(in)
  };
  const Case kCases[] = {
      {"<a href='x>y' title=t>rest", 22, "a"},
      {"<a", -1, ""},
      {"<a href='x", -1, ""},
      {"< a>", -1, ""},
      {"<1>", -1, ""},
      {"</b >", 5, "/b"},
      {"<br/>", 5, "br"},
      {"<a b=\"1\"/>x", 10, "a"},
      {"<!-- a > b -->z", 14, "!--"},
      {"<a =x y = \"q>\" z>", 17, "a"},
      {"<?xml version='1'?>", 19, "?xml"},
      {"<a\0b>", 5, "a", 5},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    const int len = c.len >= 0 ? c.len : static_cast<int>(strlen(c.in));
    const char* name = nullptr;
    int name_len = -1;
    const char* end = HtmlTag::ReadToEndOfTag(c.in, len, &name, &name_len);
    if (c.end < 0) {
      EXPECT(end == nullptr);
    } else {
      REQUIRE(end != nullptr);
      EXPECT_EQ(end - c.in, c.end);
      EXPECT_EQ(std::string(name, name_len), c.name);
    }
  }
}

TEST_CASE("an unterminated comment makes every later comment end at its first >") {
  HtmlTag::PerDocState state;
  const char first[] = "<!-- x > y";
  const char* end = HtmlTag::ReadToEndOfTagInternal(first, strlen(first), nullptr, nullptr,
                                                    &state);
  REQUIRE(end != nullptr);
  EXPECT_EQ(end - first, 8);
  EXPECT(state.unterminated_comment);
  const char second[] = "<!-- p > q -->";
  end = HtmlTag::ReadToEndOfTagInternal(second, strlen(second), nullptr, nullptr, &state);
  EXPECT_EQ(end - second, 8);
  HtmlTag::PerDocState fresh;
  EXPECT_EQ(HtmlTag::ReadToEndOfTagInternal(second, strlen(second), nullptr, nullptr, &fresh) -
                second,
            14);
  const char bare[] = "<!-->";
  EXPECT_EQ(HtmlTag::ReadToEndOfTagInternal(bare, 5, nullptr, nullptr, &fresh) - bare, 5);
}

TEST_CASE("tags give their type, attributes and decoded values") {
  HtmlTag tag;
  const char text[] = "<a href='x>y' title=t>";
  EXPECT_EQ(tag.ReadTag(text, strlen(text), false), text + strlen(text));
  EXPECT_EQ(tag.type(), HtmlTag::kStartTag);
  EXPECT_EQ(Attr(&tag, "href"), "x>y");
  EXPECT_EQ(Attr(&tag, "TITLE"), "t");
  EXPECT_EQ(Attr(&tag, "none"), "<null>");

  struct Case {
    const char* in;
    HtmlTag::TagType type;
    const char* attr;
    const char* value;
  };
  const Case kCases[] = {
      {"<br/>", HtmlTag::kEmptyElementTag, "x", "<null>"},
      {"<br />", HtmlTag::kEmptyElementTag, "x", "<null>"},
      {"<img src='x'/>", HtmlTag::kEmptyElementTag, "src", "x"},
      {"<a href=x/>", HtmlTag::kStartTag, "href", "x/"},
      {"<input disabled/>", HtmlTag::kStartTag, "disabled/", ""},
      {"<a href='a&amp;b'>", HtmlTag::kStartTag, "HREF", "a&b"},
      {"<a HrEf='a&amp;b'>", HtmlTag::kStartTag, "href", "a&b"},
      {"<a href='x\ty&#9;z'>", HtmlTag::kStartTag, "href", "xyz"},
      {"<a title='x\ty'>", HtmlTag::kStartTag, "title", "x\ty"},
      {"<a checked>", HtmlTag::kStartTag, "checked", ""},
      {"<a b=1 b=2>", HtmlTag::kStartTag, "b", "1"},
      {"</a>", HtmlTag::kEndTag, "x", "<null>"},
      {"<a = x>", HtmlTag::kStartTag, "=", ""},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    REQUIRE(tag.ReadTag(c.in, strlen(c.in), true) != nullptr);
    EXPECT_EQ(tag.type(), c.type);
    EXPECT_EQ(Attr(&tag, c.attr), c.value);
  }
  const char comment[] = "<!-- a > b -->";
  REQUIRE(tag.ReadTag(comment, strlen(comment), false) != nullptr);
  EXPECT(tag.is_comment());
  const HtmlTagAttrValue* a = tag.begin();
  REQUIRE(tag.end() - a == 1);
  EXPECT_EQ(a->attr().size(), 0u);
  int len;
  const char* v = a->value(&len);
  EXPECT_EQ(std::string(v, len), " a > b ");
}

TEST_CASE("values without references are not copied") {
  HtmlTag tag;
  const char text[] = "<a href=plain title='q'>";
  REQUIRE(tag.ReadTag(text, strlen(text), false) != nullptr);
  int len;
  const char* v = tag.GetAttrFast("href", &len);
  EXPECT(v == text + 8);
  EXPECT_EQ(len, 5);
  v = tag.GetAttrFast("missing", &len);
  EXPECT(v == nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(tag.GetAttr(StringPiece("title")), "q");
}

TEST_CASE("a tag exposes at most 32 attributes") {
  std::string text = "<p";
  for (int i = 0; i < 40; ++i) text += " a" + std::to_string(i) + "=" + std::to_string(i);
  text += ">";
  HtmlTag tag;
  REQUIRE(tag.ReadTag(text, false) != nullptr);
  EXPECT_EQ(Attr(&tag, "a31"), "31");
  EXPECT_EQ(Attr(&tag, "a32"), "<null>");
  EXPECT_EQ(tag.end() - tag.begin(), 32);
  EXPECT_FALSE(tag.SetAttrValue("new", 3, "v", 1, HtmlTag::kOverwrite));
}

TEST_CASE("setting and clearing attributes") {
  HtmlTag tag;
  const char text[] = "<a b=1 c=2 b=3 data-x=4 DATA-y>";
  REQUIRE(tag.ReadTag(text, strlen(text), false) != nullptr);
  EXPECT_FALSE(tag.SetAttrValue("c", 1, "9", 1, HtmlTag::kNoOverwrite));
  EXPECT(tag.SetAttrValue("c", 1, "9", 1, HtmlTag::kOverwrite));
  EXPECT_EQ(Attr(&tag, "c"), "9");
  EXPECT(tag.SetAttrValue("n", 1, nullptr, 0, HtmlTag::kNoOverwrite));
  EXPECT_EQ(Attr(&tag, "n"), "");
  EXPECT(tag.ClearAttrWithLen("b", 1));
  EXPECT_EQ(Attr(&tag, "b"), "<null>");
  EXPECT_FALSE(tag.ClearAttrWithLen("b", 1));
  EXPECT_EQ(tag.ClearAttrsWithPrefix("data-", 5), 2);
  EXPECT_EQ(tag.end() - tag.begin(), 2);
  EXPECT_DEATH(tag.SetAttrValue("c", 1, "9", 1, static_cast<HtmlTag::HowToSet>(7)),
               "Unknown how_to_set value 7");
  EXPECT_DEATH(tag.GetAttrInfoWithLen(nullptr, 0), "attr != __null");
}

TEST_CASE("copies and swaps keep the attributes") {
  HtmlTag a;
  std::string text = "<a href='h&amp;' x=1>";
  REQUIRE(a.ReadTag(text, false) != nullptr);
  a.GetAttr("href");
  a.SetAttrValue("set", 3, "v", 1, HtmlTag::kOverwrite);
  HtmlTag b;
  b.CopyFrom(&a);
  text.assign(text.size(), 'Z');  // the copy must not borrow the text
  EXPECT_EQ(Attr(&b, "href"), "h&");
  EXPECT_EQ(Attr(&b, "x"), "1");
  EXPECT_EQ(Attr(&b, "set"), "v");
  EXPECT_EQ(b.tagname(), "a");
  HtmlTag c;
  c.Swap(&b);
  EXPECT_EQ(Attr(&c, "set"), "v");
  EXPECT_EQ(b.type(), HtmlTag::kNoTag);
}

TEST_CASE("writing a tag quotes values as they need") {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case kCases[] = {
      {"<a title='a b'>", "<a title=\"a b\">"},
      {"<a title='say \"hi\"'>", "<a title='say \"hi\"'>"},
      {"<a title=plain>", "<a title=plain>"},
      {"<a title=\"\">", "<a title=\"\">"},
      {"<a title=x\"y'z>", "<a title=x\"y'z>"},
      {"<br/>", "<br />"},
      {"<a checked x=&amp;>", "<a checked x=&amp;>"},
      {"<!-- c -->", "<!-- c -->"},
      {"<a />", "<a />"},
      {"<a / >", "<a / >"},
      {"<at t`le=xb =\r =x c>", "<at t`le=xb = =x c>"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    HtmlTag tag;
    REQUIRE(tag.ReadTag(c.in, strlen(c.in), false) != nullptr);
    std::string out;
    tag.AppendTagToString(&out);
    EXPECT_EQ(out, c.out);
  }
  // A value set by program holding both quote kinds and markup stays one
  // attribute value.
  HtmlTag tag;
  tag.set_tagname("a");
  const char evil[] = "x' \"><script>alert(1)</script>";
  tag.SetAttrValue("title", 5, evil, strlen(evil), HtmlTag::kOverwrite);
  std::string out;
  tag.AppendTagToString(&out);
  EXPECT_EQ(out, "<a title=\"x' &quot;><script>alert(1)</script>\">");
  HtmlTag back;
  REQUIRE(back.ReadTag(out, false) == out.data() + out.size());
  EXPECT_EQ(Attr(&back, "title"), evil);
  tag.SetAttrValue("title", 5, "\"'/", 3, HtmlTag::kOverwrite);
  out.clear();
  tag.AppendTagToString(&out);
  EXPECT_EQ(out, "<a title=\"&quot;'/\">");
}

TEST_CASE("attributes of a tag named by program") {
  HtmlTag tag;
  tag.set_tagname("meta");
  const char attrs[] = "  name=robots content='noindex'>tail";
  const char* end = tag.ReadAttributes(attrs, strlen(attrs), nullptr);
  EXPECT(end == attrs + strlen(attrs) - 4);
  EXPECT_EQ(Attr(&tag, "content"), "noindex");
  EXPECT(tag.ReadAttributes("  >", 3, nullptr) != nullptr);
  EXPECT(tag.ReadAttributes("  ", 2, nullptr) == nullptr);
}

}  // namespace
