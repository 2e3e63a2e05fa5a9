// HtmlTagTypeForLexer: constant-time facts about each HtmlTagEnum value for
// an HTML lexer and tree builder: how a start tag closes earlier ones,
// whether it ends a text term, and its tree-construction categories.
//
//   const HtmlTagTypeForLexer::TagInfo& a = HtmlTagTypeForLexer::tag_info[kHtmlTagA];
//   if (a.formatting) ...
//
// The table is filled once by the module initializer "tag_info" and is
// read-only afterwards: any thread may read it.
#ifndef WEBUTIL_HTML_HTMLTAGTYPEFORLEXER_H_
#define WEBUTIL_HTML_HTMLTAGTYPEFORLEXER_H_

#include <vector>

#include "webutil/html/htmltagenum.h"

class HtmlTagTypeForLexer {
 public:
  struct TagInfo {
    HtmlTagEnum tag;  // of the initialising row; 92 for tags without one
    // 0 for most tags; 1 for tags that close an open one of their kind
    // (select, body, title, style, script, th, td, tr, frame); 2 for A, the
    // one fragile tag.
    int closing_kind;
    bool ends_term;     // the tag ends the current text term
    bool ends_fragile;  // body, table, th, td, tr, frame
    bool special;
    bool scoping;
    bool formatting;
    bool ordinary;  // none of special, scoping, formatting
    bool self_closing;
    bool format_reconstructing;
    bool foster_starting;
    bool foster_ending;
    bool head_only;
  };

  // Fills tag_info and the two lists; run by the module initializer.
  static void InitializeHtmlTagTypeForLexer();

  static TagInfo tag_info[kHtmlTagEnumCount];
  // The tags of the initialising rows, in row order.
  static std::vector<HtmlTagEnum>* special_tag_list_;
  // The tags of closing kind 2.
  static std::vector<HtmlTagEnum>* fragile_tag_list_;
};

#endif  // WEBUTIL_HTML_HTMLTAGTYPEFORLEXER_H_
