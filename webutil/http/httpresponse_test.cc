#include "webutil/http/httpresponse.h"

#include <string.h>

#include <string>
#include <vector>

#include "base/log_severity.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace {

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
  testing::LogLines log;
  for (const Case& c : cases) {
    CAPTURE(c.code);
    EXPECT_EQ(std::string(HTTPResponse::GetReasonPhrase(
                  static_cast<HTTPResponse::ResponseCode>(c.code))),
              c.phrase);
  }
  EXPECT(log.lines().empty());
}

TEST_CASE("an unknown code reads Internal Server Error and is logged at the flag's severity") {
  {
    testing::LogLines log;
    EXPECT_EQ(std::string(HTTPResponse::GetReasonPhrase(
                  static_cast<HTTPResponse::ResponseCode>(306))),
              "Internal Server Error");
    const std::vector<testing::LogLines::Line> lines = log.entries();
    REQUIRE_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, base_logging::ERROR);
    EXPECT_EQ(lines[0].text, "Unknown response code 306");
  }
  FLAGS_log_error_for_unknown_response_codes = false;
  {
    testing::LogLines log;
    HTTPResponse::GetReasonPhrase(HTTPResponse::RC_UNDEFINED);
    const std::vector<testing::LogLines::Line> lines = log.entries();
    REQUIRE_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, base_logging::INFO);
    EXPECT_EQ(lines[0].text, "Unknown response code 0");
  }
  FLAGS_log_error_for_unknown_response_codes = true;
}

}  // namespace
