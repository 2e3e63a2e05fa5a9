// Interpretation of META tags read into an HtmlTag: name/content look-up,
// robots directives (general or for tavrelbot), the refresh directive with
// its delay and target, and the AJAX-crawling fragment marker.
//
// All look-ups go through HtmlTag::GetAttr: attribute names match ignoring
// ASCII case, the first occurrence wins and values arrive decoded. They
// advance the tag's lazy reading, so the tag must not be shared meanwhile.
#ifndef WEBUTIL_HTML_META_TAG_H_
#define WEBUTIL_HTML_META_TAG_H_

#include <string>

#include "strings/stringpiece.h"

class HtmlTag;

namespace webutil {
namespace html {

inline constexpr char kMetaFragmentAttrName[] = "fragment";

// The content of a meta tag whose name (or, without a name, http-equiv)
// is name, ignoring case; null otherwise.
const char* GetMeta(HtmlTag* tag, const char* name);
// The directive of a robots meta tag (name beginning "robot" or
// "tavrelbot"), or null; *is_crawler_specific (may be null) tells which.
const char* GetMetaRobots(HtmlTag* tag, bool* is_crawler_specific);
// The robots directive includes value or "none".
bool MetaHasRobotsValue(HtmlTag* tag, const char* value);
bool MetaHasNoArchiveTag(HtmlTag* tag, bool* is_crawler_specific);
// Some token of attr_value (tokens split at bytes other than ASCII letters
// and digits) starts with keyword, ignoring case, followed by a separator
// or the end.
bool AttrIncludesKeyword(const StringPiece& attr_value, const StringPiece& keyword);

// A refresh meta tag: *refresh_time gets the delay in whole seconds
// (rounded), *url the target (cleared when none). False when the tag is
// no refresh tag or its content is malformed; the outputs are then left as
// the content was read so far.
bool MetaIsRefresh(HtmlTag* tag, int* refresh_time, std::string* url);
// As above, copying at most urllen - 1 bytes of the target and a NUL.
bool MetaIsRefresh(HtmlTag* tag, int* refresh_time, char* url, int urllen);

// name="fragment" content="!" (blanks around "!" allowed).
bool MetaIsFragment(HtmlTag* tag);

}  // namespace html
}  // namespace webutil

#endif  // WEBUTIL_HTML_META_TAG_H_
