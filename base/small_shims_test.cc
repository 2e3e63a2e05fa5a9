#include "base/small_shims.h"

#include <string.h>

#include <new>

#include "testing/test.h"

namespace {

class FixedSource : public SysAllocator {
 public:
  void* Alloc(size_t size, size_t* actual_size, size_t) override {
    *actual_size = size;
    return block_;
  }

 private:
  char block_[64];
};

TEST_CASE("a memory source reports empty statistics unless it has its own") {
  FixedSource source;
  char stats[8];
  memset(stats, 'x', sizeof stats);
  source.GetStats(stats, sizeof stats);
  EXPECT_EQ(stats[0], '\0');
  size_t actual = 0;
  EXPECT_NE(source.Alloc(16, &actual, 8), nullptr);
  EXPECT_EQ(actual, 16u);
  DoNothing();
}

TEST_CASE("the sized deletes release what new made") {
  int* one = new int(5);
  ::operator delete(one, sizeof(int));
  int* many = new int[7];
  ::operator delete[](many, 7 * sizeof(int));
}

}  // namespace
