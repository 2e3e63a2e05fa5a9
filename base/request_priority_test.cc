#include "base/request_priority.h"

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

}  // namespace
