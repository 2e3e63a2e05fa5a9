#include "util/vorl/chunked_queue.h"

#include <string>
#include <vector>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using Queue4 = vorl::chunked_queue<int, 4, 4>;

template <typename Q>
std::vector<int> Contents(const Q& q) {
  std::vector<int> out;
  for (typename Q::const_iterator it = q.begin(); it != q.end(); ++it) out.push_back(*it);
  return out;
}

TEST_CASE("a new chunked_queue is empty and allocates nothing") {
  const int64_t before = testing::AllocationCount();
  Queue4 q;
  EXPECT(q.empty());
  EXPECT_EQ(q.size(), 0u);
  EXPECT(q.begin() == q.end());
  q.clear();
  EXPECT_EQ(testing::AllocationCount(), before);
}

TEST_CASE("blocks are added one at a time as pushes fill them") {
  Queue4 q;
  const int64_t before = testing::AllocationCount();
  for (int i = 0; i < 4; ++i) q.push_back(i);
  EXPECT_EQ(testing::AllocationCount() - before, 1);
  q.push_back(4);
  EXPECT_EQ(testing::AllocationCount() - before, 2);
  EXPECT_EQ(q.size(), 5u);
  EXPECT_EQ(q.front(), 0);
  EXPECT_EQ(q.back(), 4);
  EXPECT_EQ(Contents(q), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_CASE("block capacities double from the first up to the largest") {
  // A new block starts when the earlier ones hold exactly the sum of their
  // capacities: 2, 4, 8, 16, then 16 again.
  std::vector<size_t> starts;
  size_t sum = 0;
  for (size_t c : {2, 4, 8, 16, 16, 16}) {
    starts.push_back(sum);
    sum += c;
  }
  std::vector<size_t> seen;
  vorl::chunked_queue<int64_t, 2, 16> q;
  for (size_t i = 0; i <= starts.back(); ++i) {
    const int64_t before = testing::AllocationCount();
    q.push_back(static_cast<int64_t>(i));
    if (testing::AllocationCount() != before) seen.push_back(i);
  }
  EXPECT_EQ(seen, starts);
  EXPECT_EQ(vorl::chunked_queue<int64_t, 2, 16>::kBlockSizeMax, 16u);
}

TEST_CASE("a queue drained to empty keeps its block and reuses it") {
  Queue4 q;
  q.push_back(1);
  int* first_slot = &q.front();
  q.pop_front();
  EXPECT(q.empty());
  EXPECT(q.begin() == q.end());
  const int64_t before = testing::AllocationCount();
  for (int round = 0; round < 100; ++round) {
    q.push_back(round);
    q.push_back(round + 1);
    q.pop_front();
    q.pop_front();
  }
  EXPECT_EQ(testing::AllocationCount(), before);
  q.push_back(7);
  EXPECT_EQ(&q.front(), first_slot);
}

TEST_CASE("popping past a block's end frees it at once") {
  Queue4 q;
  for (int i = 0; i < 6; ++i) q.push_back(i);
  const int64_t freed = testing::DeallocationCount();
  for (int i = 0; i < 3; ++i) q.pop_front();
  EXPECT_EQ(testing::DeallocationCount(), freed);
  q.pop_front();
  EXPECT_EQ(testing::DeallocationCount(), freed + 1);
  EXPECT_EQ(q.front(), 4);
  EXPECT_EQ(Contents(q), (std::vector<int>{4, 5}));
}

TEST_CASE("clear keeps the head block and frees the rest") {
  Queue4 q;
  q.push_back(0);
  int* head_slot = &q.front();
  for (int i = 1; i < 10; ++i) q.push_back(i);  // three blocks
  const int64_t freed = testing::DeallocationCount();
  q.clear();
  EXPECT_EQ(testing::DeallocationCount() - freed, 2);
  EXPECT(q.empty());
  EXPECT(q.begin() == q.end());
  const int64_t before = testing::AllocationCount();
  q.push_back(42);
  EXPECT_EQ(&q.front(), head_slot);
  for (int i = 0; i < 3; ++i) q.push_back(i);
  EXPECT_EQ(testing::AllocationCount(), before);
}

TEST_CASE("iteration over a full tail block stops at its limit") {
  Queue4 q;
  for (int i = 0; i < 8; ++i) q.push_back(i);
  EXPECT_EQ(Contents(q), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  int n = 0;
  for (int& v : q) {
    v *= 10;
    ++n;
  }
  EXPECT_EQ(n, 8);
  EXPECT_EQ(q.back(), 70);
}

TEST_CASE("references from push_back stay valid while the queue grows") {
  vorl::chunked_queue<std::string, 2, 2> q;
  std::string& first = q.push_back("first");
  for (int i = 0; i < 50; ++i) q.push_back(std::string(30, 'x'));
  q.emplace_back(3, 'y');
  EXPECT_EQ(first, "first");
  EXPECT_EQ(&first, &q.front());
  EXPECT_EQ(q.back(), "yyy");
}

TEST_CASE("elements are destroyed once by pop, clear and destruction") {
  struct Counted {
    int* destroyed;
    ~Counted() { ++*destroyed; }
  };
  int destroyed = 0;
  {
    vorl::chunked_queue<Counted, 2, 2> q;
    for (int i = 0; i < 7; ++i) q.push_back(Counted{&destroyed});
    destroyed = 0;  // the temporaries
    q.pop_front();
    EXPECT_EQ(destroyed, 1);
    q.clear();
    EXPECT_EQ(destroyed, 7);
    for (int i = 0; i < 5; ++i) q.push_back(Counted{&destroyed});
    destroyed = 0;
  }
  EXPECT_EQ(destroyed, 5);
}

TEST_CASE("swap exchanges blocks, cursors and counts") {
  Queue4 a;
  Queue4 b;
  for (int i = 0; i < 5; ++i) a.push_back(i);
  const int64_t before = testing::AllocationCount();
  a.swap(b);
  EXPECT_EQ(testing::AllocationCount(), before);
  EXPECT(a.empty());
  EXPECT(a.begin() == a.end());
  EXPECT_EQ(b.size(), 5u);
  EXPECT_EQ(Contents(b), (std::vector<int>{0, 1, 2, 3, 4}));
  a.push_back(9);
  EXPECT_EQ(Contents(a), (std::vector<int>{9}));
}

TEST_CASE("front, back and pop_front on an empty queue are fatal") {
  EXPECT_DEATH(Queue4().front(), "Check failed: !empty() ");
  EXPECT_DEATH(Queue4().back(), "Check failed: !empty() ");
  EXPECT_DEATH(Queue4().pop_front(), "Check failed: !empty() ");
}

}  // namespace
