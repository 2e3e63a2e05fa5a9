#include "webutil/html/htmlutils.h"

#include <string.h>

#include <memory>
#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("approximate tag removal keeps text and unclosed tags") {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case kCases[] = {
      {"a<b>c</b>d", "acd"}, {"a<b", "a<b"}, {"", ""}, {"<!-- x > y -->z", " y -->z"},
      {"plain", "plain"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    EXPECT_EQ(HtmlUtils::ApproximateRemoveHtmlTags(c.in), c.out);
  }
  char buf[3];
  EXPECT_EQ(HtmlUtils::ApproximateRemoveHtmlTags("abcdef<x>", 9, buf, 3), 2);
  EXPECT_EQ(std::string(buf), "ab");
  char in_place[] = "x<i>y</i>";
  EXPECT_EQ(HtmlUtils::ApproximateRemoveHtmlTags(in_place, 9, in_place, 10), 2);
  EXPECT_EQ(std::string(in_place), "xy");
  EXPECT_DEATH(HtmlUtils::ApproximateRemoveHtmlTags("a", 1, nullptr, 1), "'dst' Must be non NULL");
  EXPECT_DEATH(HtmlUtils::ApproximateRemoveHtmlTags("a", -1, buf, 1), "Negative input size");
}

TEST_CASE("cleaned text has tags, references and extra white space removed") {
  std::string out;
  const char text[] = "  a\n\tb&nbsp; ";
  HtmlUtils::ApproximateCleanText(text, strlen(text), &out);
  EXPECT_EQ(out, "a b");
  HtmlUtils::ApproximateCleanText("<p>x &amp; <b>y</b></p>", 23, &out);
  EXPECT_EQ(out, "x & y");
  HtmlUtils::ApproximateCleanText("ok \xff bad", 8, &out);
  EXPECT_EQ(out, "ok");
}

TEST_CASE("meaningless titles are recognised") {
  struct Case {
    const char* title;
    bool meaningful;
  };
  const Case kCases[] = {
      {"Untitled", false},      {"  Home", false},         {"PAGE 3", false},
      {"Nouvelle Page 12", false}, {"Page 1234", true},   {"Home Sweet Home", true},
      {"", false},              {"\xE9\xA6\x96\xE9\xA0\x81", false},  {"Slide 10", false},
      {"DOCUMENTO SIN T\xC3\x8DTULO", false},            {"Quarterly report", true},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.title);
    EXPECT_EQ(HtmlUtils::IsMeaningfulTitle(c.title, strlen(c.title)), c.meaningful);
  }
}

TEST_CASE("skipping tags passes script and style bodies") {
  const std::string script =
      "<script>var a = '<!--';\n</script><p>";
  const char* p = script.data();
  const char* end = p + script.size();
  EXPECT_EQ(HtmlUtils::SkipPastTag(p, end) - p, static_cast<ptrdiff_t>(script.find("</script>")));
  const std::string upper = "<script>x <!-- y\n</SCRIPT>";
  EXPECT_EQ(HtmlUtils::SkipPastTag(upper.data(), upper.data() + upper.size()) - upper.data(),
            static_cast<ptrdiff_t>(upper.find("</SCRIPT>")));
  const std::string hidden = "<script><!-- </script> still script --></script>";
  EXPECT_EQ(HtmlUtils::SkipPastTag(hidden.data(), hidden.data() + hidden.size()) - hidden.data(),
            static_cast<ptrdiff_t>(hidden.rfind("</script>")));
  const std::string style = "<style>a{}</stylex></STYLE>t";
  EXPECT_EQ(HtmlUtils::SkipPastTag(style.data(), style.data() + style.size()) - style.data(),
            static_cast<ptrdiff_t>(style.find("</STYLE>")));
  const char space[] = "< b>";
  EXPECT_EQ(HtmlUtils::SkipPastTag(space, space + 4), space + 1);
  const char plain[] = "<b>x";
  EXPECT_EQ(HtmlUtils::SkipPastTag(plain, plain + 4), plain + 3);
  EXPECT_EQ(HtmlUtils::SkipPastTag(plain + 3, plain + 4), plain + 3);
}

TEST_CASE("attribute values are skipped to their end") {
  struct Case {
    const char* in;
    int after;
  };
  const Case kCases[] = {{"'a b' c", 5}, {"\"a", 2}, {"abc d", 3}, {"ab>", 2}, {"", 0}};
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    const char* end = c.in + strlen(c.in);
    EXPECT_EQ(HtmlUtils::SkipValUntil(c.in, end) - c.in, c.after);
  }
}

TEST_CASE("font sizes and human-readable numbers") {
  EXPECT_EQ(HtmlUtils::ParseHtmlFontSize(nullptr), 0);
  const struct {
    const char* in;
    int size;
  } kSizes[] = {{"", 3}, {"5", 5}, {"+1", 4}, {"-5", 1}, {"9", 7}, {"x", 3}, {"+9", 7}, {"-2", 1}};
  for (const auto& c : kSizes) {
    CAPTURE(c.in);
    EXPECT_EQ(HtmlUtils::ParseHtmlFontSize(c.in), c.size);
  }
  std::string out;
  EXPECT_EQ(HtmlUtils::HumanizeUint64(1536, 1024, "B", &out), "1.5 KiB");
  EXPECT_EQ(HtmlUtils::HumanizeUint64(1500, 1000, "B", &out), "1.5 kB");
  EXPECT_EQ(HtmlUtils::HumanizeUint64(0, 1000, nullptr, &out), "0.0 ");
  EXPECT_EQ(HtmlUtils::HumanizeUint64(1234, 0, "B", &out), "1234");
  EXPECT_EQ(HtmlUtils::HumanizeDouble(2.5, 0, "B", &out), "2.500000");
  out = "x";
  HtmlUtils::AppendHtmlMeta(&out, "robots", "noindex");
  EXPECT_EQ(out, "x<META name=\"robots\" content=\"noindex\">\n");
  std::unique_ptr<char[]> pre(HtmlUtils::EscapeStringAllocForPRE("<\n"));
  EXPECT_EQ(std::string(pre.get()), "&lt;\n");
  EXPECT_EQ(HtmlUtils::EscapeString("a\nb"), "a b");
}

}  // namespace
