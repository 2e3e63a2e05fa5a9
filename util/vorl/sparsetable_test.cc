#include "util/vorl/sparsetable.h"

#include <stdint.h>

#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

typedef sparsetable<uint64_t, 48, libc_allocator_with_realloc<uint64_t>> Table;
typedef Table::group_type Group;

std::vector<uint64_t> Values(Table* t) {
  std::vector<uint64_t> out;
  for (Table::nonempty_iterator it = t->nonempty_begin(); it != t->nonempty_end(); ++it) {
    out.push_back(*it);
  }
  return out;
}

TEST_CASE("a sparse table has one group per 48 positions") {
  const struct {
    size_t length;
    size_t groups;
  } cases[] = {{0, 0}, {1, 1}, {48, 1}, {49, 2}, {144, 3}, {145, 4}};
  for (const auto& c : cases) {
    CAPTURE(c.length);
    EXPECT_EQ(Table::num_groups(c.length), c.groups);
    Table t(c.length);
    EXPECT_EQ(t.all_groups().size(), c.groups);
    EXPECT_EQ(t.size(), c.length);
  }
  Table empty(0);
  EXPECT(empty.destructive_begin() == empty.destructive_end());
  EXPECT(empty.nonempty_begin() == empty.nonempty_end());
}

TEST_CASE("occupied positions are packed in position order") {
  Group g;
  g.set(40, 400);
  g.set(9, 90);
  g.set(3, 30);
  EXPECT_EQ(g.num_nonempty(), 3);
  const uint16 positions[] = {3, 9, 40};
  for (uint16 i = 0; i < 3; ++i) {
    CAPTURE(positions[i]);
    EXPECT_EQ(g.pos_to_offset(positions[i]), i);
    EXPECT_EQ(g.nonempty_begin()[i], positions[i] * 10u);
  }
  EXPECT_EQ(g.pos_to_offset(0), 0);
  EXPECT_EQ(g.pos_to_offset(48), 3);

  Group full;
  for (uint16 i = 0; i < 48; ++i) full.set(i, i);
  EXPECT_EQ(full.pos_to_offset(8), 8);
  EXPECT_EQ(full.pos_to_offset(16), 16);
  EXPECT_EQ(full.pos_to_offset(47), 47);
}

// The reallocating allocator, recording the sizes it is asked for.
struct RecordingAlloc : libc_allocator_with_realloc<uint64_t> {
  uint64_t* reallocate(uint64_t* p, size_t n) {
    sizes.push_back(n);
    return libc_allocator_with_realloc<uint64_t>::reallocate(p, n);
  }
  static std::vector<size_t> sizes;
};
std::vector<size_t> RecordingAlloc::sizes;

TEST_CASE("every insertion and removal resizes the packed array by exactly one value") {
  sparsegroup<uint64_t, 48, RecordingAlloc> recorded;
  RecordingAlloc::sizes.clear();
  for (uint16 i : {5, 1, 9}) recorded.set(i, i);
  recorded.set(9, 90);
  recorded.erase(1);
  recorded.erase(5);
  EXPECT(RecordingAlloc::sizes == (std::vector<size_t>{1, 2, 3, 2, 1}));
  recorded.erase(9);  // the last value frees the array instead
  EXPECT_EQ(RecordingAlloc::sizes.size(), 5u);
  EXPECT(recorded.nonempty_begin() == nullptr);

  Group g;
  EXPECT(g.nonempty_begin() == nullptr);
  for (uint16 i = 0; i < 48; i += 2) g.set(i, i);
  g.set(10, 1000);  // replacing keeps the count
  EXPECT_EQ(g.num_nonempty(), 24);
  EXPECT_EQ(g.unsafe_get(10), 1000u);
  g.erase(11);  // free: nothing changes
  EXPECT_EQ(g.num_nonempty(), 24);
  for (uint16 i = 0; i < 46; i += 2) g.erase(i);
  EXPECT_EQ(g.num_nonempty(), 1);
  EXPECT_EQ(g.unsafe_get(46), 46u);
  g.erase(46);
  EXPECT_EQ(g.num_nonempty(), 0);
  EXPECT(g.nonempty_begin() == nullptr);
}

