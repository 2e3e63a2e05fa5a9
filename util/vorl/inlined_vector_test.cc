#include "util/vorl/inlined_vector.h"

#include <stddef.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using vorl::InlinedVector;

// Counts the buffers the vectors under test take and give back.
struct AllocationLog {
  int allocations = 0;
  int deallocations = 0;
  size_t last_slots = 0;
};
AllocationLog alloc_log;

template <typename T>
struct CountingAllocator : std::allocator<T> {
  CountingAllocator() = default;
  template <typename U>
  CountingAllocator(const CountingAllocator<U>&) {}  // NOLINT
  template <typename U>
  struct rebind {
    typedef CountingAllocator<U> other;
  };
  T* allocate(size_t n) {
    ++alloc_log.allocations;
    alloc_log.last_slots = n;
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, size_t n) {
    ++alloc_log.deallocations;
    std::allocator<T>::deallocate(p, n);
  }
};

// Counts constructions and destructions, and tells copies from moves.
struct Counted {
  static int live, copies, moves, destroyed;
  static void Reset() { live = copies = moves = destroyed = 0; }
  Counted() : value(0) { ++live; }
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) {
    ++live;
    ++copies;
  }
  Counted(Counted&& o) : value(o.value) {
    ++live;
    ++moves;
  }
  Counted& operator=(const Counted& o) = default;
  ~Counted() {
    --live;
    ++destroyed;
  }
  int value;
};
int Counted::live, Counted::copies, Counted::moves, Counted::destroyed;

template <typename V>
std::vector<int> Values(const V& v) {
  std::vector<int> out;
  for (const auto& e : v) out.push_back(static_cast<int>(e));
  return out;
}

// True when every byte of [p, p + n) is 0xAB.
bool IsFilled(const void* p, size_t n) {
  const unsigned char* bytes = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0xAB) return false;
  }
  return true;
}

template <int N>
size_t CapacityAfterPushes(int pushes) {
  InlinedVector<int, N> v;
  for (int i = 0; i < pushes; ++i) v.push_back(i);
  for (int i = 0; i < pushes; ++i) CHECK_EQ(v[static_cast<size_t>(i)], i);
  return v.capacity();
}

TEST_CASE("an InlinedVector is one word plus the larger of its slots and the heap record") {
  EXPECT_EQ(sizeof(InlinedVector<int, 4>), 8 + 24u);
  EXPECT_EQ(sizeof(InlinedVector<void*, 4>), 8 + 32u);
  EXPECT_EQ(sizeof(InlinedVector<char, 1>), 8 + 24u);
}

TEST_CASE("push_back leaves the inline slots at 2N and doubles from there") {
  struct Case {
    const char* name;
    size_t (*capacity_after)(int);
    int pushes;
    size_t capacity;
  };
  const Case cases[] = {
      {"N=4, 4 elements", &CapacityAfterPushes<4>, 4, 4},
      {"N=4, 5 elements", &CapacityAfterPushes<4>, 5, 8},
      {"N=4, 9 elements", &CapacityAfterPushes<4>, 9, 16},
      {"N=1, 1 element", &CapacityAfterPushes<1>, 1, 1},
      {"N=1, 2 elements", &CapacityAfterPushes<1>, 2, 2},
      {"N=1, 3 elements", &CapacityAfterPushes<1>, 3, 4},
      {"N=47, 48 elements", &CapacityAfterPushes<47>, 48, 94},
      {"N=47, 95 elements", &CapacityAfterPushes<47>, 95, 188},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(c.capacity_after(c.pushes), c.capacity);
  }
}

TEST_CASE("up to N elements take no allocation and growth takes exactly one") {
  alloc_log = AllocationLog();
  {
    InlinedVector<int, 8, CountingAllocator<int>> v;
    for (int i = 0; i < 8; ++i) v.push_back(i);
    EXPECT_EQ(alloc_log.allocations, 0);
    v.push_back(8);
    EXPECT_EQ(alloc_log.allocations, 1);
    EXPECT_EQ(alloc_log.last_slots, 16u);
    v.pop_back();
    v.pop_back();
    EXPECT_EQ(alloc_log.deallocations, 0);
  }
  EXPECT_EQ(alloc_log.deallocations, 1);
}

