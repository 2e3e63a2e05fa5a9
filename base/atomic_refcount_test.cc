#include "base/atomic_refcount.h"

#include <thread>
#include <vector>

#include "testing/death.h"

namespace {

TEST_CASE("decrements tell whether the count is still above zero") {
  struct Case {
    Atomic32 start;
    Atomic32 decrement;
    bool nonzero;
    Atomic32 after;
  } cases[] = {{1, 1, false, 0}, {2, 1, true, 1}, {5, 5, false, 0},
               {5, 2, true, 3}};
  for (const Case& c : cases) {
    CAPTURE(c.start);
    CAPTURE(c.decrement);
    Atomic32 count = c.start;
    EXPECT_EQ(base::RefCountDecN(&count, c.decrement), c.nonzero);
    EXPECT_EQ(count, c.after);
    AtomicWord wide = c.start;
    EXPECT_EQ(base::RefCountDecN(&wide, AtomicWord{c.decrement}), c.nonzero);
  }
  Atomic32 one = 1;
  EXPECT_FALSE(base::RefCountDec(&one));
  AtomicWord two = 2;
  EXPECT(base::RefCountDec(&two));
}

TEST_CASE("RefCountIsOne is true only for one") {
  for (Atomic32 value : {0, 1, 2}) {
    CAPTURE(value);
    EXPECT_EQ(base::RefCountIsOne(&value), value == 1);
  }
}

TEST_CASE("concurrent holders count up and down to zero exactly once") {
  Atomic32 count = 1;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&count] {
      for (int i = 0; i < 10000; ++i) {
        base::RefCountInc(&count);
        base::RefCountIncN(&count, 2);
        base::RefCountDecN(&count, 2);
        base::RefCountDec(&count);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(base::RefCountDec(&count));
  AtomicWord wide = 0;
  base::RefCountInc(&wide);
  base::RefCountIncN(&wide, AtomicWord{3});
  EXPECT_EQ(wide, 4);
}

TEST_CASE("changing a count by zero or less fails its check") {
  EXPECT_DEATH(
      {
        Atomic32 count = 1;
        base::RefCountIncN(&count, 0);
      },
      "Check failed: increment > 0 (0 vs. 0)");
  EXPECT_DEATH(
      {
        AtomicWord count = 1;
        base::RefCountDecN(&count, AtomicWord{-1});
      },
      "Check failed: decrement > 0 (-1 vs. 0)");
}

}  // namespace
