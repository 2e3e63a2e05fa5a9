#include "util/vorl/heapqueue.h"

#include <stdint.h>

#include <utility>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("an unbounded HeapQueue accepts everything and tops with the greatest pair") {
  HeapQueue<std::pair<int64_t, int>> q;
  EXPECT(q.empty());
  EXPECT(q.push({5, 1}));
  EXPECT(q.push({7, 0}));
  EXPECT(q.push({7, 3}));
  EXPECT(q.push({-1, 9}));
  EXPECT_EQ(q.size(), 4);
  EXPECT(q.top() == std::make_pair<int64_t, int>(7, 3));
  q.pop();
  EXPECT(q.top() == std::make_pair<int64_t, int>(7, 0));
  q.pop();
  EXPECT(q.top() == std::make_pair<int64_t, int>(5, 1));
}

TEST_CASE("a bounded HeapQueue keeps its smallest elements") {
  HeapQueue<int> q(3);
  for (int v : {5, 1, 9}) EXPECT(q.push(v));
  EXPECT_FALSE(q.push(10));  // not smaller than the top
  EXPECT(q.push(2));         // replaces 9
  EXPECT_EQ(q.size(), 3);
  EXPECT_EQ(q.top(), 5);
}

TEST_CASE("top and pop on an empty HeapQueue are fatal") {
  EXPECT_DEATH(HeapQueue<int>().pop(), "Check failed: !heap_.empty() ");
  EXPECT_DEATH((void)HeapQueue<int>().top(), "Check failed: !heap_.empty() ");
}

}  // namespace
