// HTTPHeaders: the request line facts and the header lines of an HTTP
// request or reply. This form holds the method, the request URI and the
// header lines, set by program; parsing from the wire, joined values and
// the rest of the header API come with the HTTP protocol layer.
//
//   HTTPHeaders h;
//   h.set_protocol(HTTPHeaders::PROTO_POST);
//   h.SetHeader(HTTPHeaders::CONTENT_TYPE, "text/plain", HTTPHeaders::OVERWRITE);
//
// Not thread-safe: one owner at a time.
#ifndef WEBUTIL_HTTP_HTTPHEADERS_H_
#define WEBUTIL_HTTP_HTTPHEADERS_H_

#include <string>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

class HTTPHeaders {
 public:
  enum Protocol {
    PROTO_UNKNOWN = 0,
    PROTO_GET, PROTO_POST, PROTO_HEAD, PROTO_TAVREL, PROTO_PUT, PROTO_DELETE, PROTO_PROPFIND,
    PROTO_PROPPATCH, PROTO_MKCOL, PROTO_COPY, PROTO_MOVE, PROTO_LOCK, PROTO_UNLOCK, PROTO_TRACE,
    PROTO_OPTIONS, PROTO_CONNECT, PROTO_ICP_QUERY, PROTO_PURGE, PROTO_VERSION_CONTROL,
    PROTO_REPORT, PROTO_CHECKOUT, PROTO_CHECKIN, PROTO_UNCHECKOUT, PROTO_MKWORKSPACE,
    PROTO_UPDATE, PROTO_LABEL, PROTO_MERGE, PROTO_BASELINE_CONTROL, PROTO_MKACTIVITY, PROTO_ACL,
    PROTO_MKCALENDAR, PROTO_PATCH,
  };
  // Modes of SetHeader.
  enum { NO_OVERWRITE = 1, APPEND = 2, OVERWRITE = 3 };

  static const char CONTENT_TYPE[];

  HTTPHeaders() = default;

  Protocol protocol() const { return protocol_; }
  void set_protocol(Protocol p) { protocol_ = p; }
  // The request URI: absolute, or the request target as sent.
  const char* uri_as_str() const { return uri_.c_str(); }
  void set_uri(StringPiece uri) { uri_.assign(uri.data(), uri.size()); }

  // Without a line of that name, appends one. Otherwise NO_OVERWRITE keeps
  // the existing value, APPEND adds a further line and OVERWRITE replaces
  // every line of the name by one, where the first stood. Returns the
  // first value of the name after the call.
  const char* SetHeader(StringPiece name, StringPiece value, int mode);
  void AddNewHeader(const StringPiece& name, const StringPiece& value) {
    SetHeader(name, value, APPEND);
  }
  // The value of the first line of that name (case ignored), or null.
  const char* GetHeader(const char* name) const;

 private:
  Protocol protocol_ = PROTO_UNKNOWN;
  std::string uri_;
  std::vector<std::pair<std::string, std::string>> lines_;
};

#endif  // WEBUTIL_HTTP_HTTPHEADERS_H_
