#include "util/hash/hash_functors.h"

#include "testing/test.h"

namespace {

TEST_CASE("the trivial hash of a bool is 0 or 1") {
  util_hash::TrivialHashBase<bool> h;
  EXPECT_EQ(h(false), 0u);
  EXPECT_EQ(h(true), 1u);
}

}  // namespace
