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

}  // namespace
