#include "webutil/io/jstable.h"

#include <locale.h>
#include <stdarg.h>
#include <string.h>

#include <algorithm>

#include "base/c_locale.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "file/base/file_toc.h"
#include "strings/cord_util.h"
#include "strings/number_format.h"
#include "strings/numbers.h"
#include "util/utf8/internal/unilib.h"
#include "webutil/io/htmlpage.h"
#include "webutil/io/jstable_js.h"

namespace webutil {
namespace {

const char kTableIdProperty[] = "tavrel.jstable.id";

const char kStyleSheet[] =
    "<style type=\"text/css\">\n"
    ".tablecontrol { text-align: left; white-space: nowrap }\n"
    ".tableheader { background-color: #c0c0c0}\n"
    ".pagelink { color: #0000ff; cursor: pointer}\n"
    ".jst-pagesel { user-select: none; -webkit-user-select: none; }\n"
    ".jst-sortable { cursor: pointer; }\n"
    ".tr0 {background-color: #eeeeee}\n"
    ".tr1 {background-color: #dddddd}\n"
    ".tot {background-color: #aaaaaa}\n"
    ".text {text-align: left; padding: 0em 4pt 0em 4pt;}\n"
    ".num {text-align: right; padding: 0em 4pt 0em 4pt;}\n"
    ".suffixnum  {text-align: right; padding: 0em 4pt 0em 4pt;}\n"
    ".invis {visibility:hidden}\n"
    "</style>\n";

StringPiece EmbeddedScript(const char* name) {
  for (const FileToc* f = jstable_js_create(); f->name != nullptr; ++f) {
    if (strcmp(f->name, name) == 0) return StringPiece(f->data, f->size);
  }
  LOG(FATAL) << "embedded script " << name << " is missing";
}

const char* StyleName(JSTable::ColumnType type) {
  switch (type) {
    case JSTable::NUMERIC:
      return "num";
    case JSTable::SUFFIXED_NUMERIC:
      return "suffixnum";
    default:
      return "text";
  }
}

std::string Escaped(const Cord& c) { return JSEscape(c.ToString()); }

}  // namespace

std::string JSEscape(StringPiece value) {
  const std::string escaped = UniLib::UTF8EscapeString(value);
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '\\' && i + 1 < escaped.size()) {
      out.push_back(c);
      out.push_back(escaped[++i]);
    } else if (c == '<') {
      out += "\\x3c";
    } else if (c == '>') {
      out += "\\x3e";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void OutputJSValue(const Cord& value, std::string* out) {
  out->push_back('\'');
  out->append(Escaped(value));
  out->push_back('\'');
}

int RegisterTable(HTMLPage* page) {
  int number;
  if (!page->ContainsProperty(kTableIdProperty) || page->GetProperty(kTableIdProperty).empty()) {
    page->AddToEndOfBody("<script type=\"text/javascript\">\nJST_processAllTables();\n</script>\n");
    Cord* head = page->head();
    head->Append("<script type=\"text/javascript\">\n");
    head->Append(EmbeddedScript("jstable_bin.js"));
    head->Append(EmbeddedScript("html-sanitizer-minified.js"));
    head->Append("</script>\n");
    head->Append(kStyleSheet);
    number = 1;
  } else {
    int32 previous;
    if (safe_strto32(page->GetProperty(kTableIdProperty), &previous)) {
      number = previous + 1;
    } else {
      number = static_cast<int>(page->body()->size());
    }
  }
  page->SetProperty(kTableIdProperty, SimpleItoa(number));
  return number;
}

JSTable::JSTable() = default;
JSTable::~JSTable() = default;

Cord& JSTable::cell(int r, int c) {
  CHECK(r >= 0);
  CHECK(c >= 0);
  if (static_cast<int>(rows_.size()) <= r) rows_.resize(r + 1);
  std::vector<Cord>& row = rows_[r];
  if (static_cast<int>(row.size()) <= c) row.resize(c + 1);
  return row[c];
}

void JSTable::Set(int row, int col, StringPiece value) { cell(row, col) = Cord(value); }
void JSTable::Set(int row, int col, const Cord& value) { cell(row, col) = value; }
void JSTable::Set(int row, int col, int value) { Set(row, col, StringPiece(SimpleItoa(value))); }
void JSTable::Set(int row, int col, unsigned value) {
  Set(row, col, StringPiece(SimpleItoa(static_cast<uint32>(value))));
}
void JSTable::Set(int row, int col, long long value) {
  Set(row, col, StringPiece(SimpleItoa(static_cast<int64>(value))));
}
void JSTable::Set(int row, int col, unsigned long long value) {
  Set(row, col, StringPiece(SimpleItoa(static_cast<uint64>(value))));
}

void JSTable::SetF(int row, int col, const char* format, ...) {
  std::string text;
  va_list ap;
  va_start(ap, format);
  locale_t old = uselocale(base::CLocale());
  StringAppendV(&text, format, ap);
  uselocale(old);
  va_end(ap);
  Set(row, col, StringPiece(text));
}

Cord JSTable::get(int row, int col) const {
  if (row < 0 || col < 0 || row >= NumRows() || col >= static_cast<int>(rows_[row].size())) {
    return Cord();
  }
  return rows_[row][col];
}

Cord JSTable::GetColumnName(int col) const { return columns_[col].name; }

int JSTable::AddColumn(ColumnType type, const StringPiece& name) {
  Column column;
  column.type = type;
  column.name = Cord(name);
  columns_.push_back(std::move(column));
  return NumColumns() - 1;
}

int JSTable::AddDescendingNumericColumn(const StringPiece& name) {
  int col = AddColumn(NUMERIC, name);
  SetColumnOrder(col, DESCENDING);
  return col;
}

JSTable::Column& JSTable::CheckedColumn(int column) {
  CHECK(column >= 0);
  CHECK(column < static_cast<int>(columns_.size()));
  return columns_[column];
}

void JSTable::SetColumnOrder(int col, SortOrder order) {
  CheckedColumn(col).descending = order == DESCENDING;
}
void JSTable::SetColumnVisibility(int col, bool visible) { CheckedColumn(col).visible = visible; }
void JSTable::SetSortFunction(int col, const StringPiece& f) {
  CheckedColumn(col).sort_function = Cord(f);
}
void JSTable::SetRenderFunction(int col, const StringPiece& f) {
  CheckedColumn(col).render_function = Cord(f);
}
void JSTable::SetColumnTooltip(int col, const StringPiece& tooltip) {
  CheckedColumn(col).tooltip = Cord(tooltip);
}

void JSTable::DeclareColumnGroup(const StringPiece& name, int first_column, int last_column) {
  CHECK(first_column >= 0);
  CHECK(last_column >= first_column);
  groups_.push_back(Group{Cord(name), first_column, last_column});
  while (NumColumns() <= last_column) AddColumn(TEXT, "");
  for (int c = first_column; c <= last_column; ++c) {
    columns_[c].group = static_cast<int>(groups_.size()) - 1;
  }
}

void JSTable::SetRowsToDisplay(int rows) {
  rows_to_display_ = rows;
  CHECK(rows_to_display_ > 0);
}
void JSTable::SetHeaderRows(int n) {
  CHECK(n >= 0);
  header_rows_ = n;
}
void JSTable::SetFooterRows(int n) {
  CHECK(n >= 0);
  footer_rows_ = n;
}
void JSTable::SetSortColumn(int col, bool presorted) {
  CheckedColumn(col);
  sort_column_ = col;
  presorted_column_ = presorted ? col : -1;
}
void JSTable::SetRowFilterFunction(const StringPiece& f) { row_filter_ = Cord(f); }

void JSTable::SetHTMLClassForRow(int row, const StringPiece& css_class) {
  CHECK(row >= 0);
  CHECK(row < static_cast<int>(rows_.size()));
  html_classes_[row].row_class = Cord(css_class);
}

void JSTable::SetHTMLClassForCell(int row, int col, const StringPiece& css_class) {
  CHECK(row >= 0);
  CHECK(row < static_cast<int>(rows_.size()));
  CheckedColumn(col);
  html_classes_[row].cell_classes[col] = Cord(css_class);
}

int JSTable::TableColumns() const {
  size_t n = columns_.size();
  for (const auto& row : rows_) n = std::max(n, row.size());
  return static_cast<int>(n);
}

int JSTable::Emit(HTMLPage* page) const {
  const int n = RegisterTable(page);
  std::string s;
  StringAppendF(&s,
                "<div class=\"jstable\" id=\"T%d\">If you are seeing this text, most likely "
                "either the javascript code is still generating the table or javascript is "
                "disabled. You can access the raw data that makes up this table by examining "
                "the HTML source for this web page.</div>",
                n);
  StringAppendF(&s, "<script type='text/javascript'>\njstable['T%d'] = {\n", n);
  if (header_rows_ > 0) StringAppendF(&s, "headerrows: %d,\n", header_rows_);
  if (footer_rows_ > 0) StringAppendF(&s, "footerrows: %d,\n", footer_rows_);
  StringAppendF(&s, "numrows: %d,\n", rows_to_display_);
  if (sort_column_ >= 0) {
    CHECK(sort_column_ < static_cast<int>(columns_.size()));
    StringAppendF(&s, "sortcolumn: %d,\n", sort_column_);
    if (columns_[sort_column_].descending) s += "descending: 1,\n";
  }
  if (presorted_column_ >= 0) StringAppendF(&s, "presortedcolumn: %d,\n", presorted_column_);
  if (per_column_filters_) s += "column_filter: true,\n";
  if (!row_filter_.empty()) s += "rowfilter:" + row_filter_.ToString() + ",\n";
  if (!groups_.empty()) {
    s += "groups: [";
    const char* separator = "";
    const int declared = NumColumns();
    for (int c = 0; c < declared;) {
      const int group = columns_[c].group;
      if (group < 0) {
        ++c;
        continue;
      }
      int end = c;
      while (end < declared && columns_[end].group == group) ++end;
      StringAppendF(&s, "%s\n{ title:'%s', startcolumn:%d, numcolumns:%d }", separator,
                    Escaped(groups_[group].name).c_str(), c, end - c);
      separator = ",";
      c = end;
    }
    s += "\n],\n";
  }
  s += "columns: [\n";
  const int width = TableColumns();
  for (int c = 0; c < width; ++c) {
    Column extra;
    if (c >= NumColumns()) extra.name = Cord(StringPrintf("Col%02d", c));
    const Column& col = c < NumColumns() ? columns_[c] : extra;
    s += "{ title:'" + Escaped(col.name) + "'";
    StringAppendF(&s, ", style:\"%s\"", StyleName(col.type));
    if (!col.sort_function.empty()) s += ", sort:" + col.sort_function.ToString();
    if (!col.render_function.empty()) s += ", render:" + col.render_function.ToString();
    if (!col.tooltip.empty()) s += ", tooltip:'" + Escaped(col.tooltip) + "'";
    if (col.descending) s += ", descending:1";
    if (!col.visible) s += ", hide:1";
    s += c + 1 == width ? " }\n" : " },\n";
  }
  s += "],\n";
  if (!html_classes_.empty()) {
    s += "htmlclass: {\n";
    for (const auto& [row, spec] : html_classes_) {
      StringAppendF(&s, "%d: { ", row);
      if (!spec.row_class.empty()) s += "row: '" + Escaped(spec.row_class) + "', ";
      if (!spec.cell_classes.empty()) {
        s += "cells: { ";
        for (const auto& [col, css] : spec.cell_classes) {
          StringAppendF(&s, "%d: '", col);
          s += Escaped(css) + "', ";
        }
        s += "}";
      }
      s += " },\n";
    }
    s += "},\n";
  }
  s += "rows: []\n};\n";
  for (int r = 0; r < NumRows(); ++r) {
    if (r == 0) {
      StringAppendF(&s, "jstable['T%d'].rows.push(\n", n);
    } else if (r % 10000 == 0) {
      StringAppendF(&s, "]);\njstable['T%d'].rows.push(\n", n);
    } else {
      s += "],\n";
    }
    s += "[";
    for (int c = 0; c < width; ++c) {
      if (c > 0) s += ",";
      if (c < static_cast<int>(rows_[r].size())) {
        OutputJSValue(rows_[r][c], &s);
      } else {
        s += "''";
      }
    }
  }
  if (NumRows() > 0) s += "]\n);\n";
  s += "</script>\n";
  page->body()->Append(s);
  return n;
}

Cord JSTable::ToPlainText() const {
  const int width = TableColumns();
  auto visible = [&](int c) { return c >= NumColumns() || columns_[c].visible; };
  auto numeric = [&](int c) { return c < NumColumns() && columns_[c].type != TEXT; };
  std::vector<size_t> widths(width, 1);
  for (int c = 0; c < width; ++c) {
    if (c < NumColumns()) widths[c] = std::max(widths[c], CordCEscape(columns_[c].name).size());
    if (!visible(c)) continue;
    for (const auto& row : rows_) {
      if (c < static_cast<int>(row.size())) {
        widths[c] = std::max(widths[c], CordCEscape(row[c]).size());
      }
    }
  }
  size_t total = 0;
  int visible_count = 0;
  for (int c = 0; c < width; ++c) {
    if (!visible(c)) continue;
    total += widths[c];
    ++visible_count;
  }
  if (visible_count > 1) total += 2 * (visible_count - 1);

  std::string out;
  auto write_line = [&](const std::vector<Cord>& cells) {
    bool first = true;
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      if (!visible(c)) continue;
      const std::string text = CordCEscapeString(cells[c]);
      const std::string pad(widths[c] > text.size() ? widths[c] - text.size() : 0, ' ');
      if (!first) out += "  ";
      first = false;
      const bool last = [&] {
        for (int k = c + 1; k < static_cast<int>(cells.size()); ++k) {
          if (visible(k)) return false;
        }
        return true;
      }();
      if (numeric(c)) {
        out += pad + text;
      } else {
        out += text;
        if (!last) out += pad;
      }
    }
    out += "\n";
  };
  std::vector<Cord> names;
  for (const Column& c : columns_) names.push_back(c.name);
  write_line(names);
  const std::string dashes = std::string(total, '-') + "\n";
  if (header_rows_ == 0) out += dashes;
  for (int r = 0; r < NumRows(); ++r) {
    write_line(rows_[r]);
    if (r + 1 == header_rows_) out += dashes;
  }
  return Cord(out);
}

}  // namespace webutil
