// HtmlUtils: static helpers for people and programs that look at raw HTML:
// approximate removal of tags and clean-up of text, detection of
// meaningless page titles, skipping over tags (with SCRIPT and STYLE
// bodies) and attribute values, the legacy font-size scale, human-readable
// numbers, a META line, and the escaping functions of tagutils.h under
// this class's name.
//
// All are approximate: broken HTML never fails them. Stateless apart from
// the constant bad-title lists; any thread.
#ifndef WEBUTIL_HTML_HTMLUTILS_H_
#define WEBUTIL_HTML_HTMLUTILS_H_

#include <stdint.h>

#include <string>

#include "strings/stringpiece.h"

class HtmlUtils {
 public:
  // Escaping, as webutil::html's functions of the same names.
  static int EscapeString(const StringPiece& src, std::string* out);
  static int EscapeString(const char* src, int len, std::string* out);
  static std::string EscapeString(const StringPiece& src);
  static int EscapeStringForPRE(const char* src, int len, std::string* out);
  static int EscapeStringForPRE(const StringPiece& src, std::string* out);
  static char* EscapeStringAllocForPRE(const char* s);

  // Drops every complete "<...>" (an unclosed "<" stays text) into dst,
  // NUL-terminated; returns the length. dst may be src.
  static int ApproximateRemoveHtmlTags(const char* src, int srcn, char* dst, int dstn);
  static std::string ApproximateRemoveHtmlTags(StringPiece src);
  // Tags removed, references decoded, white space collapsed and trimmed.
  static void ApproximateCleanText(const char* src, int len, std::string* out);

  // False for titles such as "Untitled", "Home" or "Page 3".
  static bool IsMeaningfulTitle(const char* title, int len);

  // The position after the tag at p, or after the body of a SCRIPT or
  // STYLE element; p + 1 when p starts no complete tag.
  static const char* SkipPastTag(const char* p, const char* end);
  // The "<" of the closing tag, or end; HTML comments in the script are
  // skipped, but a closing tag that begins a line ends even an open one.
  static const char* SkipToScriptEndTag(const char* p, const char* end, bool case_sensitive);
  static const char* SkipToStyleEndTag(const char* p, const char* end, bool case_sensitive);
  // The position after the attribute value at p.
  static const char* SkipValUntil(const char* p, const char* end);

  // The FONT SIZE scale: 1 to 7 (3 by default, "+n"/"-n" relative to 3);
  // 0 for null.
  static int ParseHtmlFontSize(const char* s);

  // "1.5 KiB" for 1536 in base 1024 with suffix "B"; base 0 writes the
  // plain number.
  static const std::string& HumanizeUint64(uint64_t value, int base, const char* suffix,
                                           std::string* out);
  static const std::string& HumanizeDouble(double value, int base, const char* suffix,
                                           std::string* out);

  // Appends <META name="name" content="content">, unescaped, and a line feed.
  static void AppendHtmlMeta(std::string* out, const std::string& name,
                             const std::string& content);
};

#endif  // WEBUTIL_HTML_HTMLUTILS_H_
