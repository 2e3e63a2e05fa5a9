// webutil::JSTable: a table that a status page hands to the browser as
// data: the rows, column descriptions and settings are written into an
// HTMLPage as a script object, and the embedded table script draws it with
// sorting, paging, regular-expression filters, column hiding and column
// groups, its view kept in the page's URL fragment. Suits tables with many
// rows. The first table of a page installs the scripts and styles in the
// page head.
//
//   webutil::JSTable t;
//   t.AddTextColumn("Name");
//   t.AddDescendingNumericColumn("Count");
//   t.Set(0, 0, name_html); t.Set(0, 1, count);
//   t.Emit(&page);
//
// Cells, names and groups are HTML (the browser sanitizes them before
// showing them); every value is written as an escaped script string that
// cannot close the script element. Sort, render and row-filter functions
// are script code, written as given. A table belongs to the thread that
// builds its page.
#ifndef WEBUTIL_IO_JSTABLE_H_
#define WEBUTIL_IO_JSTABLE_H_

#include <map>
#include <string>
#include <vector>

#include "base/macros.h"
#include "strings/cord.h"
#include "strings/stringpiece.h"

namespace webutil {

class HTMLPage;

class JSTable {
 public:
  enum ColumnType { TEXT = 0, NUMERIC = 1, SUFFIXED_NUMERIC = 2 };
  enum SortOrder { ASCENDING = 0, DESCENDING = 1 };

  struct Column {
    ColumnType type = TEXT;
    Cord name;
    Cord sort_function;
    Cord render_function;
    Cord tooltip;
    bool descending = false;
    bool visible = true;
    int group = -1;
  };
  struct Group {
    Cord name;
    int first_column = 0;
    int last_column = 0;
  };
  struct HTMLClassSpec {
    Cord row_class;
    std::map<int, Cord> cell_classes;
  };

  JSTable();
  ~JSTable();

  Cord& cell(int row, int col);
  void Set(int row, int col, StringPiece value);
  void Set(int row, int col, const Cord& value);
  void Set(int row, int col, int value);
  void Set(int row, int col, unsigned value);
  void Set(int row, int col, long long value);
  void Set(int row, int col, unsigned long long value);
  void SetF(int row, int col, const char* format, ...) ATTRIBUTE_PRINTF(4, 5);
  Cord get(int row, int col) const;
  int NumRows() const { return static_cast<int>(rows_.size()); }
  int NumColumns() const { return static_cast<int>(columns_.size()); }
  Cord GetColumnName(int col) const;

  int AddColumn(ColumnType type, const StringPiece& name);
  int AddTextColumn(const StringPiece& name) { return AddColumn(TEXT, name); }
  int AddAscendingNumericColumn(const StringPiece& name) { return AddColumn(NUMERIC, name); }
  int AddDescendingNumericColumn(const StringPiece& name);
  void SetColumnOrder(int col, SortOrder order);
  void SetColumnVisibility(int col, bool visible);
  void SetSortFunction(int col, const StringPiece& function);
  void SetRenderFunction(int col, const StringPiece& function);
  void SetColumnTooltip(int col, const StringPiece& tooltip);
  void DeclareColumnGroup(const StringPiece& name, int first_column, int last_column);

  void SetRowsToDisplay(int rows);
  void SetHeaderRows(int n);
  void SetFooterRows(int n);
  // presorted: the rows already arrive in that column's order.
  void SetSortColumn(int col, bool presorted);
  void SetRowFilterFunction(const StringPiece& function);
  void SetPerColumnFilters(bool on) { per_column_filters_ = on; }
  void SetHTMLClassForRow(int row, const StringPiece& css_class);
  void SetHTMLClassForCell(int row, int col, const StringPiece& css_class);

  // Writes the table into the page; returns its number there (1, 2, ...).
  int Emit(HTMLPage* page) const;
  // The table as aligned plain text.
  Cord ToPlainText() const;

 private:
  Column& CheckedColumn(int column);
  // Declared columns, or the longest row when longer.
  int TableColumns() const;

  std::vector<std::vector<Cord>> rows_;
  std::vector<Column> columns_;
  std::vector<Group> groups_;
  std::map<int, HTMLClassSpec> html_classes_;
  int rows_to_display_ = 50;
  int header_rows_ = 0;
  int footer_rows_ = 0;
  int sort_column_ = -1;
  int presorted_column_ = -1;
  bool per_column_filters_ = false;
  Cord row_filter_;

  DISALLOW_COPY_AND_ASSIGN(JSTable);
};

// value as a single-quoted script string (escaped with JSEscape).
void OutputJSValue(const Cord& value, std::string* out);
// Valid UTF-8 with \n \r \t \" \' \\ and \uXXXX escapes, "<" and ">" as
// \x3c and \x3e, so that no value can end the script element.
std::string JSEscape(StringPiece value);
// Numbers the table on the page, installing the scripts and styles with
// the first one.
int RegisterTable(HTMLPage* page);

}  // namespace webutil

#endif  // WEBUTIL_IO_JSTABLE_H_
