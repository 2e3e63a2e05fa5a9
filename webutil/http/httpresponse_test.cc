#include "webutil/http/httpresponse.h"

#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/log_severity.h"
#include "base/log_sink.h"
#include "testing/test.h"

namespace {

class Collector : public LogSink {
 public:
  Collector() { AddLogSink(this); }
  ~Collector() override { RemoveLogSink(this); }
  void Send(const Entry& e) override {
    lines.push_back(std::to_string(e.severity) + " " + std::string(e.text, e.text_length));
  }
  std::vector<std::string> lines;
};

TEST_CASE("reason phrases come from the table; 307 reads OK") {
  struct Case {
    int code;
    const char* phrase;
  };
  const Case cases[] = {
      {100, "Continue"},         {200, "OK"},
      {250, "Low On Storage Space"}, {307, "OK"},
      {404, "Not Found"},        {418, "I'm a Teapot"},
      {429, "Too Many Requests"}, {499, "Client Closed Request"},
      {504, "Gateway Time-out"}, {551, "Option Not Supported"},
  };
  Collector log;
  for (const Case& c : cases) {
    CAPTURE(c.code);
    EXPECT_EQ(std::string(HTTPResponse::GetReasonPhrase(
                  static_cast<HTTPResponse::ResponseCode>(c.code))),
              c.phrase);
  }
  EXPECT(log.lines.empty());
}

TEST_CASE("an unknown code reads Internal Server Error and is logged at the flag's severity") {
  {
    Collector log;
    EXPECT_EQ(std::string(HTTPResponse::GetReasonPhrase(
                  static_cast<HTTPResponse::ResponseCode>(306))),
              "Internal Server Error");
    REQUIRE_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "2 Unknown response code 306");
  }
  FLAGS_log_error_for_unknown_response_codes = false;
  {
    Collector log;
    HTTPResponse::GetReasonPhrase(HTTPResponse::RC_UNDEFINED);
    REQUIRE_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "0 Unknown response code 0");
  }
  FLAGS_log_error_for_unknown_response_codes = true;
}

}  // namespace
