#include "webutil/io/htmltable.h"

#include <locale.h>
#include <stdarg.h>
#include <string.h>

#include <algorithm>

#include "base/c_locale.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "iobuffer/iobuffer.h"
#include "strings/auto_digit.h"
#include "strings/case.h"
#include "strings/numbers.h"
#include "webutil/html/tagutils.h"
#include "webutil/url/url.h"

namespace {

const char* HAlignText(HTMLTable::HAlignment a) {
  switch (a) {
    case HTMLTable::LEFT:
      return " align=left";
    case HTMLTable::CENTER:
      return " align=center";
    case HTMLTable::RIGHT:
      return " align=right";
    case HTMLTable::JUSTIFY:
      return " align=justify";
    default:
      return "";
  }
}

const char* VAlignText(HTMLTable::VAlignment a) {
  switch (a) {
    case HTMLTable::TOP:
      return " valign=top";
    case HTMLTable::MIDDLE:
      return " valign=middle";
    case HTMLTable::BOTTOM:
      return " valign=bottom";
    default:
      return "";
  }
}

void AppendNameValues(const std::map<std::string, std::string>& attributes, std::string* out) {
  for (const auto& [name, value] : attributes) {
    out->append(" ").append(name).append("=\"").append(value).append("\"");
  }
}

// The attributes a row shares with the table, in the table's order.
void AppendCommon(const HTMLTable::Property& p, std::string* out) {
  out->append(HAlignText(p.halign));
  out->append(VAlignText(p.valign));
  if (!p.bgcolor.empty()) out->append(" bgcolor=").append(p.bgcolor);
  if (!p.css_class.empty()) out->append(" class=\"").append(p.css_class).append("\"");
  if (!p.id.empty()) out->append(" id=").append(p.id);
  if (!p.style.empty()) out->append(" style=\"").append(p.style).append("\"");
}

const HTMLTable::Property& DefaultProperty() {
  static const HTMLTable::Property* const kDefault = new HTMLTable::Property;
  return *kDefault;
}

// The inner text of a text that is, as a whole, one anchor element:
// <a ...>text</a> with a non-empty text holding no "<".
StringPiece AnchorText(StringPiece s) {
  if (s.size() < 8 || s[0] != '<' || (s[1] != 'a' && s[1] != 'A')) return s;
  size_t open_end = s.find('>', 2);
  if (open_end == StringPiece::npos) return s;
  size_t close = s.find('<', open_end + 1);
  if (close == StringPiece::npos || close == open_end + 1) return s;
  StringPiece rest = s.substr(close);
  if (rest.size() != 4 || rest[1] != '/' || (rest[2] != 'a' && rest[2] != 'A') ||
      rest[3] != '>') {
    return s;
  }
  return s.substr(open_end + 1, close - open_end - 1);
}

}  // namespace

void HTMLTable::Property::Clear() {
  std::string keep_class = std::move(css_class);
  std::string keep_id = std::move(id);
  *this = Property();
  css_class = std::move(keep_class);
  id = std::move(keep_id);
}

size_t HTMLTable::CellKeyHash::operator()(const std::pair<const Row*, int>& key) const {
  uint64_t h = reinterpret_cast<uintptr_t>(key.first) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h ^ (h >> 29) ^ static_cast<uint64_t>(key.second));
}

HTMLTable::HTMLTable() = default;
HTMLTable::~HTMLTable() = default;

HTMLTable::Row* HTMLTable::GetRow(int row) {
  int index = row;
  CHECK(index >= 0);
  while (static_cast<int>(rows_.size()) <= row) rows_.push_back(std::make_unique<Row>());
  return rows_[row].get();
}

HTMLTable::Cell* HTMLTable::GetCell(int row, int col) {
  int index = col;
  CHECK(index >= 0);
  Row* r = GetRow(row);
  if (static_cast<int>(r->cells.size()) <= col) r->cells.resize(col + 1);
  max_row_ = std::max(max_row_, row);
  max_col_ = std::max(max_col_, col);
  return &r->cells[col];
}

StringPiece HTMLTable::Text(const Row* row, int col) const {
  if (row == nullptr || col >= static_cast<int>(row->cells.size())) return StringPiece();
  const Cell& c = row->cells[col];
  return StringPiece(text_.data() + c.start, c.length);
}

void HTMLTable::Set(int row, int col, const StringPiece& text) {
  Cell* c = GetCell(row, col);
  c->start = static_cast<int>(text_.size());
  c->length = static_cast<int>(text.size());
  text_.append(text.data(), text.size());
}

