#include "net/http/httpserverrequest.h"

#include <string>

#include "testing/test.h"
#include "webutil/url/url.h"

namespace {

TEST_CASE("a request gives its URI, headers and body") {
  HTTPServerRequest request;
  request.input_headers()->set_uri("http://h/p?q=1");
  URL url;
  request.uri(&url);
  EXPECT_EQ(std::string(url.path()), "/p");
  EXPECT_EQ(std::string(request.uri_as_str()), "http://h/p?q=1");
  EXPECT_EQ(request.input_length(), 0);
  request.input()->WriteString("body");
  EXPECT_EQ(request.input_length(), 4);
}

}  // namespace
