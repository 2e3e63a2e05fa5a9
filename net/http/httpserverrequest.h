// HTTPServerRequest: one HTTP request as a handler sees it: the request
// headers (with the method and URI) and the body. This form carries what
// request-reading code uses; the reply side and the server's own request
// come with the HTTP server. The accessors are virtual so that a server
// may keep the data elsewhere.
//
// Not thread-safe: a request belongs to the handler running it.
#ifndef NET_HTTP_HTTPSERVERREQUEST_H_
#define NET_HTTP_HTTPSERVERREQUEST_H_

#include "base/macros.h"
#include "iobuffer/iobuffer.h"
#include "webutil/http/httpheaders.h"

class URL;

class HTTPServerRequest {
 public:
  HTTPServerRequest();
  virtual ~HTTPServerRequest();

  // Parses the request URI into *url.
  virtual void uri(URL* url) const;
  virtual const char* uri_as_str() const;
  // May be null for a request without headers.
  virtual HTTPHeaders* input_headers() const;
  virtual IOBuffer* input();
  virtual int input_length() const;

 private:
  mutable HTTPHeaders input_headers_;
  IOBuffer input_;

  DISALLOW_COPY_AND_ASSIGN(HTTPServerRequest);
};

#endif  // NET_HTTP_HTTPSERVERREQUEST_H_
