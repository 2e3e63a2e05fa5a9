#include "webutil/http/httpheaders.h"

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("header lines are found by name without regard to case") {
  HTTPHeaders h;
  EXPECT(h.GetHeader(HTTPHeaders::CONTENT_TYPE) == nullptr);
  EXPECT(h.GetHeader(nullptr) == nullptr);
  h.AddNewHeader("content-type", "a");
  h.AddNewHeader("X", "1");
  h.AddNewHeader("Content-Type", "b");
  EXPECT_EQ(std::string(h.GetHeader("CONTENT-TYPE")), "a");
  EXPECT_EQ(std::string(h.SetHeader("Content-Type", "c", HTTPHeaders::NO_OVERWRITE)), "a");
  EXPECT_EQ(std::string(h.SetHeader("Content-Type", "d", HTTPHeaders::OVERWRITE)), "d");
  EXPECT_EQ(std::string(h.SetHeader("Content-Type", "e", HTTPHeaders::APPEND)), "d");
  h.set_protocol(HTTPHeaders::PROTO_POST);
  EXPECT_EQ(h.protocol(), 2);
  EXPECT_EQ(HTTPHeaders::PROTO_PATCH, 32);
}

}  // namespace
