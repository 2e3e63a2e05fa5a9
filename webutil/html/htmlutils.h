// HtmlUtils: static helpers for people and programs that look at raw HTML:
// approximate removal of tags and clean-up of text, detection of
// meaningless page titles, skipping over tags (with SCRIPT and STYLE
// bodies) and attribute values, the legacy font-size scale, human-readable
// numbers, a META line, the escaping functions of tagutils.h under this
// class's name, and URL judgement: whether text is a plausible web URL by
// its scheme and host, without parsing it fully, and quoted URLs in script
// text. For URLs, paths pass freely; a host must be a DNS name with a known
// top-level domain, a raw IPv4 or IPv6 address, or (under a flag) a WINS
// name.
//
//   HtmlUtils::IsValidUrl(s, s + len, false);    // "www.example.com": true
//   const char* link; int link_len; const char* next;
//   HtmlUtils::ParseLinkFromText(js, js_end, &link, &link_len, &next);
//
// All are approximate: broken HTML never fails them. Ranges are half-open
// [start, end). Stateless apart from constant tables and flags (a flag
// change applies to the next call); any thread.
#ifndef WEBUTIL_HTML_HTMLUTILS_H_
#define WEBUTIL_HTML_HTMLUTILS_H_

#include <stdint.h>

#include <string>

#include "base/commandlineflags_declare.h"
#include "strings/stringpiece.h"

DECLARE_bool(validate_tld);
DECLARE_bool(allow_wins_names_in_url);
DECLARE_bool(allow_popular_single_part_cctlds);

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

  // A scheme (http, https, ftp or an app scheme) is optional; ASCII hosts.
  // strict rejects scheme-less names of one label and a country code other
  // than a popular one (example.xy, but not simple.be).
  static bool IsValidUrl(const char* start, const char* end, bool strict);
  // The same with a scheme required.
  static bool IsValidAbsoluteUrl(const char* start, const char* end, bool strict);
  // The same with host bytes of 0x80 and above allowed.
  static bool IsValid8BitUrl(const char* start, const char* end, bool strict);
  static bool IsValid8BitAbsoluteUrl(const char* start, const char* end, bool strict);
  static bool IsValidUrlImpl(const char* start, const char* end, bool strict, bool allow_8bit,
                             bool require_protocol);

  static bool IsValidDNSName(const char* name, int len, bool strict, bool allow_8bit);
  // Letters, digits and "-", not all digits.
  static bool IsValidWINSName(const char* name, int len);
  // Letters, digits, "-", "." and "_" (and 0x80 and above with allow_8bit).
  static bool IsLegalHostname(const char* name, int len, bool allow_8bit);
  // tld is a top-level domain (without its dot), in any case.
  static bool IsValidTLD(StringPiece tld, bool allow_8bit);
  // [start, end) is, with its dot, one of the accepted internationalised
  // country codes.
  static bool IsValidInternationalizedCCTLD(const char* start, const char* end);

  // The country-code table byte of the first two letters of cc (either
  // case): a space when they are no country code, the second letter in
  // lower case when they are one, in upper case when it is also a popular
  // single-part code; 0 when either is not a letter.
  static char LookupCCTLD(const char* cc);
  static bool IsValidCCTLD(const char* cc);
  static bool IsPopularSinglePartCCTLD(const char* cc);

  // Finds the first quoted text in [start, end) that is a plausible URL
  // and not the argument of an analytics call. On success *link and
  // *link_len give the quoted text and *next points after the closing
  // quote; otherwise they are null, 0 and end.
  static bool ParseLinkFromText(const char* start, const char* end, const char** link,
                                int* link_len, const char** next);
  // Non-empty, and a relative path ("/", "../", "./") or a valid absolute
  // URL.
  static bool IsGoodUrl(const char* start, const char* end, bool strict);

 private:
  // One row per first letter A-Z, one byte per second letter.
  static const char valid_cctlds_[26][27];
};

#endif  // WEBUTIL_HTML_HTMLUTILS_H_
