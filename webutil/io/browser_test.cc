// The status pages in a real browser: headless chromium (installed by
// tools/build.sh) loads pages written by JSTable, HTMLPage, the status
// frame and HTMLTable, and a small checker script reports what the table
// script drew.
#include <stdlib.h>

#include <string>
#include <vector>

#include "iobuffer/iobuffer.h"
#include "testing/command.h"
#include "testing/temp_dir.h"
#include "testing/test.h"
#include "webutil/html/html_tag.h"
#include "webutil/html/tagutils.h"
#include "webutil/io/htmloutput.h"
#include "webutil/io/htmlpage.h"
#include "webutil/io/htmltable.h"
#include "webutil/io/jstable.h"

namespace webutil {
namespace {

// Appended after the tables: writes, for every table, the texts of its
// body rows and its page selector into <pre id=result>.
const char kChecker[] =
    "<pre id=result></pre><script>\n"
    "(function() {\n"
    "  var out = [];\n"
    "  var divs = document.getElementsByTagName('div');\n"
    "  for (var i = 0; i < divs.length; i++) {\n"
    "    if (divs[i].className !== 'jstable') continue;\n"
    "    var rows = [];\n"
    "    var body = divs[i].getElementsByTagName('tbody')[0];\n"
    "    var trs = body ? body.getElementsByTagName('tr') : [];\n"
    "    for (var r = 0; r < trs.length; r++) {\n"
    "      var cells = [];\n"
    "      var tds = trs[r].getElementsByTagName('td');\n"
    "      for (var c = 0; c < tds.length; c++) cells.push(tds[c].textContent);\n"
    "      rows.push(cells.join(','));\n"
    "    }\n"
    "    var sel = divs[i].getElementsByClassName('jst-pagesel')[0];\n"
    "    out.push(divs[i].id + ':' + rows.join(';') + '|' +\n"
    "             (sel ? sel.textContent.replace(/\\u00a0/g, ' ') : ''));\n"
    "  }\n"
    "  document.getElementById('result').textContent = out.join('\\n');\n"
    "})();\n"
    "</script>\n";

// The DOM after the page at html has loaded with the fragment.
std::string LoadInBrowser(const std::string& html, const std::string& fragment) {
  static const testing::TempDir* dir = new testing::TempDir;
  static int n = 0;
  const std::string path = dir->File("page" + std::to_string(++n) + ".html");
  testing::WriteFileOrDie(path, html);
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --no-first-run --virtual-time-budget=3000 "
      "--user-data-dir=" + dir->File("profile") + " --dump-dom 'file://" + path + fragment +
      "' 2>/dev/null";
  return testing::CommandOutput(command);
}

bool HaveChromium() {
  return system("command -v chromium >/dev/null 2>&1") == 0;
}

// The result line of table T1.
std::string Result(const std::string& dom) {
  size_t start = dom.find("<pre id=\"result\">");
  if (start == std::string::npos) return "<no result>";
  start += strlen("<pre id=\"result\">");
  return dom.substr(start, dom.find("</pre>", start) - start);
}

std::string NumberedTablePage(int rows) {
  HTMLPage page("t");
  JSTable t;
  t.AddTextColumn("a");
  t.AddTextColumn("b");
  t.AddAscendingNumericColumn("n");
  for (int r = 0; r < rows; ++r) {
    t.SetF(r, 0, "row%d", r);
    t.Set(r, 1, "x");
    t.Set(r, 2, r);
  }
  t.Emit(&page);
  page.AddToEndOfBody(kChecker);
  return page.GetContents().ToString();
}

TEST_CASE("the URL fragment sets sorting, direction and the first row") {
  REQUIRE_MESSAGE(HaveChromium(), "chromium is missing: tools/build.sh installs it");
  const std::string page = NumberedTablePage(300);
  std::string got = Result(LoadInBrowser(page, "#.@T1s2d1r100"));
  CAPTURE(got);
  EXPECT(got.rfind("T1:row199,x,199;row198,x,198;", 0) == 0);
  got = Result(LoadInBrowser(page, "#.@T9s1"));
  EXPECT(got.rfind("T1:row0,x,0;row1,x,1;", 0) == 0);
}

TEST_CASE("the page selector shows the pages around the current one") {
  REQUIRE(HaveChromium());
  const std::string got = Result(LoadInBrowser(NumberedTablePage(2000), "#.@T1r950"));
  CAPTURE(got);
  EXPECT(got.find("|[Prev] [Next] [All] 1 ... 10 11 12 13 14 15 16 17 18 19 [20] 21 22 23 24 "
                  "25 26 27 28 29 30 ... 40") != std::string::npos);
  const std::string seven = Result(LoadInBrowser(NumberedTablePage(350), ""));
  EXPECT(seven.find("|[Prev] [Next] [All] [1] 2 3 4 5 6 7") != std::string::npos);
}

TEST_CASE("size suffixes sort by value and a bad row filter shows every row") {
  REQUIRE(HaveChromium());
  HTMLPage page("s");
  JSTable t;
  t.AddColumn(JSTable::SUFFIXED_NUMERIC, "size");
  t.Set(0, 0, "3M");
  t.Set(1, 0, "1500");
  t.Set(2, 0, "2K");
  t.SetSortColumn(0, false);
  t.Emit(&page);
  page.AddToEndOfBody(kChecker);
  const std::string html = page.GetContents().ToString();
  EXPECT_EQ(Result(LoadInBrowser(html, "")), "T1:1500;2K;3M|");
  EXPECT_EQ(Result(LoadInBrowser(html, "#.@T1s0f1.(")), "T1:1500;2K;3M|");
  EXPECT_EQ(Result(LoadInBrowser(html, "#.@T1s0f2.2K")), "T1:2K|");
}

// Attempts to turn page text into markup or script; each sets the title
// to PWNED when it runs.
const char* const kInjections[] = {
    "<script>document.title='PWNED'</script>",
    "</script><script>document.title='PWNED'</script>",
    "\"><script>document.title='PWNED'</script>",
    "'><img src=x onerror=\"document.title='PWNED'\">",
    "<img src=x onerror=document.title='PWNED'>",
    "<a href=\"javascript:document.title='PWNED'\" id=jsl>x</a>",
    "<a href=\"java&#9;script:document.title='PWNED'\" id=jsl2>x</a>",
    "<span onclick=\"document.title='PWNED'\" id=clk>c</span>",
    "&lt;script&gt;document.title='PWNED'&lt;/script&gt;",
    "<svg onload=\"document.title='PWNED'\"></svg>",
    "<iframe src=\"javascript:parent.document.title='PWNED'\"></iframe>",
};

TEST_CASE("untrusted text never runs as script in any page writer") {
  REQUIRE(HaveChromium());
  // The status frame: escaped titles and cells, refresh links and sort
  // links of a request URL, tags written back from program-set values.
  IOBuffer frame(8192, 0, 0);
  HTMLOutput::Status::PageStart(&frame, html::EscapeString(kInjections[0]));
  HTMLTable table;
  int row = 0;
  for (const char* attack : kInjections) {
    const std::string escaped = html::EscapeString(attack);
    HTMLOutput::Status::Banner(&frame, escaped);
    HTMLOutput::Status::RefreshPeriodLinks(&frame, std::string("http://h/p?x=") + attack);
    table.Set(row, 0, escaped);
    table.SetSortHeader(row, 1, "h", HTMLTable::LEFT, attack, "inc", "");
    ++row;
    HtmlTag tag;
    tag.set_tagname("span");
    tag.SetAttrValue("title", 5, attack, strlen(attack), HtmlTag::kOverwrite);
    std::string tag_text;
    tag.AppendTagToString(&tag_text);
    frame.Append(tag_text, "</span><pre>", html::EscapeStringForPRE(attack), "</pre>");
  }
  table.PrintHTML(&frame);
  HTMLOutput::Status::PageEnd(&frame);
  std::string dom = LoadInBrowser(frame.ToString(), "");
  EXPECT(dom.find("<title>") != std::string::npos);
  EXPECT(dom.find("<title>PWNED</title>") == std::string::npos);

  // An HTMLPage with a script table whose cells, titles, tooltips and
  // group names hold the attacks as given.
  HTMLPage page(html::EscapeString(kInjections[1]));
  JSTable t;
  int col = 0;
  for (const char* attack : kInjections) {
    page.AddBanner(html::EscapeString(attack));
    t.AddTextColumn(attack);
    t.SetColumnTooltip(col, attack);
    t.Set(0, col, attack);
    t.Set(1, col, std::string("<b>kept</b>") + attack);
    ++col;
  }
  t.DeclareColumnGroup(kInjections[2], 0, 1);
  t.Emit(&page);
  page.AddToEndOfBody(kChecker);
  dom = LoadInBrowser(page.GetContents().ToString(), "");
  EXPECT(dom.find("<title>PWNED</title>") == std::string::npos);
  // What the table script drew (the page's own script data aside).
  const size_t start = dom.find("<div class=\"jstable\" id=\"T1\">");
  REQUIRE(start != std::string::npos);
  const std::string drawn = dom.substr(start, dom.find("<script", start) - start);
  CAPTURE(drawn);
  EXPECT(drawn.find("<b>kept</b>") != std::string::npos);
  EXPECT(drawn.find("<script") == std::string::npos);
  // No element has a handler (a tooltip's text may spell one out).
  EXPECT(drawn.find(" onerror=\"") == std::string::npos);
  EXPECT(drawn.find(" onclick=\"") == std::string::npos);
  EXPECT(drawn.find(" onload=\"") == std::string::npos);
  EXPECT(drawn.find("<iframe") == std::string::npos);
  EXPECT(drawn.find("<svg") == std::string::npos);
  EXPECT(drawn.find("href=\"java") == std::string::npos);
}

}  // namespace
}  // namespace webutil
