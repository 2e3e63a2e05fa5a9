#include "util/vorl/stl_util.h"

#include <string.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("STLStringResizeUninitialized keeps the old bytes") {
  std::string s = "abc";
  STLStringResizeUninitialized(&s, 6);
  EXPECT_EQ(s.size(), 6u);
  EXPECT_EQ(s.substr(0, 3), "abc");
  STLStringResizeUninitialized(&s, 2);
  EXPECT_EQ(s, "ab");
}

TEST_CASE("STLStringResizeUninitialized adopts bytes written into reserved storage") {
  std::string s = "abc";
  s.reserve(64);
  const char* storage = s.data();
  memcpy(&s[0] + 3, "defgh", 5);
  STLStringResizeUninitialized(&s, 8);
  EXPECT_EQ(s, "abcdefgh");
  EXPECT_EQ(s.data(), storage);
  EXPECT_EQ(s.c_str()[8], '\0');
}

TEST_CASE("STLAssignToString and STLAppendToString copy the bytes once") {
  std::string s = "old";
  STLAssignToString(&s, "new\0x", 5);
  EXPECT_EQ(s, std::string("new\0x", 5));
  STLAssignToString(&s, nullptr, 0);
  EXPECT_EQ(s, "");
  STLAppendToString(&s, "ab", 2);
  STLAppendToString(&s, nullptr, 0);
  STLAppendToString(&s, "cd", 2);
  EXPECT_EQ(s, "abcd");
}

TEST_CASE("STLAppendToString and STLAssignToString accept the string's own bytes") {
  std::string s = "abcd";
  STLAppendToString(&s, s.data() + 1, 2);
  EXPECT_EQ(s, "abcdbc");
  STLAssignToString(&s, s.data() + 2, 3);
  EXPECT_EQ(s, "cdb");
}

