#include "net/proto2/public/repeated_field.h"

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("RepeatedField adds, reads and clears in order") {
  proto2::RepeatedField<unsigned long long> field;
  EXPECT_EQ(field.size(), 0);
  field.Add(7);
  field.Add(~0ull);
  EXPECT_EQ(field.size(), 2);
  EXPECT_EQ(field.Get(0), 7u);
  EXPECT_EQ(field.Get(1), ~0ull);
  EXPECT_DEATH(field.Get(2), "index < size()");
  field.Clear();
  EXPECT_EQ(field.size(), 0);
}

}  // namespace
