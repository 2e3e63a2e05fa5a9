// webutil::HTMLPage: one HTML page collected in sections (head, body, end
// of body, onload handlers) by writers that need not know of one another,
// and assembled whole when the page is finished. Per-page properties let
// such writers share state (the script tables number themselves there).
//
// Everything handed to a page is HTML already: the page escapes nothing.
// Escape user text with webutil/html/tagutils.h first.
//
// A page belongs to the thread that builds the reply; it has no lock.
#ifndef WEBUTIL_IO_HTMLPAGE_H_
#define WEBUTIL_IO_HTMLPAGE_H_

#include <string>
#include <unordered_map>

#include "base/macros.h"
#include "strings/cord.h"
#include "strings/stringpiece.h"

class IOBuffer;

namespace webutil {

class HTMLPage {
 public:
  // An empty title writes no title element.
  explicit HTMLPage(const StringPiece& title);
  ~HTMLPage();

  Cord* head() { return &head_; }
  Cord* body() { return &body_; }

  // Appends the status pages' global-information block to the body.
  void AddGlobalInfo();
  // A full-width banner; unlike the status-page banner no line break
  // follows it.
  void AddBanner(StringPiece text);
  // Adds a statement to the body's onload attribute.
  void AddOnload(const StringPiece& script);
  // HTML written after the body, for scripts that need the whole body.
  void AddToEndOfBody(const StringPiece& html);

  // The assembled page; the page itself is left unchanged.
  Cord GetContents() const;
  void AppendContentsTo(IOBuffer* out) const;

  void SetProperty(const std::string& name, const std::string& value);
  // "" when the property was never set; never creates one.
  std::string GetProperty(const std::string& name) const;
  bool ContainsProperty(const std::string& name) const;

 private:
  std::string title_;
  Cord onload_;
  Cord head_;
  Cord body_;
  Cord end_of_body_;
  std::unordered_map<std::string, std::string> properties_;

  DISALLOW_COPY_AND_ASSIGN(HTMLPage);
};

}  // namespace webutil

#endif  // WEBUTIL_IO_HTMLPAGE_H_
