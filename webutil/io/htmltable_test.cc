#include "webutil/io/htmltable.h"

#include <string>

#include "iobuffer/iobuffer.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

std::string Print(const HTMLTable& t) {
  IOBuffer out(8192, 0, 0);
  t.PrintHTML(&out);
  return out.ToString();
}

TEST_CASE("an empty table prints its attributes and column groups only") {
  HTMLTable t;
  t.global().border = 1;
  t.global().cellpadding = 0;
  t.global().cellspacing = -1;
  t.global().bgcolor = "#fff";
  t.global().css_class = "c";
  t.global().id = "x";
  t.global().style = "s";
  t.global().frame = "box";
  t.global().rules = "all";
  t.global().halign = HTMLTable::CENTER;
  t.global().valign = HTMLTable::TOP;
  t.global().attributes["zz"] = "2";
  t.global().attributes["aa"] = "1";
  t.AddColumnGroup(2);
  EXPECT_EQ(Print(t),
            "<table align=center valign=top bgcolor=#fff class=\"c\" id=x style=\"s\" frame=box "
            "cellpadding=0 border=1 rules=all aa=\"1\" zz=\"2\">\n<colgroup span=\"2\">\n"
            "</table>\n");
}

TEST_CASE("one cell grows the table to its row and column") {
  HTMLTable t;
  t.Set(2, 3, "x");
  EXPECT_EQ(t.max_row(), 2);
  EXPECT_EQ(t.max_col(), 3);
  EXPECT_EQ(Print(t),
            "<table>\n"
            "<tr><td></td><td></td><td></td><td></td></tr>\n"
            "<tr><td></td><td></td><td></td><td></td></tr>\n"
            "<tr><td></td><td></td><td></td><td>x</td></tr>\n"
            "</table>\n");
  std::string got;
  t.Get(2, 3, &got);
  EXPECT_EQ(got, "x");
  t.Set(2, 3, "y");
  t.Get(2, 3, &got);
  EXPECT_EQ(got, "y");
  t.SetF(0, 0, "%d-%s-%.1f", 7, "z", 1.5);
  t.Get(0, 0, &got);
  EXPECT_EQ(got, "7-z-1.5");
}

TEST_CASE("spans suppress the cells they cover and are clipped at the edges") {
  HTMLTable t;
  t.Set(0, 0, "a");
  t.Set(0, 1, "b");
  t.Set(1, 0, "c");
  t.Set(1, 1, "d");
  t.cell(0, 0).colspan = 2;
  t.cell(0, 0).rowspan = 5;  // reaches past the last row
  EXPECT_EQ(Print(t),
            "<table>\n<tr><td colspan=2 rowspan=5>a</td></tr>\n<tr></tr>\n</table>\n");
  t.cell(0, 0).colspan = 1;
  t.cell(0, 0).rowspan = 2;
  EXPECT_EQ(Print(t),
            "<table>\n<tr><td rowspan=2>a</td><td>b</td></tr>\n<tr><td>d</td></tr>\n</table>\n");
}

TEST_CASE("a header's alignment becomes its column's, but empty cells get none") {
  HTMLTable t;
  t.SetHeader(0, 1, "H", HTMLTable::RIGHT);
  t.Set(1, 1, "v");
  t.Set(2, 0, "w");
  t.column(1).bgcolor = "red";
  t.cell(1, 1).css_class = "own";
  EXPECT_EQ(Print(t),
            "<table>\n"
            "<tr><td></td><th align=right bgcolor=red>H</th></tr>\n"
            "<tr><td></td><td align=right bgcolor=red class=\"own\">v</td></tr>\n"
            "<tr><td>w</td><td bgcolor=red></td></tr>\n"
            "</table>\n");
  HTMLTable m;
  m.SetMultiColumnHeader(0, 0, 2, "M", HTMLTable::CENTER);
  m.Set(1, 1, "x");
  EXPECT_EQ(Print(m),
            "<table>\n<tr><th align=center colspan=2>M</th></tr>\n"
            "<tr><td></td><td>x</td></tr>\n</table>\n");
}

TEST_CASE("the row range prints only the rows asked for") {
  HTMLTable t;
  for (int r = 0; r < 8; ++r) t.SetF(r, 0, "%d", r);
  t.set_row_range(5, 10);
  EXPECT_EQ(Print(t),
            "<table>\n<tr><td>5</td></tr>\n<tr><td>6</td></tr>\n<tr><td>7</td></tr>\n</table>\n");
}

