// AJAX crawl URLs: a page whose state lives in a "#!" fragment is served
// to crawlers under an equivalent URL that carries the fragment in the
// query parameter "_escaped_fragment_". These functions test for either
// form and convert between them.
//
//   URL url("http://example.com/p#!k=v");
//   webutil::TransformToAjaxCrawlUrl(&url);  // ...p?_escaped_fragment_=k=v
//
// Stateless; the URL or string passed in must not be shared during a call.
#ifndef WEBUTIL_URL_AJAXURL_H_
#define WEBUTIL_URL_AJAXURL_H_

#include <string>

#include "strings/stringpiece.h"

class URL;

namespace webutil {

inline constexpr char kAjaxFragmentPrefix[] = "!";
inline constexpr char kAjaxFragmentParameterName[] = "_escaped_fragment_";

// The first "#" of the text is followed by "!".
bool HasHashBangFragment(StringPiece url);
// The last query parameter of the text is "_escaped_fragment_=...".
bool HasEscapedFragment(StringPiece url);

// Moves a "#!" fragment into the query, in place. True also when there is
// nothing to move; false for an invalid URL, one that already has the
// parameter, or one that cannot be assembled after the change (the change
// then stays).
bool TransformToAjaxCrawlUrl(URL* url);
// The same, also for fragments without "!" (not starting with "#").
bool TransformLegacyAjaxUrlToAjaxCrawlUrl(URL* url);
// The hash-bang form of a crawlable URL text; a text without the parameter
// is copied unchanged.
bool TransformToAjaxFragmentUrl(StringPiece url, std::string* out);

}  // namespace webutil

#endif  // WEBUTIL_URL_AJAXURL_H_
