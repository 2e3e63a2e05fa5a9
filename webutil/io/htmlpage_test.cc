#include "webutil/io/htmlpage.h"

#include <string>

#include "iobuffer/iobuffer.h"
#include "testing/test.h"

namespace webutil {
namespace {

const char kStart[] =
    "<html>\n<head>\n<meta HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=UTF-8\">\n";

TEST_CASE("an empty page has no title element") {
  HTMLPage page("");
  EXPECT_EQ(page.GetContents().ToString(),
            std::string(kStart) + "</head>\n<body>\n</body>\n</html>\n");
}

TEST_CASE("a page assembles head, title, onload, body and end of body in order") {
  HTMLPage page("T<&\"");
  page.head()->Append("<style></style>\n");
  page.AddOnload("a()");
  page.AddOnload("b(\"x\")");
  page.body()->Append("B");
  page.AddToEndOfBody("<script>e()</script>");
  page.AddBanner("Ban");
  page.body()->Append("next");
  const std::string want =
      std::string(kStart) +
      "<style></style>\n<title>T<&\"</title>\n</head>\n<body onload=\"a();b(\"x\");\">\n"
      "B<p><table bgcolor=#eeeeff width=100%><tr align=center><td><font size=+2>Ban"
      "</font></td></tr></table></p>next<script>e()</script></body>\n</html>\n";
  EXPECT_EQ(page.GetContents().ToString(), want);
  EXPECT_EQ(page.GetContents().ToString(), want);
  IOBuffer out(8192, 0, 0);
  out.WriteString("pre");
  page.AppendContentsTo(&out);
  EXPECT_EQ(out.ToString(), "pre" + want);
  page.body()->Append("more");
  EXPECT(page.GetContents().ToString().find("nextmore") != std::string::npos);
}

TEST_CASE("page properties exist only once set") {
  HTMLPage page("x");
  EXPECT_EQ(page.GetProperty("p"), "");
  EXPECT_FALSE(page.ContainsProperty("p"));
  page.SetProperty("p", "");
  EXPECT(page.ContainsProperty("p"));
  page.SetProperty("p", "2");
  EXPECT_EQ(page.GetProperty("p"), "2");
}

}  // namespace
}  // namespace webutil