TEST_CASE("reserve rounds up to N times a power of two and never shrinks") {
  struct Case {
    const char* name;
    int initial;  // elements pushed first
    size_t reserve;
    size_t capacity;
  };
  const Case cases[] = {
      {"reserve(5) on an empty N=4 vector", 0, 5, 8},
      {"reserve(100) on an empty N=4 vector", 0, 100, 128},
      {"reserve(4) on an empty N=4 vector", 0, 4, 4},
      {"reserve(3) on an allocated vector of capacity 8", 5, 3, 8},
      {"reserve(9) on an allocated vector of capacity 8", 5, 9, 16},
      {"reserve(0)", 0, 0, 4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    InlinedVector<int, 4> v;
    for (int i = 0; i < c.initial; ++i) v.push_back(i * 3);
    v.reserve(c.reserve);
    EXPECT_EQ(v.capacity(), c.capacity);
    EXPECT_EQ(v.size(), static_cast<size_t>(c.initial));
    for (int i = 0; i < c.initial; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], i * 3);
  }
}

TEST_CASE("the count constructor value-initialises and allocates exactly n beyond N") {
  InlinedVector<int, 4> inline_count(4);
  EXPECT_EQ(inline_count.capacity(), 4u);
  EXPECT_EQ(Values(inline_count), (std::vector<int>{0, 0, 0, 0}));

  alloc_log = AllocationLog();
  InlinedVector<void*, 4, CountingAllocator<void*>> heap_count(5);
  EXPECT_EQ(alloc_log.allocations, 1);
  EXPECT_EQ(alloc_log.last_slots, 5u);
  EXPECT_EQ(heap_count.capacity(), 5u);
  for (void* p : heap_count) EXPECT(p == nullptr);
  heap_count.push_back(&alloc_log);
  EXPECT_EQ(heap_count.capacity(), 10u);
  EXPECT_EQ(heap_count.back(), static_cast<void*>(&alloc_log));

  InlinedVector<int, 4> empty(0);
  EXPECT(empty.empty());
  EXPECT_EQ(empty.capacity(), 4u);

  struct Record {
    int a;
    double b;
    char c[3];
  };
  InlinedVector<Record, 2> records(3);
  for (const Record& r : records) {
    EXPECT_EQ(r.a, 0);
    EXPECT_EQ(r.b, 0.0);
    EXPECT_EQ(r.c[2], 0);
  }
}

