#include "base/request_priority.h"

#include <sstream>
#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("the default request priority is user facing and critical") {
  const base::RequestPriority p;
  EXPECT(p == base::RequestPriority(4, true));
  EXPECT_EQ(p.request_class(), 4);
  EXPECT(p.is_critical());
  EXPECT(base::RequestPriority(4, false) < p);
  EXPECT(p < base::RequestPriority(6, false));
  EXPECT_FALSE(p < p);
}

TEST_CASE("setting one part of a request priority keeps the other") {
  base::RequestPriority p(2, true);
  p.set_request_class(6);
  EXPECT_EQ(p.request_class(), 6);
  EXPECT(p.is_critical());
  p.set_is_critical(false);
  EXPECT_EQ(p.request_class(), 6);
  EXPECT_FALSE(p.is_critical());
  base::RequestPriority q(0, true);
  p.Swap(&q);
  EXPECT(p == base::RequestPriority(0, true));
  EXPECT(q == base::RequestPriority(6, false));
}

TEST_CASE("a request priority prints its class name and whether it is critical") {
  struct Case {
    int byte;
    const char* text;
  };
  const Case cases[] = {
      {9, "USER_FACING:critical"}, {0, "BEST_EFFORT:non-critical"}, {2, ":non-critical"},
      {5, "TRANSFER:critical"},    {12, "CONTROL:non-critical"},    {255, ":critical"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.byte);
    std::ostringstream os;
    os << base::RequestPriority(c.byte >> 1, (c.byte & 1) != 0);
    EXPECT_EQ(os.str(), c.text);
  }
}

}  // namespace
