#include "util/vorl/circular_list.h"

#include <vector>

#include "testing/test.h"

namespace {

struct Node {
  explicit Node(char n) : name(n) {}
  char name;
  Node* next = nullptr;
};

using List = CircularList<Node, &Node::next>;

std::vector<char> Names(const List& list) {
  std::vector<char> out;
  for (Node* n = list.First(); n != nullptr; n = list.Next(n)) out.push_back(n->name);
  return out;
}

TEST_CASE("an empty CircularList has no first element and removes nothing") {
  List list;
  EXPECT(list.IsEmpty());
  EXPECT(list.First() == nullptr);
  EXPECT(list.Last() == nullptr);
  EXPECT(list.RemoveFirst() == nullptr);
}

TEST_CASE("Append and Prefix add at either end of the ring") {
  Node x('x'), y('y'), z('z');
  List list;
  list.Append(&x);
  list.Append(&y);
  list.Prefix(&z);
  EXPECT_EQ(Names(list), (std::vector<char>{'z', 'x', 'y'}));
  EXPECT_EQ(list.Last(), &y);
  EXPECT_EQ(y.next, &z);  // the last element points at the first
}

TEST_CASE("removal keeps the ring and the last element right") {
  Node a('a'), b('b'), c('c');
  List list;
  list.Append(&a);
  list.Append(&b);
  list.Append(&c);
  EXPECT_EQ(list.RemoveNext(&b), &c);  // the element before the last
  EXPECT_EQ(list.Last(), &b);
  EXPECT_EQ(Names(list), (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(list.RemoveFirst(), &a);
  EXPECT_EQ(list.RemoveFirst(), &b);  // the only element
  EXPECT(list.IsEmpty());

  List other;
  other.Append(&c);
  list.Swap(other);
  EXPECT_EQ(Names(list), (std::vector<char>{'c'}));
  EXPECT(other.IsEmpty());
}

}  // namespace
