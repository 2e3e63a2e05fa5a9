#include "net/http/httpserverrequest.h"

#include <limits.h>

#include "webutil/url/url.h"

HTTPServerRequest::HTTPServerRequest() : input_(65536, 0, 0) {}

HTTPServerRequest::~HTTPServerRequest() = default;

void HTTPServerRequest::uri(URL* url) const { *url = URL(input_headers_.uri_as_str()); }

const char* HTTPServerRequest::uri_as_str() const { return input_headers_.uri_as_str(); }

HTTPHeaders* HTTPServerRequest::input_headers() const { return &input_headers_; }

IOBuffer* HTTPServerRequest::input() { return &input_; }

int HTTPServerRequest::input_length() const {
  const int64 n = input_.Length();
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}
