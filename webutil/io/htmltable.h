// HTMLTable: one HTML table built in memory, cell by cell in any order,
// and printed into an IOBuffer. Row and column numbers grow the table as
// needed. The table, its rows, columns and single cells carry attributes
// (alignment, colour, class, id, style, spans, free name-value pairs);
// ranges of rows can be sorted by one column, also as the page's own
// sort=/order= query parameters ask.
//
// Cell texts are HTML and are never escaped here: escape user text with
// webutil/html/tagutils.h first. Every cell text is appended to one
// growing buffer; setting a cell again leaves its old text there until
// ClearText.
//
// A table belongs to one thread (the page handler that builds it).
#ifndef WEBUTIL_IO_HTMLTABLE_H_
#define WEBUTIL_IO_HTMLTABLE_H_

#include <limits.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/macros.h"
#include "strings/stringpiece.h"

class IOBuffer;

class HTMLTable {
 public:
  enum HAlignment { HALIGN_NONE = 0, LEFT = 1, CENTER = 2, RIGHT = 3, JUSTIFY = 4 };
  enum VAlignment { VALIGN_NONE = 0, TOP = 1, MIDDLE = 2, BOTTOM = 3 };

  // Attributes of the table, a row or a column.
  struct Property {
    HAlignment halign = HALIGN_NONE;
    VAlignment valign = VALIGN_NONE;
    std::string bgcolor;
    std::string frame;
    std::string css_class;
    std::string id;
    int cellspacing = -1;  // -1: not written
    int cellpadding = -1;  // -1: not written
    int border = 0;        // 0: not written
    std::string rules;
    std::string style;
    std::map<std::string, std::string> attributes;  // written in name order

    // Back to the defaults, except the class and the id.
    void Clear();
  };

  struct CellProperty {
    HAlignment halign = HALIGN_NONE;
    VAlignment valign = VALIGN_NONE;
    std::string bgcolor;
    std::string css_class;
    int colspan = 1;
    int rowspan = 1;
    bool header = false;  // written as th
    std::string style;
    std::map<std::string, std::string> attributes;
  };

  // A sort comparison over two cell texts.
  class BaseLT {
   public:
    virtual ~BaseLT() = default;
    virtual bool Less(const std::string& a, const std::string& b) const = 0;
  };
  template <typename Comparator>
  class WrapLT : public BaseLT {
   public:
    explicit WrapLT(Comparator less) : less_(less) {}
    bool Less(const std::string& a, const std::string& b) const override {
      return less_(a, b);
    }

   private:
    Comparator less_;
  };

  HTMLTable();
  ~HTMLTable();

  void Set(int row, int col, const StringPiece& text);
  void SetF(int row, int col, const char* format, ...) ATTRIBUTE_PRINTF(4, 5);
  void Get(int row, int col, std::string* out);
  // A th cell; the whole column takes its alignment.
  void SetHeader(int row, int col, const StringPiece& text, HAlignment align);
  void SetMultiColumnHeader(int row, int col, int span, const StringPiece& text,
                            HAlignment align);
  // A header whose text links to url with <prefix>sort=<col> and
  // <prefix>order=<order> ("inc" or "dec") added to its query. The url is
  // HTML text, written into the href as given.
  void SetSortHeader(int row, int col, const char* text, HAlignment align, const char* url,
                     const char* order, const char* prefix);

  int max_row() const { return max_row_; }
  int max_col() const { return max_col_; }
  // Prints only num_rows rows from first_row on.
  void set_row_range(int first_row, int num_rows) {
    first_row_ = first_row;
    num_rows_ = num_rows;
  }

  Property& global() { return global_; }
  Property& row(int row);
  Property& column(int col);
  // Creates the cell's own attributes; alone they do not make a cell appear.
  CellProperty& cell(int row, int col);
  void AddColumnGroup(int span) { column_groups_.push_back(span); }

  // Empties every cell; attributes stay.
  void ClearText();
  // ClearText, and drops row, column and cell attributes (rows and columns
  // keep their class and id) and the column groups. The global attributes
  // stay.
  void Clear();

  void PrintHTML(IOBuffer* out) const;

  // Stable sort of num_rows rows from row_start by the texts of column;
  // attributes travel with their rows.
  template <typename Comparator>
  void Sort(int row_start, int num_rows, int column, Comparator less) {
    WrapLT<Comparator> wrapped(less);
    SortInternal(row_start, num_rows, column, &wrapped);
  }
  void SortInternal(int row_start, int num_rows, int column, const BaseLT* less);
  // Sorts as the query of uri asks through <prefix>sort (a column number)
  // and <prefix>order ("inc" or "dec", any case), in natural order with
  // links compared by their text. False, rows untouched, when the query
  // does not ask for a valid sort.
  bool SortBasedOnURI(int row_start, int num_rows, const char* uri, const char* prefix);

 private:
  struct Cell {
    int start = 0;
    int length = 0;
  };
  struct Row {
    std::vector<Cell> cells;
    Property property;
  };
  struct CellKeyHash {
    size_t operator()(const std::pair<const Row*, int>& key) const;
  };

  Row* GetRow(int row);
  Cell* GetCell(int row, int col);
  StringPiece Text(const Row* row, int col) const;
  const CellProperty& CellPropertyOf(const Row* row, int col) const;
  void PrintRow(int r, std::vector<bool>* covered, std::string* out) const;

  std::string text_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::vector<Property> columns_;
  std::unordered_map<std::pair<const Row*, int>, CellProperty, CellKeyHash> cell_properties_;
  int max_row_ = -1;
  int max_col_ = -1;
  Property global_;
  CellProperty default_cell_;
  std::string scratch_a_;
  std::string scratch_b_;
  int first_row_ = 0;
  int num_rows_ = INT_MAX;
  std::vector<int> column_groups_;

  DISALLOW_COPY_AND_ASSIGN(HTMLTable);
};

// Natural order of cell texts; a text that is one whole link compares by
// the link's text.
bool HTMLTableLess(const StringPiece& a, const StringPiece& b);
bool HTMLTableGreater(const StringPiece& a, const StringPiece& b);

#endif  // WEBUTIL_IO_HTMLTABLE_H_
