#include "webutil/io/jstable.h"

#include <string>

#include "crypto/md5/md5.h"
#include "file/base/file_toc.h"
#include "testing/death.h"
#include "testing/test.h"
#include "webutil/io/htmlpage.h"
#include "webutil/io/jstable_js.h"

namespace webutil {
namespace {

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
    ++n;
  }
  return n;
}

TEST_CASE("the two browser scripts are embedded with their digests") {
  REQUIRE(jstable_js_size() == 2);
  const FileToc* toc = jstable_js_create();
  EXPECT_EQ(std::string(toc[0].name), "html-sanitizer-minified.js");
  EXPECT_EQ(std::string(toc[1].name), "jstable_bin.js");
  EXPECT(toc[2].name == nullptr);
  for (int i = 0; i < 2; ++i) {
    unsigned char digest[16];
    MD5(reinterpret_cast<const uint8_t*>(toc[i].data), toc[i].size, digest);
    EXPECT(memcmp(digest, toc[i].md5digest, 16) == 0);
    EXPECT(toc[i].size > 1000u);
  }
}

TEST_CASE("tables on one page are numbered and install the scripts once") {
  HTMLPage page("p");
  JSTable a, b;
  a.AddTextColumn("A");
  b.AddTextColumn("B");
  EXPECT_EQ(a.Emit(&page), 1);
  EXPECT_EQ(b.Emit(&page), 2);
  const std::string html = page.GetContents().ToString();
  EXPECT(html.find("<div class=\"jstable\" id=\"T1\">") != std::string::npos);
  EXPECT(html.find("jstable['T2'] = {\n") != std::string::npos);
  EXPECT_EQ(Count(html, "function JST_processAllTables"), 1);
  EXPECT_EQ(Count(html, "function html_sanitize"), 1);
  EXPECT_EQ(Count(html, ".suffixnum  {text-align: right"), 1);
  EXPECT_EQ(Count(html, "JST_processAllTables();\n</script>\n</body>"), 1);
  EXPECT_EQ(page.GetProperty("tavrel.jstable.id"), "2");

  HTMLPage odd("q");
  odd.SetProperty("tavrel.jstable.id", "x");
  odd.body()->Append("12345");
  EXPECT_EQ(a.Emit(&odd), 5);
}

TEST_CASE("a table's settings, columns and rows are written as a script object") {
  JSTable t;
  t.AddTextColumn("Name");
  t.AddDescendingNumericColumn("N");
  t.SetColumnTooltip(0, "it's");
  t.SetSortColumn(1, true);
  t.SetHeaderRows(1);
  t.SetRowsToDisplay(20);
  t.SetPerColumnFilters(true);
  t.SetRowFilterFunction("function(r){return true;}");
  t.Set(0, 0, "</script><script>alert('x')</script>");
  t.Set(0, 1, 5);
  t.Set(1, 0, "a");
  t.Set(1, 1, 12345ull);
  t.Set(1, 2, "extra");
  t.Set(2, 0, "only");
  t.SetHTMLClassForRow(1, "hot");
  t.SetHTMLClassForCell(1, 0, "c'x");
  HTMLPage page("");
  t.Emit(&page);
  const std::string html = page.body()->ToString();
  const std::string want =
      "<script type='text/javascript'>\njstable['T1'] = {\n"
      "headerrows: 1,\nnumrows: 20,\nsortcolumn: 1,\ndescending: 1,\npresortedcolumn: 1,\n"
      "column_filter: true,\nrowfilter:function(r){return true;},\n"
      "columns: [\n"
      "{ title:'Name', style:\"text\", tooltip:'it\\'s' },\n"
      "{ title:'N', style:\"num\", descending:1 },\n"
      "{ title:'Col02', style:\"text\" }\n"
      "],\n"
      "htmlclass: {\n1: { row: 'hot', cells: { 0: 'c\\'x', } },\n},\n"
      "rows: []\n};\n"
      "jstable['T1'].rows.push(\n"
      "['\\x3c/script\\x3e\\x3cscript\\x3ealert(\\'x\\')\\x3c/script\\x3e','5',''],\n"
      "['a','12345','extra'],\n"
      "['only','','']\n);\n</script>\n";
  EXPECT(html.find(want) != std::string::npos);
  EXPECT(html.find("</script><script>alert") == std::string::npos);
}

TEST_CASE("rows are pushed in batches of 10000") {
  JSTable t;
  t.AddTextColumn("x");
  for (int r = 0; r < 25000; ++r) t.Set(r, 0, r);
  HTMLPage page("");
  t.Emit(&page);
  const std::string html = page.body()->ToString();
  EXPECT_EQ(Count(html, "jstable['T1'].rows.push(\n"), 3);
  EXPECT(html.find("['9999']);\njstable['T1'].rows.push(\n['10000'],") != std::string::npos);
  EXPECT(html.find("['24999']\n);\n") != std::string::npos);
}

TEST_CASE("a group split by another yields one entry per run") {
  JSTable t;
  t.DeclareColumnGroup("G", 1, 3);
  t.DeclareColumnGroup("H<", 2, 2);
  HTMLPage page("");
  t.Emit(&page);
  EXPECT(page.body()->ToString().find(
             "groups: [\n{ title:'G', startcolumn:1, numcolumns:1 },\n"
             "{ title:'H\\x3c', startcolumn:2, numcolumns:1 },\n"
             "{ title:'G', startcolumn:3, numcolumns:1 }\n],\n") != std::string::npos);
  EXPECT_EQ(t.NumColumns(), 4);
}

TEST_CASE("plain text aligns columns and leaves hidden ones out") {
  JSTable t;
  t.AddTextColumn("name");
  t.AddAscendingNumericColumn("n");
  t.AddTextColumn("secret");
  t.SetColumnVisibility(2, false);
  t.Set(0, 0, "a");
  t.Set(0, 1, 5);
  t.Set(0, 2, "hidden-long-value");
  t.Set(1, 0, "b\n");
  t.Set(1, 1, 12345);
  EXPECT_EQ(t.ToPlainText().ToString(),
            "name      n\n"
            "-----------\n"
            "a         5\n"
            "b\\n   12345\n");
  EXPECT_EQ(t.get(9, 9).ToString(), "");
  EXPECT_EQ(t.GetColumnName(2).ToString(), "secret");
}

TEST_CASE("misused tables stop with their checks") {
  JSTable t;
  EXPECT_DEATH(t.cell(-1, 0), "r >= 0");
  EXPECT_DEATH(t.SetColumnVisibility(0, false), "column < static_cast<int>(columns_.size())");
  EXPECT_DEATH(t.SetRowsToDisplay(0), "rows_to_display_ > 0");
  EXPECT_DEATH(t.SetHeaderRows(-1), "n >= 0");
  EXPECT_DEATH(t.DeclareColumnGroup("g", 2, 1), "last_column >= first_column");
  EXPECT_DEATH(t.SetHTMLClassForRow(0, "x"), "row < static_cast<int>(rows_.size())");
}

}  // namespace
}  // namespace webutil
