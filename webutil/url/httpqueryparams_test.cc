#include "webutil/url/httpqueryparams.h"

#include <locale.h>

#include <string>

#include "net/http/httpserverrequest.h"
#include "testing/test.h"
#include "webutil/url/url.h"

namespace webutil_url {
namespace {

TEST_CASE("URL query parameters are read by name and index") {
  HTTPServerRequest request;
  request.input_headers()->set_uri("/p?a=1&a=2&b=");
  request.input_headers()->set_protocol(HTTPHeaders::PROTO_GET);
  HTTPQueryParams params(&request);
  EXPECT_FALSE(params.is_form_post());
  EXPECT_EQ(std::string(params.GetQueryComponent("a")), "1");
  EXPECT_EQ(std::string(params.GetLastQueryComponent("a")), "2");
  EXPECT(params.GetNthQueryComponent("a", 5) == nullptr);
  EXPECT_EQ(std::string(params.GetNthQueryComponent("a", -3)), "1");
  EXPECT_EQ(std::string(params.GetQueryComponent("b")), "");
  EXPECT(params.GetQueryComponent("c") == nullptr);
  EXPECT_EQ(std::string(params.GetQueryComponentDefault("c", "d")), "d");
  std::vector<StringPiece> keys = params.GetKeys();
  REQUIRE(keys.size() == 2u);
  EXPECT_EQ(keys[0], "a");
  HTTPQueryParams none(static_cast<const HTTPServerRequest*>(nullptr));
  EXPECT(none.GetKeys().empty());
}

TEST_CASE("form POST bodies are parsed when form-encoded and not too large") {
  struct Case {
    const char* content_type;
    size_t body_size;  // 0: the body "x=a+b%21"
    bool form_post;
    bool parsed;
  };
  const Case kCases[] = {
      {"application/x-www-form-urlencoded; charset=UTF-8", 0, true, true},
      {"Application/X-WWW-Form-Urlencoded", 0, true, true},
      {"text/plain", 0, false, false},
      {nullptr, 0, false, false},
      {"application/x-www-form-urlencoded", 5000001, true, false},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.body_size);
    HTTPServerRequest request;
    request.input_headers()->set_uri("/p?u=1");
    request.input_headers()->set_protocol(HTTPHeaders::PROTO_POST);
    if (c.content_type != nullptr) {
      request.input_headers()->SetHeader(HTTPHeaders::CONTENT_TYPE, c.content_type,
                                         HTTPHeaders::OVERWRITE);
    }
    std::string body = "x=a+b%21";
    if (c.body_size != 0) body = "x=" + std::string(c.body_size - 2, 'y');
    request.input()->WriteString(body);
    HTTPQueryParams params(&request);
    EXPECT_EQ(params.is_form_post(), c.form_post);
    EXPECT_EQ(std::string(params.GetQueryComponent("u")), "1");
    if (c.parsed) {
      EXPECT_EQ(std::string(params.GetQueryComponent("x")), "a b!");
    } else {
      EXPECT(params.GetQueryComponent("x") == nullptr);
    }
  }
}

TEST_CASE("URL parameters come before those of the query text") {
  URL url("http://h/p?k=url");
  HTTPQueryParams params(&url, "k=form&z=%7E");
  EXPECT_EQ(std::string(params.GetQueryComponent("k")), "url");
  EXPECT_EQ(std::string(params.GetLastQueryComponent("k")), "form");
  EXPECT_EQ(std::string(params.GetQueryComponent("z")), "~");
}

TEST_CASE("typed getters fall back to the default") {
  HTTPQueryParams params(nullptr,
                         "i=12&j=12abc&e=&big=99999999999&l=-9000000000&f=2.5&g=2.5x&"
                         "b1=on&b2=yes&b3=TRUE&b4=1&b5=y&b6=off&b7=no&b8=false&b9=0");
  EXPECT_EQ(params.GetIntQueryComponentDefault("i", 7), 12);
  EXPECT_EQ(params.GetIntQueryComponentDefault("j", 7), 7);
  EXPECT_EQ(params.GetIntQueryComponentDefault("e", 7), 7);
  EXPECT_EQ(params.GetIntQueryComponentDefault("missing", 7), 7);
  EXPECT_EQ(params.GetIntQueryComponentDefault("big", 7), 2147483647);
  EXPECT_EQ(params.GetInt64QueryComponentDefault("l", 7), -9000000000LL);
  EXPECT_EQ(params.GetInt64QueryComponentDefault("j", 7), 7);
  EXPECT_EQ(params.GetFloatQueryComponentDefault("g", 1.f), 1.f);
  // The C locale, whatever the process has set.
  const char* old = setlocale(LC_NUMERIC, nullptr);
  std::string saved = old != nullptr ? old : "C";
  setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(params.GetDoubleQueryComponentDefault("f", 1), 2.5);
  EXPECT_EQ(params.GetFloatQueryComponentDefault("f", 1.f), 2.5f);
  setlocale(LC_NUMERIC, saved.c_str());
  const struct {
    const char* name;
    bool want;
  } kBools[] = {{"b1", true},  {"b2", true},  {"b3", true},  {"b4", true}, {"b5", true},
                {"b7", false}, {"b8", false}, {"b9", false}};
  for (const auto& b : kBools) {
    CAPTURE(b.name);
    EXPECT_EQ(params.GetBoolQueryComponentDefault(b.name, !b.want), b.want);
  }
  EXPECT(params.GetBoolQueryComponentDefault("b6", true));
  EXPECT_FALSE(params.GetBoolQueryComponentDefault("b6", false));
}

TEST_CASE("a validator keeps pairs out of the dictionary") {
  HTTPQueryParams params;
  params.SetValidator([](const char* name, const char*) { return name[0] != '_'; });
  params.InitFromUrl(nullptr, "_secret=1&a=1");
  EXPECT(params.GetQueryComponent("_secret") == nullptr);
  params.SetQueryComponent("_x", "1");
  EXPECT(params.GetQueryComponent("_x") == nullptr);
  params.SetQueryComponent("a", "2");
  EXPECT_EQ(std::string(params.GetQueryComponent("a")), "2");
  EXPECT_FALSE(params.IsValidParam(nullptr, "v"));
  HTTPQueryParams copy;
  copy = params;
  copy.SetQueryComponent("_y", "1");
  EXPECT(copy.GetQueryComponent("_y") == nullptr);
}

TEST_CASE("the escaped query string lists names in order, values as added") {
  HTTPQueryParams params(nullptr, "b=3&a=1&a=2&s=x+y%26");
  EXPECT_EQ(params.GetEscapedQueryString(), "a=1&a=2&b=3&s=x+y%26");
}

}  // namespace
}  // namespace webutil_url