namespace deletion {

// Records each destruction of an object by its id.
std::vector<int> destroyed;

struct Tracked {
  explicit Tracked(int id) : id(id) {}
  virtual ~Tracked() { destroyed.push_back(id); }
  int id;
};
struct TrackedChild : Tracked {
  explicit TrackedChild(int id) : Tracked(id) {}
  ~TrackedChild() override { destroyed.push_back(-id); }
};

TEST_CASE("STLDeleteElements and STLDeleteValues ignore a null container and clear an empty one") {
  destroyed.clear();
  STLDeleteElements(static_cast<std::vector<Tracked*>*>(nullptr));
  STLDeleteValues(static_cast<std::map<int, Tracked*>*>(nullptr));
  std::vector<Tracked*> empty_vector;
  std::map<int, Tracked*> empty_map;
  STLDeleteElements(&empty_vector);
  STLDeleteValues(&empty_map);
  EXPECT(empty_vector.empty());
  EXPECT(empty_map.empty());
  EXPECT(destroyed.empty());
}

TEST_CASE("STLDeleteElements destroys each pointee once through its virtual destructor and skips nulls") {
  destroyed.clear();
  std::vector<Tracked*> v = {new Tracked(1), nullptr, new TrackedChild(2), nullptr, new Tracked(3)};
  STLDeleteElements(&v);
  EXPECT(v.empty());
  EXPECT_EQ(destroyed, (std::vector<int>{1, -2, 2, 3}));

  destroyed.clear();
  std::deque<Tracked*> d = {new Tracked(4), new Tracked(5)};
  STLDeleteElements(&d);
  EXPECT(d.empty());
  EXPECT_EQ(destroyed, (std::vector<int>{4, 5}));
}

TEST_CASE("STLDeleteElements walks a set ordered by the pointers themselves") {
  destroyed.clear();
  std::set<Tracked*> s;
  for (int i = 0; i < 50; ++i) s.insert(new Tracked(i));
  std::unordered_set<Tracked*> h;
  for (int i = 50; i < 100; ++i) h.insert(new Tracked(i));
  STLDeleteElements(&s);
  STLDeleteElements(&h);
  EXPECT(s.empty());
  EXPECT(h.empty());
  std::sort(destroyed.begin(), destroyed.end());
  REQUIRE_EQ(destroyed.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(destroyed[i], i);
}

TEST_CASE("STLDeleteValues deletes the mapped pointers and leaves the keys to clear()") {
  destroyed.clear();
  std::map<std::string, Tracked*> m = {{"a", new Tracked(1)}, {"b", nullptr}, {"c", new Tracked(3)}};
  STLDeleteValues(&m);
  EXPECT(m.empty());
  EXPECT_EQ(destroyed, (std::vector<int>{1, 3}));

  destroyed.clear();
  std::unordered_map<int, Tracked*> u = {{7, new Tracked(7)}, {8, new TrackedChild(8)}};
  STLDeleteValues(&u);
  EXPECT(u.empty());
  std::sort(destroyed.begin(), destroyed.end());
  EXPECT_EQ(destroyed, (std::vector<int>{-8, 7, 8}));
}

TEST_CASE("the range forms delete pointees of part of a container and leave the container alone") {
  destroyed.clear();
  Tracked* array[] = {new Tracked(1), new Tracked(2), new Tracked(3)};
  STLDeleteContainerPointers(array, array + 2);
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
  delete array[2];

  destroyed.clear();
  std::vector<std::pair<int, Tracked*>> pairs = {{1, new Tracked(10)}, {2, new Tracked(20)}};
  STLDeleteContainerPairSecondPointers(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs.size(), 2u);
  EXPECT_EQ(destroyed, (std::vector<int>{10, 20}));
}

}  // namespace deletion

struct Noted {
  explicit Noted(int* d) : destroyed(d) {}
  ~Noted() { ++*destroyed; }
  int* destroyed;
};

TEST_CASE("ElementDeleter and ValueDeleter empty their containers at the end of the scope") {
  int destroyed = 0;
  std::vector<Noted*> elements = {new Noted(&destroyed), nullptr, new Noted(&destroyed)};
  std::map<int, Noted*> values = {{1, new Noted(&destroyed)}};
  std::vector<Noted*> already_empty;
  {
    ElementDeleter e(&elements);
    ValueDeleter v(&values);
    ElementDeleter nothing(&already_empty);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 3);
  EXPECT(elements.empty());
  EXPECT(values.empty());
  EXPECT(already_empty.empty());
}

std::vector<int> g_released;
void Release(int v) { g_released.push_back(v); }

TEST_CASE("AutoFreeVectorElements releases every element in order and keeps the vector") {
  g_released.clear();
  std::vector<int> none;
  { AutoFreeVectorElements<int> guard(&none, &Release); }
  EXPECT(g_released.empty());
  std::vector<int> three = {3, 1, 2};
  { AutoFreeVectorElements<int> guard(&three, &Release); }
  EXPECT_EQ(g_released, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(three.size(), 3u);
}

TEST_CASE("STLSetIntersection inserts the common elements after what the output holds") {
  const std::set<int> a = {1, 2, 3};
  const std::set<int> b = {2, 3, 4};
  std::set<int> out = {10};
  STLSetIntersection(a, b, &out);
  EXPECT_EQ(out, (std::set<int>{2, 3, 10}));
  EXPECT_EQ(STLSetIntersection(a, b), (std::set<int>{2, 3}));
  const std::set<std::string> x = {"a", "b"};
  const std::set<std::string> y = {"b", "c"};
  EXPECT_EQ(STLSetIntersectionAs<std::vector<std::string>>(x, y), std::vector<std::string>{"b"});
}

TEST_CASE("STLSetIntersection asserts its four preconditions in order") {
  struct Case {
    const char* name;
    void (*body)();
    const char* condition;
  };
  const Case cases[] = {
      {"a unsorted",
       [] {
         std::vector<int> out;
         STLSetIntersection(std::vector<int>{2, 1}, std::vector<int>{3, 1}, &out);
       },
       ": util::vorl::is_sorted(a.begin(), a.end(), compare)"},
      {"b unsorted",
       [] {
         std::vector<int> out;
         STLSetIntersection(std::vector<int>{1, 2}, std::vector<int>{3, 1}, &out);
       },
       ": util::vorl::is_sorted(b.begin(), b.end(), compare)"},
      {"output is a",
       [] {
         std::set<int> a = {1, 2};
         STLSetIntersection(a, std::set<int>{2}, &a);
       },
       ": static_cast<const void*>(&a) != static_cast<const void*>(out)"},
      {"output is b",
       [] {
         std::set<int> b = {1, 2};
         STLSetIntersection(std::set<int>{2}, b, &b);
       },
       ": static_cast<const void*>(&b) != static_cast<const void*>(out)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const testing::ChildResult r = testing::RunInChild(c.body);
    EXPECT_MESSAGE(testing::DiedWith(r, c.condition), r.Describe());
    EXPECT_MESSAGE(testing::DiedWith(r, "util/vorl/stl_util:"), r.Describe());
  }
}

TEST_CASE("string_as_array and vector_as_array expose the storage") {
  std::string empty;
  empty.reserve(100);
  EXPECT(string_as_array(&empty) == nullptr);
  std::string s = "abc";
  string_as_array(&s)[1] = 'X';
  EXPECT_EQ(s, "aXc");
  std::vector<int> v = {1, 2};
  EXPECT_EQ(vector_as_array(&v), v.data());
}

TEST_CASE("STLClearIfBig gives the buffer back from the limit on") {
  struct Case {
    long limit_minus_capacity;
    bool released;
  };
  const Case cases[] = {{-1, true}, {0, true}, {1, false}};
  for (const Case& c : cases) {
    CAPTURE(c.limit_minus_capacity);
    std::string s(200, 'x');
    const size_t capacity = s.capacity();
    STLClearIfBig(&s, capacity + c.limit_minus_capacity);
    EXPECT(s.empty());
    EXPECT_EQ(s.capacity() != capacity, c.released);
  }

  std::string cleared(300, 'y');
  STLClearObject(&cleared);
  EXPECT(cleared.empty());
  EXPECT_LT(cleared.capacity(), 300u);
}

TEST_CASE("STLStringReserveIfNeeded only ever raises the capacity") {
  std::string s(10, 'x');
  STLStringReserveIfNeeded(&s, 1000);
  EXPECT_GE(s.capacity(), 1000u);
  const size_t raised = s.capacity();
  STLStringReserveIfNeeded(&s, 20);  // below the capacity: kept
  EXPECT_EQ(s.capacity(), raised);
  EXPECT_EQ(s, std::string(10, 'x'));
}

TEST_CASE("STLAppendToString of nothing leaves even the capacity alone") {
  std::string s = "abc";
  const size_t capacity = s.capacity();
  STLAppendToString(&s, "zzz", 0);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(s.capacity(), capacity);
}

TEST_CASE("STLCountingAllocator counts what its containers hold, nodes and buckets alike") {
  int64_t bytes = 0;
  {
    std::vector<int64_t, STLCountingAllocator<int64_t>> v{STLCountingAllocator<int64_t>(&bytes)};
    for (int i = 0; i < 100; ++i) v.push_back(i);
    EXPECT_EQ(bytes, static_cast<int64_t>(v.capacity() * sizeof(int64_t)));
  }
  EXPECT_EQ(bytes, 0);

  using Alloc = STLCountingAllocator<std::pair<const int, int>>;
  {
    std::unordered_map<int, int, std::hash<int>, std::equal_to<int>, Alloc> m(
        0, std::hash<int>(), std::equal_to<int>(), Alloc(&bytes));
    for (int i = 0; i < 50; ++i) m[i] = i;
    // Fifty nodes of at least the pair's size, and the bucket array.
    EXPECT_GT(bytes, static_cast<int64_t>(50 * sizeof(std::pair<const int, int>) +
                                          m.bucket_count() * sizeof(void*)) - 1);
  }
  EXPECT_EQ(bytes, 0);
}

TEST_CASE("STLCountingAllocator without a counter fails at its first allocation") {
  EXPECT_DEATH(STLCountingAllocator<int>(nullptr).allocate(1), "bytes_used_ != __null");
}

TEST_CASE("a TemplatedElementDeleter over a null container does nothing") {
  { TemplatedElementDeleter<std::vector<int*>> d(nullptr); }
  int destroyed = 0;
  std::vector<Noted*> v = {nullptr, new Noted(&destroyed)};
  { TemplatedElementDeleter<std::vector<Noted*>> d(&v); }
  EXPECT_EQ(destroyed, 1);
  EXPECT(v.empty());
}

}  // namespace
