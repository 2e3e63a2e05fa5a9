// HtmlAttributes: the numbering of 207 HTML attribute names (0 is
// "Unknown"; 1 to 200 run alphabetically, 201 to 206 were appended) and a
// name-to-number map. The shared instance is built once on first use and is
// read-only afterwards: any thread may use it.
//
//   HtmlAttributes::Get()->HtmlAttributeEnum("href");  // 71
#ifndef WEBUTIL_HTML_HTMLATTRENUM_H_
#define WEBUTIL_HTML_HTMLATTRENUM_H_

#include <unordered_map>

#include "strings/stringpiece.h"
#include "util/hash/hash.h"

// The number of attribute values.
constexpr int kHtmlAttrEnumCount = 207;

// The attribute names, indexed by value.
extern const char* const HtmlAttrEnumNames[kHtmlAttrEnumCount];

class HtmlAttributes {
 public:
  HtmlAttributes();
  HtmlAttributes(const HtmlAttributes&) = delete;
  HtmlAttributes& operator=(const HtmlAttributes&) = delete;

  static const HtmlAttributes* Get();

  // The name of a value 0-206, else null.
  static const char* HtmlAttributeName(int attr);
  // The value of an exactly matching name (case-sensitive), else 0.
  int HtmlAttributeEnum(const char* name) const;

 private:
  std::unordered_map<StringPiece, int, GoodFastHash<StringPiece>> map_;
};

#endif  // WEBUTIL_HTML_HTMLATTRENUM_H_