TEST_CASE("a copied group owns its own values") {
  Group a;
  a.set(5, 50);
  a.set(7, 70);
  Group b(a);
  Group c;
  c.set(1, 10);
  c = a;
  a.set(5, 51);
  for (const Group* g : {&b, &c}) {
    EXPECT_EQ(g->num_nonempty(), 2);
    EXPECT_EQ(g->unsafe_get(5), 50u);
    EXPECT(g->nonempty_begin() != a.nonempty_begin());
  }
  c = Group();
  EXPECT(c.nonempty_begin() == nullptr);
  EXPECT_FALSE(c.test(5));
}

TEST_CASE("set counts only new positions and the walk visits them in order") {
  Table t(144);
  for (size_t pos : {100, 10, 60, 47}) t.set(pos, pos);
  t.set(60, 600);
  EXPECT_EQ(t.num_nonempty(), 4u);
  EXPECT(Values(&t) == (std::vector<uint64_t>{10, 47, 600, 100}));
  EXPECT(t.test(47));
  EXPECT_FALSE(t.test(48));
  EXPECT_EQ(*t.get_iter(60), 600u);
  const Table& ct = t;
  EXPECT_EQ(*ct.get_iter(100), 100u);
}

TEST_CASE("resizing drops groups and positions past the new end and recounts") {
  Table t(144);
  for (size_t pos : {10, 47, 60, 100}) t.set(pos, pos);
  t.resize(50);
  EXPECT_EQ(t.size(), 50u);
  EXPECT_EQ(t.all_groups().size(), 2u);
  EXPECT_EQ(t.num_nonempty(), 2u);
  EXPECT(Values(&t) == (std::vector<uint64_t>{10, 47}));
  t.resize(48);
  EXPECT_EQ(t.all_groups().size(), 1u);
  EXPECT(Values(&t) == (std::vector<uint64_t>{10, 47}));
  t.resize(1000);
  EXPECT_EQ(t.num_nonempty(), 2u);
  t.set(999, 999);
  EXPECT(Values(&t) == (std::vector<uint64_t>{10, 47, 999}));
}

TEST_CASE("a walk over values only in the last group, or none, ends at nonempty_end") {
  Table t(200);
  EXPECT(t.nonempty_begin() == t.nonempty_end());
  t.set(199, 1);
  t.set(150, 2);
  EXPECT(Values(&t) == (std::vector<uint64_t>{2, 1}));
}

TEST_CASE("a destructive walk frees every group") {
  Table t(500);
  for (size_t pos = 3; pos < 500; pos += 7) t.set(pos, pos);
  const size_t before = t.num_nonempty();
  size_t seen = 0;
  for (Table::destructive_iterator it = t.destructive_begin(); it != t.destructive_end(); ++it) {
    ++seen;
  }
  EXPECT_EQ(seen, before);
  for (const Group& g : t.all_groups()) {
    EXPECT_EQ(g.num_nonempty(), 0);
    EXPECT(g.nonempty_begin() == nullptr);
  }
  EXPECT_EQ(t.num_nonempty(), before);  // the owner swaps the table away
}

TEST_CASE("sparse table preconditions stop the process") {
  Table t(48);
  EXPECT_DEATH(t.test(48), "i < settings.table_size");
  EXPECT_DEATH(t.unsafe_get(3), "test(i)");
  EXPECT_DEATH(t.set(48, 1), "i < settings.table_size");
  EXPECT_DEATH(t.get_iter(0), "test(i)");
  EXPECT_DEATH(++t.nonempty_end(), "row_current != row_end");
  EXPECT_DEATH(t.all_groups()[0].unsafe_get(0), "bmtest(i)");
}

}  // namespace