void HTMLTable::SetF(int row, int col, const char* format, ...) {
  Cell* c = GetCell(row, col);
  size_t start = text_.size();
  va_list ap;
  va_start(ap, format);
  locale_t old = uselocale(base::CLocale());
  StringAppendV(&text_, format, ap);
  uselocale(old);
  va_end(ap);
  c->start = static_cast<int>(start);
  c->length = static_cast<int>(text_.size() - start);
}

void HTMLTable::Get(int row, int col, std::string* out) {
  GetCell(row, col);
  StringPiece t = Text(rows_[row].get(), col);
  out->assign(t.data(), t.size());
}

void HTMLTable::SetHeader(int row, int col, const StringPiece& text, HAlignment align) {
  Set(row, col, text);
  CellProperty& p = cell(row, col);
  p.header = true;
  p.halign = align;
  column(col).halign = align;
}

void HTMLTable::SetMultiColumnHeader(int row, int col, int span, const StringPiece& text,
                                     HAlignment align) {
  CHECK(span >= 1);
  Set(row, col, text);
  CellProperty& p = cell(row, col);
  p.header = true;
  p.halign = align;
  p.colspan = span;
}

void HTMLTable::SetSortHeader(int row, int col, const char* text, HAlignment align,
                              const char* url, const char* order, const char* prefix) {
  // The URL and the prefix are usually the request's own text: escaped so
  // that they cannot leave the attribute.
  std::string link = "<a href=\"";
  webutil::html::EscapeStringAndAppend(url, &link);
  link += strchr(url, '?') != nullptr ? "&" : "?";
  webutil::html::EscapeStringAndAppend(prefix, &link);
  StringAppendF(&link, "sort=%d&", col);
  webutil::html::EscapeStringAndAppend(prefix, &link);
  link += "order=";
  webutil::html::EscapeStringAndAppend(order, &link);
  link.append("\">").append(text).append("</a>");
  SetHeader(row, col, link, align);
}

HTMLTable::Property& HTMLTable::row(int row) { return GetRow(row)->property; }

HTMLTable::Property& HTMLTable::column(int col) {
  int index = col;
  CHECK(index >= 0);
  if (static_cast<int>(columns_.size()) <= col) columns_.resize(col + 1);
  return columns_[col];
}

HTMLTable::CellProperty& HTMLTable::cell(int row, int col) {
  int index = col;
  CHECK(index >= 0);
  return cell_properties_[{GetRow(row), col}];
}

const HTMLTable::CellProperty& HTMLTable::CellPropertyOf(const Row* row, int col) const {
  auto it = cell_properties_.find({row, col});
  return it == cell_properties_.end() ? default_cell_ : it->second;
}

void HTMLTable::ClearText() {
  for (int r = 0; r <= max_row_ && r < static_cast<int>(rows_.size()); ++r) {
    rows_[r]->cells.clear();
  }
  max_row_ = -1;
  max_col_ = -1;
  first_row_ = 0;
  num_rows_ = INT_MAX;
  text_.clear();
}

void HTMLTable::Clear() {
  ClearText();
  for (auto& r : rows_) r->property.Clear();
  for (Property& c : columns_) c.Clear();
  cell_properties_.clear();
  column_groups_.clear();
}

void HTMLTable::PrintRow(int r, std::vector<bool>* covered, std::string* out) const {
  const int width = max_col_ + 1;
  const Row* row = r < static_cast<int>(rows_.size()) ? rows_[r].get() : nullptr;
  out->append("<tr");
  if (row != nullptr) {
    AppendCommon(row->property, out);
    AppendNameValues(row->property.attributes, out);
  }
  out->append(">");
  for (int c = 0; c <= max_col_;) {
    const CellProperty* p = row != nullptr ? &CellPropertyOf(row, c) : &default_cell_;
    CHECK(p->colspan >= 1);
    CHECK(p->rowspan >= 1);
    if (!(*covered)[static_cast<size_t>(r) * width + c]) {
      const int last_row = std::min<long>(static_cast<long>(r) + p->rowspan - 1, max_row_);
      const int last_col = std::min<long>(static_cast<long>(c) + p->colspan - 1, max_col_);
      for (int rr = r; rr <= last_row; ++rr) {
        for (int cc = c; cc <= last_col; ++cc) {
          (*covered)[static_cast<size_t>(rr) * width + cc] = true;
        }
      }
      const Property& col = c < static_cast<int>(columns_.size()) ? columns_[c]
                                                                  : DefaultProperty();
      StringPiece text = Text(row, c);
      out->append(p->header ? "<th" : "<td");
      if (!text.empty()) {
        out->append(HAlignText(p->halign != HALIGN_NONE ? p->halign : col.halign));
        out->append(VAlignText(p->valign != VALIGN_NONE ? p->valign : col.valign));
      }
      const std::string& bgcolor = !p->bgcolor.empty() ? p->bgcolor : col.bgcolor;
      if (!bgcolor.empty()) out->append(" bgcolor=").append(bgcolor);
      if (p->colspan > 1) StringAppendF(out, " colspan=%d", p->colspan);
      if (p->rowspan > 1) StringAppendF(out, " rowspan=%d", p->rowspan);
      const std::string& css_class = !p->css_class.empty() ? p->css_class : col.css_class;
      if (!css_class.empty()) out->append(" class=\"").append(css_class).append("\"");
      const std::string& style = !p->style.empty() ? p->style : col.style;
      if (!style.empty()) out->append(" style=\"").append(style).append("\"");
      AppendNameValues(p->attributes, out);
      out->append(">");
      out->append(text.data(), text.size());
      out->append(p->header ? "</th>" : "</td>");
    }
    c += p->colspan;
  }
  out->append("</tr>\n");
}

