#include "util/vorl/intrusive_list.h"

#include <vector>

#include "testing/test.h"

namespace {

struct ByAge {};
struct ByName {};

// An element that can be on two kinds of list at once.
struct Item : vorl::intrusive_link<Item, ByAge>, vorl::intrusive_link<Item, ByName> {
  explicit Item(int v) : value(v) {}
  int value;
};

struct Plain : vorl::intrusive_link<Plain> {
  explicit Plain(int v) : value(v) {}
  int value;
};

using PlainList = vorl::intrusive_list<Plain>;

std::vector<int> Values(const PlainList& list) {
  std::vector<int> out;
  for (const Plain& p : list) out.push_back(p.value);
  return out;
}

TEST_CASE("a new intrusive_list is empty") {
  PlainList list;
  EXPECT(list.empty());
  EXPECT_EQ(list.size(), 0u);
  EXPECT(list.begin() == list.end());
}

TEST_CASE("the list is a ring through its sentinel") {
  Plain a(1), b(2), c(3);
  PlainList list;
  list.push_back(&b);
  list.push_back(&c);
  list.push_front(&a);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(&list.front(), &a);
  EXPECT_EQ(&list.back(), &c);

  PlainList::iterator it = list.begin();
  it++;
  ++it;
  EXPECT_EQ(&*it, &c);
  ++it;
  EXPECT(it == list.end());
  ++it;  // past the sentinel: the first element again
  EXPECT_EQ(&*it, &a);
  --it;
  EXPECT(it == list.end());
  --it;
  EXPECT_EQ(it->value, 3);
  PlainList::const_iterator cit = list.begin();
  EXPECT(cit == list.begin());
}

TEST_CASE("insert, erase and pops relink neighbours and clear the erased link") {
  Plain a(1), b(2), c(3), d(4);
  PlainList list;
  PlainList::iterator at = list.insert(list.begin(), &b);
  EXPECT_EQ(&*at, &b);
  EXPECT_EQ(&list.front(), &b);
  EXPECT_EQ(&list.back(), &b);
  list.insert(list.begin(), &a);
  list.push_back(&c);
  list.push_back(&d);
  EXPECT(PlainList::is_linked(&c));

  PlainList::iterator next = list.erase(&b);
  EXPECT_EQ(&*next, &c);
  EXPECT_FALSE(PlainList::is_linked(&b));
  EXPECT(list.erase(--list.end()) == list.end());  // the last one: d
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
  list.pop_front();
  EXPECT_EQ(Values(list), (std::vector<int>{3}));
  list.pop_back();
  EXPECT(list.empty());
  EXPECT_FALSE(PlainList::is_linked(&a));
  EXPECT_FALSE(PlainList::is_linked(&c));
}

TEST_CASE("clear forgets the elements without touching their links") {
  Plain a(1), b(2);
  PlainList list;
  list.push_back(&a);
  list.push_back(&b);
  list.clear();
  EXPECT(list.empty());
  EXPECT(PlainList::is_linked(&a));
  EXPECT(PlainList::is_linked(&b));
}

TEST_CASE("an element on two lists of different tags leaves only the one it is erased from") {
  Item x(1), y(2);
  vorl::intrusive_list<Item, ByAge> by_age;
  vorl::intrusive_list<Item, ByName> by_name;
  by_age.push_back(&x);
  by_age.push_back(&y);
  by_name.push_back(&y);
  by_name.push_back(&x);
  by_age.erase(&x);
  EXPECT_FALSE((vorl::intrusive_list<Item, ByAge>::is_linked(&x)));
  EXPECT((vorl::intrusive_list<Item, ByName>::is_linked(&x)));
  EXPECT_EQ(by_age.size(), 1u);
  EXPECT_EQ(by_name.size(), 2u);
  EXPECT_EQ(&by_name.back(), &x);
}

TEST_CASE("splice moves whole lists and runs, an empty run changing nothing") {
  Plain p[6] = {Plain(0), Plain(1), Plain(2), Plain(3), Plain(4), Plain(5)};
  PlainList a, b;
  for (int i = 0; i < 3; ++i) a.push_back(&p[i]);
  for (int i = 3; i < 6; ++i) b.push_back(&p[i]);

  a.splice(a.begin(), b, b.begin(), b.begin());
  EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Values(b), (std::vector<int>{3, 4, 5}));

  PlainList::iterator first = b.begin();
  PlainList::iterator last = first;
  ++last;
  ++last;
  a.splice(++a.begin(), b, first, last);  // 3, 4 go before 1
  EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 4, 1, 2}));
  EXPECT_EQ(Values(b), (std::vector<int>{5}));

  a.splice(a.end(), b);
  EXPECT(b.empty());
  EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 4, 1, 2, 5}));
}

TEST_CASE("swap exchanges the elements of two lists, keeping their order") {
  Plain p[3] = {Plain(0), Plain(1), Plain(2)};
  PlainList a, b;
  for (Plain& x : p) a.push_back(&x);
  a.swap(b);
  EXPECT(a.empty());
  EXPECT_EQ(Values(b), (std::vector<int>{0, 1, 2}));
  Plain q(9);
  a.push_back(&q);
  a.swap(b);
  EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Values(b), (std::vector<int>{9}));
}

}  // namespace