TEST_CASE("resize cuts the tail or appends value-initialised elements") {
  InlinedVector<int, 2> v;
  v.resize(3);
  EXPECT_EQ(v.capacity(), 4u);
  EXPECT_EQ(Values(v), (std::vector<int>{0, 0, 0}));
  v[0] = 7;
  v[2] = 9;
  v.resize(1);
  EXPECT_EQ(Values(v), std::vector<int>{7});
  EXPECT_EQ(v.capacity(), 4u);
  EXPECT(IsFilled(v.data() + 1, 2 * sizeof(int)));
  v.resize(4);
  EXPECT_EQ(Values(v), (std::vector<int>{7, 0, 0, 0}));
  v.resize(4);
  EXPECT_EQ(v.size(), 4u);

  Counted::Reset();
  {
    InlinedVector<Counted, 4> c(3);
    c.resize(1);
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(Counted::destroyed, 2);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST_CASE("a copy's capacity follows the source's size, not its capacity") {
  InlinedVector<int, 16> big;
  for (int i = 0; i < 17; ++i) big.push_back(i);
  const InlinedVector<int, 16> big_copy(big);
  EXPECT_EQ(big_copy.capacity(), 32u);
  EXPECT_EQ(Values(big_copy), Values(big));

  InlinedVector<int, 16> roomy;
  roomy.reserve(64);
  roomy.push_back(1);
  roomy.push_back(2);
  roomy.push_back(3);
  EXPECT_EQ(roomy.capacity(), 64u);
  const InlinedVector<int, 16> small_copy(roomy);
  EXPECT_EQ(small_copy.capacity(), 16u);
  EXPECT_EQ(Values(small_copy), (std::vector<int>{1, 2, 3}));

  // Without a move constructor, "moving" copies and leaves the source alone.
  InlinedVector<std::string, 1> strings{"alpha", "beta"};
  InlinedVector<std::string, 1> moved(std::move(strings));
  EXPECT_EQ(strings.size(), 2u);
  EXPECT_EQ(moved[1], "beta");
}

TEST_CASE("the initializer-list constructor copies the list in order") {
  const InlinedVector<int, 4> two{1, 2};
  EXPECT_EQ(two.capacity(), 4u);
  EXPECT_EQ(Values(two), (std::vector<int>{1, 2}));
  const InlinedVector<int, 2> five{1, 2, 3, 4, 5};
  EXPECT_EQ(five.capacity(), 8u);
  EXPECT_EQ(Values(five), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_CASE("clear gives the heap buffer back and later appends start inline") {
  alloc_log = AllocationLog();
  InlinedVector<int, 2, CountingAllocator<int>> v;
  for (int i = 0; i < 5; ++i) v.push_back(i);
  EXPECT_EQ(alloc_log.allocations, 2);
  v.clear();
  EXPECT_EQ(alloc_log.deallocations, 2);
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.capacity(), 2u);
  v.push_back(1);
  v.push_back(2);
  EXPECT_EQ(alloc_log.allocations, 2);
  EXPECT(v.data() == v.begin());
  v.clear();
  EXPECT(IsFilled(v.data(), 2 * sizeof(int)));
}

TEST_CASE("pop_back keeps the heap buffer and its capacity") {
  InlinedVector<int, 4> v;
  for (int i = 0; i < 6; ++i) v.push_back(i);
  const int* buffer = v.data();
  while (v.size() > 1) v.pop_back();
  EXPECT_EQ(v.capacity(), 8u);
  EXPECT(v.data() == buffer);
  EXPECT(IsFilled(v.data() + 1, 5 * sizeof(int)));
  v.pop_back();
  EXPECT(v.empty());
  EXPECT_EQ(v.capacity(), 8u);
}

TEST_CASE("erase keeps the order, returns its position and destroys the last slot") {
  InlinedVector<int, 8> v{10, 11, 12, 13, 14};
  int* next = v.erase(v.begin() + 1);
  EXPECT(next == v.begin() + 1);
  EXPECT_EQ(*next, 12);
  EXPECT_EQ(Values(v), (std::vector<int>{10, 12, 13, 14}));
  EXPECT(IsFilled(v.data() + 4, sizeof(int)));
  int* past_last = v.erase(v.end() - 1);
  EXPECT(past_last == v.end());

  InlinedVector<int, 8> r{0, 1, 2, 3, 4, 5};
  unsigned char before[sizeof(int)];  // a raw slot, never written
  memcpy(before, r.data() + 6, sizeof(int));
  int* first = r.erase(r.begin() + 1, r.begin() + 1);
  EXPECT(first == r.begin() + 1);
  EXPECT_EQ(r.size(), 6u);
  EXPECT_EQ(memcmp(r.data() + 6, before, sizeof(int)), 0);
  first = r.erase(r.begin() + 1, r.begin() + 4);
  EXPECT(first == r.begin() + 1);
  EXPECT_EQ(Values(r), (std::vector<int>{0, 4, 5}));
  EXPECT(IsFilled(r.data() + 3, 3 * sizeof(int)));

  Counted::Reset();
  {
    InlinedVector<Counted, 2> c;
    for (int i = 0; i < 4; ++i) c.push_back(Counted(i));
    const int destroyed = Counted::destroyed;
    c.erase(c.begin());
    EXPECT_EQ(Counted::destroyed - destroyed, 1);
    EXPECT_EQ(c[0].value, 1);
    EXPECT_EQ(c[2].value, 3);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST_CASE("growth copies the elements and destroys the old ones, never moving them") {
  Counted::Reset();
  {
    InlinedVector<Counted, 2> v;
    const Counted one(1);
    v.push_back(one);
    v.push_back(one);
    const int copies = Counted::copies;
    v.push_back(one);
    EXPECT_EQ(Counted::copies - copies, 3);
    EXPECT_EQ(Counted::moves, 0);
    EXPECT_EQ(Counted::live, 4);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST_CASE("push_back of one of the vector's own elements survives the growth") {
  InlinedVector<std::string, 2> v{std::string(40, 'a'), std::string(40, 'b')};
  v.push_back(v[0]);
  EXPECT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2], std::string(40, 'a'));
  v.push_back(v[1]);
  v.push_back(v[3]);
  EXPECT_EQ(v[4], std::string(40, 'b'));
}

TEST_CASE("strings survive growth, erasure, resize and copies") {
  InlinedVector<std::string, 3> v;
  for (int i = 0; i < 20; ++i) v.push_back(std::string(30, static_cast<char>('a' + i)));
  v.erase(v.begin() + 2, v.begin() + 10);
  EXPECT_EQ(v.size(), 12u);
  EXPECT_EQ(v[2], std::string(30, 'k'));
  v.resize(15);
  EXPECT(v[14].empty());
  const InlinedVector<std::string, 3> copy(v);
  EXPECT_EQ(copy[11], std::string(30, 't'));
  v.resize(2);
  EXPECT_EQ(v.front(), std::string(30, 'a'));
  EXPECT_EQ(v.back(), std::string(30, 'b'));
  v.clear();
  v.push_back("inline again");
  EXPECT_EQ(v.size(), 1u);
}

TEST_CASE("swap handles both-inline, both-allocated and mixed vectors") {
  SUBCASE("the same vector") {
    InlinedVector<int, 4> v{1, 2};
    v.swap(v);
    EXPECT_EQ(Values(v), (std::vector<int>{1, 2}));
  }
  SUBCASE("both inline, sizes 5 and 2") {
    InlinedVector<int, 8> a{1, 2, 3, 4, 5};
    InlinedVector<int, 8> b{8, 9};
    a.swap(b);
    EXPECT_EQ(Values(a), (std::vector<int>{8, 9}));
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT(IsFilled(a.data() + 2, 3 * sizeof(int)));
    b.swap(a);  // the shorter one first
    EXPECT_EQ(Values(b), (std::vector<int>{8, 9}));
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5}));
  }
  SUBCASE("both inline, strings") {
    InlinedVector<std::string, 4> a{"x", "y", "z"};
    InlinedVector<std::string, 4> b{"long enough to live on the heap"};
    b.swap(a);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], "long enough to live on the heap");
    EXPECT_EQ(b[2], "z");
  }
  SUBCASE("both allocated") {
    InlinedVector<int, 2> a{1, 2, 3};
    InlinedVector<int, 2> b{4, 5, 6, 7, 8};
    int* a_buffer = a.data();
    int* b_buffer = b.data();
    a.swap(b);
    EXPECT(a.data() == b_buffer);
    EXPECT(b.data() == a_buffer);
    EXPECT_EQ(a_buffer[0], 1);
    EXPECT_EQ(Values(a), (std::vector<int>{4, 5, 6, 7, 8}));
    EXPECT_EQ(b.capacity(), 4u);
  }
  SUBCASE("one allocated, one inline") {
    InlinedVector<std::string, 2> heap{"a", "b", "c"};
    InlinedVector<std::string, 2> inl{"q"};
    const std::string* buffer = heap.data();
    inl.swap(heap);
    EXPECT(inl.data() == buffer);
    EXPECT_EQ(inl.capacity(), 4u);
    EXPECT_EQ(inl[2], "c");
    EXPECT_EQ(heap.capacity(), 2u);
    EXPECT_EQ(heap.size(), 1u);
    EXPECT_EQ(heap[0], "q");
    heap.swap(inl);  // and back, from the other side
    EXPECT_EQ(heap.size(), 3u);
    EXPECT_EQ(inl[0], "q");
  }
}

