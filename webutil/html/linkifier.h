// Linkifier: makes the web, FTP and mail addresses and the news message IDs
// in HTML text into links. The text must already be HTML-escaped: quotes
// and angle brackets appear as "&quot;", "&lt;" and "&gt;", which end an
// address. Each address is wrapped in one A element; all other text is
// copied unchanged.
//
//   std::string out;
//   Linkifier::LinkifyString("Visit www.example.com.", &out);
//   // Visit <a href="http://www.example.com">www.example.com</a>.
//
// Stateless: any number of threads may linkify at once.
#ifndef WEBUTIL_HTML_LINKIFIER_H_
#define WEBUTIL_HTML_LINKIFIER_H_

#include <string>

class Linkifier {
 public:
  // Writes the linkified form of src into dst, at most dstlen - 1 bytes
  // (output beyond that is dropped), unterminated; returns the bytes
  // written.
  static int Linkify(const char* src, int srclen, char* dst, int dstlen);
  // Replaces *out with the linkified form of in (cut at 8 times its
  // length); returns the output's length.
  static int LinkifyString(const std::string& in, std::string* out);
};

#endif  // WEBUTIL_HTML_LINKIFIER_H_
