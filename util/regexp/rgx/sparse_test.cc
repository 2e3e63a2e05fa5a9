#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/regexp/rgx/sparse_array.h"
#include "util/regexp/rgx/sparse_set.h"

namespace rgx {
namespace {

std::vector<int> Members(const SparseSet& s) {
  return std::vector<int>(s.begin(), s.end());
}

TEST_CASE("SparseSet iterates in insertion order and clears in O(1)") {
  SparseSet s(10);
  EXPECT(s.empty());
  s.insert(5);
  s.insert(2);
  s.insert(9);
  s.insert(2);  // already there: unchanged
  EXPECT_EQ(Members(s), (std::vector<int>{5, 2, 9}));
  EXPECT_EQ(s.size(), 3);
  EXPECT(s.contains(9));
  EXPECT_FALSE(s.contains(3));
  s.clear();
  EXPECT(s.empty());
  for (int i = 0; i < 10; i++) EXPECT_FALSE(s.contains(i));
  s.insert(9);
  EXPECT_EQ(Members(s), (std::vector<int>{9}));
  s.insert_new(10);  // outside the capacity: ignored
  s.insert_new(-1);
  EXPECT_EQ(s.size(), 1);
}

TEST_CASE("A SparseSet serves as a queue that grows while iterated") {
  SparseSet q(100);
  q.insert(1);
  std::vector<int> seen;
  // end() is read afresh on every step.
  for (SparseSet::iterator it = q.begin(); it != q.end(); ++it) {
    const int id = *it;
    seen.push_back(id);
    if (2 * id < 100) q.insert(2 * id);
    if (2 * id + 1 < 100) q.insert(2 * id + 1);
  }
  EXPECT_EQ(seen.size(), 99u);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 2);
  EXPECT_EQ(seen[2], 3);
  EXPECT_EQ(seen[98], 99);
}

TEST_CASE("SparseSet checks its indices") {
  EXPECT_DEATH(
      {
        SparseSet s(4);
        s.insert(1);
        s.insert_new(1);
      },
      "Check failed: !contains(i) ");
  EXPECT_DEATH(
      {
        SparseSet s(4);
        s.contains(-1);
      },
      "Check failed: i >= 0");
  EXPECT_DEATH(
      {
        SparseSet s(4);
        s.contains(4);
      },
      "Check failed: i < max_size_");
}

TEST_CASE("SparseArray maps indices to values in insertion order") {
  SparseArray<int> a(10);
  EXPECT_FALSE(a.has_index(3));
  a.set_new(5, 50);
  a.set_new(2, 20);
  a.set_new(7, 70);
  std::vector<int> order;
  for (const auto& iv : a) order.push_back(iv.index());
  EXPECT_EQ(order, (std::vector<int>{5, 2, 7}));
  EXPECT(a.has_index(2));
  EXPECT_EQ(a.find(2)->value(), 20);
  EXPECT(a.find(3) == a.end());
  a.set(2, 21);  // overwrites
  EXPECT_EQ(a.find(2)->value(), 21);
  a.set_existing(7, 71);
  EXPECT_EQ(a.find(7)->value(), 71);
  EXPECT_EQ(a.size(), 3);
  a.clear();
  EXPECT_EQ(a.size(), 0);
  EXPECT_FALSE(a.has_index(5));
  a.set_new(3, 30);
  EXPECT_EQ(a.find(3)->value(), 30);
}

TEST_CASE("Entries appended while iterating a SparseArray are visited") {
  SparseArray<int> a(8);
  a.set_new(0, 0);
  std::vector<int> seen;
  for (auto it = a.begin(); it != a.end(); ++it) {
    seen.push_back(it->index());
    if (it->index() + 1 < 8) a.set_new(it->index() + 1, 0);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST_CASE("SparseArray resizes, keeping or cutting its entries") {
  SparseArray<int> a;
  EXPECT_EQ(a.max_size(), 0);
  a.resize(4);
  a.set_new(3, 3);
  a.set_new(1, 1);
  a.resize(100);
  EXPECT(a.has_index(3));
  a.set_new(99, 99);
  EXPECT_EQ(a.size(), 3);
  a.resize(2);
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(a.max_size(), 2);
  EXPECT(a.has_index(1));
}

TEST_CASE("SparseArray checks its indices") {
  EXPECT_DEATH(
      {
        SparseArray<int> a(10);
        a.set_new(3, 1);
        a.set_new(3, 2);
      },
      "Check failed: !has_index(i) 3");
  EXPECT_DEATH(
      {
        SparseArray<int> a(10);
        a.set_existing(4, 1);
      },
      "Check failed: has_index(i) 4");
  EXPECT_DEATH(
      {
        SparseArray<int> a(10);
        a.has_index(-1);
      },
      "Check failed: i >= 0");
  EXPECT_DEATH(
      {
        SparseArray<int> a(10);
        a.has_index(10);
      },
      "Check failed: i < max_size_");
  EXPECT_DEATH(
      {
        SparseArray<int> a(10);
        a.set(10, 1);
      },
      "index 10 out of range [0, 10) in set");
}

}  // namespace
}  // namespace rgx