void HTMLTable::PrintHTML(IOBuffer* out) const {
  std::string html = "<table";
  AppendCommon(global_, &html);
  if (!global_.frame.empty()) html.append(" frame=").append(global_.frame);
  if (global_.cellspacing >= 0) StringAppendF(&html, " cellspacing=%d", global_.cellspacing);
  if (global_.cellpadding >= 0) StringAppendF(&html, " cellpadding=%d", global_.cellpadding);
  if (global_.border > 0) StringAppendF(&html, " border=%d", global_.border);
  if (!global_.rules.empty()) html.append(" rules=").append(global_.rules);
  AppendNameValues(global_.attributes, &html);
  html.append(">\n");
  for (int span : column_groups_) StringAppendF(&html, "<colgroup span=\"%d\">\n", span);
  std::vector<bool> covered(static_cast<size_t>(max_row_ + 1) * (max_col_ + 1));
  if (first_row_ >= 0) {
    const long end = std::min<long>(static_cast<long>(first_row_) + num_rows_ - 1, max_row_);
    for (long r = first_row_; r <= end; ++r) PrintRow(static_cast<int>(r), &covered, &html);
  }
  html.append("</table>\n");
  out->AppendStringDestructive(&html);
}

void HTMLTable::SortInternal(int row_start, int num_rows, int column, const BaseLT* less) {
  CHECK(row_start >= 0);
  CHECK(num_rows >= 0);
  if (num_rows == 0) return;
  const int last = row_start + num_rows - 1;
  GetRow(last);
  for (int r = row_start; r <= last; ++r) {
    Row* row = rows_[r].get();
    if (static_cast<int>(row->cells.size()) <= column) row->cells.resize(column + 1);
  }
  std::stable_sort(rows_.begin() + row_start, rows_.begin() + last + 1,
                   [&](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) {
                     StringPiece ta = Text(a.get(), column);
                     StringPiece tb = Text(b.get(), column);
                     scratch_a_.assign(ta.data(), ta.size());
                     scratch_b_.assign(tb.data(), tb.size());
                     return less->Less(scratch_a_, scratch_b_);
                   });
}

bool HTMLTable::SortBasedOnURI(int row_start, int num_rows, const char* uri,
                               const char* prefix) {
  URL url(uri);
  std::string key = std::string(prefix) + "sort";
  const char* sort = url.GetQueryComponent(key);
  if (sort == nullptr) return false;
  int32 column;
  if (!safe_strto32(sort, &column) || column < 0 || column > max_col_) return false;
  key = std::string(prefix) + "order";
  const char* order = url.GetQueryComponent(key);
  if (order == nullptr) return false;
  bool (*compare)(const StringPiece&, const StringPiece&);
  if (CaseCompare(order, "inc") == 0) {
    compare = HTMLTableLess;
  } else if (CaseCompare(order, "dec") == 0) {
    compare = HTMLTableGreater;
  } else {
    return false;
  }
  Sort(row_start, num_rows, column, compare);
  return true;
}

bool HTMLTableLess(const StringPiece& a, const StringPiece& b) {
  return AutoDigitLessThan(AnchorText(a), AnchorText(b));
}

bool HTMLTableGreater(const StringPiece& a, const StringPiece& b) { return HTMLTableLess(b, a); }