TEST_CASE("Clear keeps the class and id of rows and drops the rest") {
  HTMLTable t;
  t.Set(0, 0, "a");
  t.row(0).css_class = "k";
  t.row(0).id = "i";
  t.row(0).bgcolor = "blue";
  t.row(0).style = "s";
  t.cell(0, 0).bgcolor = "red";
  t.AddColumnGroup(1);
  t.Clear();
  EXPECT_EQ(t.max_row(), -1);
  t.Set(0, 0, "b");
  EXPECT_EQ(Print(t), "<table>\n<tr class=\"k\" id=i><td>b</td></tr>\n</table>\n");
}

TEST_CASE("SortBasedOnURI sorts naturally by the column the query names") {
  struct Case {
    const char* uri;
    bool sorted;
    const char* first;
  };
  const Case kCases[] = {
      {"http://h/p?Psort=2&Porder=DEC", true, "a10"},
      {"http://h/p?Psort=2&Porder=inc", true, "a2"},
      {"http://h/p?Psort=2&Porder=up", false, "a2"},
      {"http://h/p?Psort=9&Porder=inc", false, "a2"},
      {"http://h/p?Psort=-1&Porder=inc", false, "a2"},
      {"http://h/p?sort=2&order=dec", false, "a2"},
      {"http://h/p?Psort=2", false, "a2"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.uri);
    HTMLTable t;
    t.Set(0, 5, "");
    t.Set(0, 2, "a2");
    t.Set(1, 2, "<a href=\"x\">a10</a>");
    t.Set(2, 2, "a9");
    t.row(1).css_class = "moves";
    EXPECT_EQ(t.SortBasedOnURI(0, 3, c.uri, "P"), c.sorted);
    std::string got;
    t.Get(0, 2, &got);
    EXPECT(got.find(c.first) != std::string::npos);
    if (c.sorted && c.first == std::string("a10")) {
      EXPECT_EQ(t.row(0).css_class, "moves");
    }
  }
}

TEST_CASE("a linked text compares as its link text, and equal texts keep their order") {
  HTMLTable t;
  t.Set(0, 0, "<A href=x>b10</A>");
  t.Set(1, 0, "b9");
  t.Set(2, 0, "b10");
  t.Sort(0, 3, 0, HTMLTableLess);
  std::string a, b, c;
  t.Get(0, 0, &a);
  t.Get(1, 0, &b);
  t.Get(2, 0, &c);
  EXPECT_EQ(a, "b9");
  EXPECT_EQ(b, "<A href=x>b10</A>");
  EXPECT_EQ(c, "b10");
  EXPECT(HTMLTableGreater("a10", "a9"));
  EXPECT_FALSE(HTMLTableLess("a01", "a1"));
  EXPECT_FALSE(HTMLTableLess("a1", "a01"));
}

TEST_CASE("the sort header links to the page with the sort parameters") {
  HTMLTable t;
  t.SetSortHeader(0, 1, "Name", HTMLTable::LEFT, "/rpcz?x=1", "dec", "t_");
  std::string got;
  t.Get(0, 1, &got);
  EXPECT_EQ(got, "<a href=\"/rpcz?x=1&t_sort=1&t_order=dec\">Name</a>");
  t.SetSortHeader(0, 0, "N", HTMLTable::LEFT, "/p\"><script>x</script>", "inc", "");
  t.Get(0, 0, &got);
  EXPECT_EQ(got, "<a href=\"/p&quot;&gt;&lt;script&gt;x&lt;/script&gt;?sort=0&order=inc\">N</a>");
}

TEST_CASE("negative positions and spans are fatal") {
  HTMLTable t;
  EXPECT_DEATH(t.Set(-1, 0, "x"), "index >= 0");
  EXPECT_DEATH(t.Set(0, -1, "x"), "index >= 0");
  EXPECT_DEATH(t.SetMultiColumnHeader(0, 0, 0, "x", HTMLTable::LEFT), "span >= 1");
  EXPECT_DEATH(t.SortInternal(-1, 1, 0, nullptr), "row_start >= 0");
  t.Set(0, 0, "x");
  t.cell(0, 0).colspan = 0;
  EXPECT_DEATH(Print(t), "p->colspan >= 1");
}

}  // namespace