TEST_CASE("front, back and pop_back on an empty vector stop the process") {
  InlinedVector<int, 4> v;
  const InlinedVector<int, 4>& cv = v;
  EXPECT_DEATH(v.front(), "Check failed: !empty() ");
  EXPECT_DEATH(cv.front(), "Check failed: !empty() ");
  EXPECT_DEATH(v.back(), "Check failed: !empty() ");
  EXPECT_DEATH(v.pop_back(), "Check failed: !empty() ");
  InlinedVector<std::string, 4> s;
  EXPECT_DEATH(s.back(), "Check failed: !empty() ");
}

TEST_CASE("indexing at size() stops the process") {
  InlinedVector<int, 4> v{5, 6};
  EXPECT_EQ(v.at(1), 6);
  EXPECT_DEATH(v.at(2), "Check failed: i < size() (2 vs. 2) ");
  EXPECT_DEATH(v[2], "Check failed: i < size() (2 vs. 2) ");
  EXPECT_DEATH(v[static_cast<size_t>(-1)], "Check failed: i < size() ");
  EXPECT_DEATH(v.erase(v.end()), "Check failed: pos < end() ");
  EXPECT_DEATH(v.erase(v.begin() - 1), "Check failed: pos >= begin() ");
  EXPECT_DEATH(v.erase(v.begin() + 1, v.begin()), "Check failed: first <= last ");
  EXPECT_DEATH(v.erase(v.begin(), v.end() + 1), "Check failed: last <= end() ");
}

}  // namespace
