#include "util/vorl/circularbuffer.h"

#include <memory>
#include <vector>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

std::vector<int> Contents(const CircularBuffer<int>& b) {
  std::vector<int> out;
  for (const int& v : b) out.push_back(v);
  return out;
}

TEST_CASE("a buffer of capacity 0 drops every push and allocates nothing") {
  const int64_t before = testing::AllocationCount();
  CircularBuffer<int> b;
  b.push_back(1);
  b.push_front(2);
  const int64_t after = testing::AllocationCount();
  EXPECT(b.empty());
  EXPECT(b.full());
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT(b.begin() == b.end());
  EXPECT_EQ(after, before);
}

TEST_CASE("a full buffer overwrites its oldest element at the end it is pushed from") {
  CircularBuffer<int> b(3);
  for (int v : {1, 2, 3, 4}) b.push_back(v);
  EXPECT_EQ(Contents(b), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(b.front(), 2);
  EXPECT(b.full());
  b.push_front(1);
  EXPECT_EQ(Contents(b), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(b.size(), 3u);
}

TEST_CASE("pops empty the buffer and the next push reuses the slot they left") {
  CircularBuffer<int> b(3);
  for (int v : {1, 2, 3, 4, 5}) b.push_back(v);  // start is now 2
  EXPECT_EQ(b.pop_front(), 3);
  EXPECT_EQ(b.pop_front(), 4);
  EXPECT_EQ(b.pop_front(), 5);
  EXPECT(b.empty());
  EXPECT(b.begin() == b.end());
  const int64_t before = testing::AllocationCount();
  b.push_back(6);
  const int64_t after = testing::AllocationCount();
  EXPECT_EQ(after, before);
  EXPECT_EQ(&b.front(), &b.at_absolute(2));
}

TEST_CASE("iteration wraps from the last slot to slot 0, oldest first") {
  CircularBuffer<int> b(4);
  for (int v = 0; v < 6; ++v) b.push_back(v);  // slots: 4 5 2 3, start 2
  EXPECT_EQ(Contents(b), (std::vector<int>{2, 3, 4, 5}));
  CircularBuffer<int>::iterator it = b.begin();
  it += 2;
  EXPECT_EQ(*it, 4);
  EXPECT_EQ(it.logical_pos(), 2u);
  EXPECT_EQ(*(it - 1), 3);
  it += 2;
  EXPECT(it == b.end());
  EXPECT_EQ(it.logical_pos(), 4u);
  it -= 4;
  EXPECT(it == b.begin());
}

TEST_CASE("stepping an iterator outside the elements is fatal") {
  struct Case {
    const char* name;
    void (*body)();
    const char* text;
  };
  const Case cases[] = {
      {"past the end",
       [] {
         CircularBuffer<int> b(3);
         b.push_back(1);
         b.push_back(2);
         CircularBuffer<int>::iterator it = b.begin();
         it += 3;
       },
       "Check failed: logical <= cb_->size() (3 vs. 2) bad Incr by n=3 from 0"},
      {"before the front",
       [] {
         CircularBuffer<int> b(3);
         b.push_back(1);
         CircularBuffer<int>::iterator it = b.begin();
         it -= 1;
       },
       "bad Incr by n=-1 from 0"},
      {"pop on empty", [] { CircularBuffer<int>(2).pop_front(); }, "Check failed: size_ > 0 (0 vs. 0)"},
      {"logical position beyond the elements",
       [] { CircularBuffer<int>(2).logical_to_absolute(0); }, "Check failed: logical < size_ (0 vs. 0)"},
      {"absolute position beyond the slots", [] { CircularBuffer<int>(2).nextpos(2); },
       "Check failed: absolute < capacity_ (2 vs. 2)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const testing::ChildResult r = testing::RunInChild(c.body);
    EXPECT_MESSAGE(testing::DiedWith(r, c.text), r.Describe());
  }
}

TEST_CASE("a full buffer of owning pointers destroys the object it overwrites") {
  struct Counted {
    explicit Counted(int* d) : destroyed(d) {}
    ~Counted() { ++*destroyed; }
    int* destroyed;
  };
  int destroyed = 0;
  {
    CircularBuffer<std::unique_ptr<Counted>> b(2);
    b.push_back(std::make_unique<Counted>(&destroyed));
    b.push_back(std::make_unique<Counted>(&destroyed));
    EXPECT_EQ(destroyed, 0);
    b.push_back(std::make_unique<Counted>(&destroyed));
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 3);
}

TEST_CASE("clear destroys the elements and keeps the storage") {
  CircularBuffer<std::vector<int>> b(2);
  b.push_back(std::vector<int>(3, 1));
  b.push_back(std::vector<int>(3, 2));
  b.clear();
  EXPECT(b.empty());
  EXPECT_EQ(b.capacity(), 2u);
  const int64_t before = testing::AllocationCount();
  b.push_back(std::vector<int>());
  b.push_front(std::vector<int>());
  const int64_t after = testing::AllocationCount();
  EXPECT_EQ(after, before);
}

TEST_CASE("swap exchanges capacity, storage and contents") {
  CircularBuffer<int> a(2), b(5);
  a.push_back(1);
  b.push_back(7);
  b.push_back(8);
  a.swap(b);
  EXPECT_EQ(a.capacity(), 5u);
  EXPECT_EQ(Contents(a), (std::vector<int>{7, 8}));
  EXPECT_EQ(Contents(b), (std::vector<int>{1}));
}

}  // namespace
