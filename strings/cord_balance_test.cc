#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_rep.h"
#include "strings/cord_test_util.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using cord_internal::Concat;
using cord_internal::Depth;
using cord_internal::IsRootBalanced;
using cord_internal::MakeBalancedTree;
using cord_internal::RawConcat;
using cord_internal::Ref;
using cord_internal::Unref;
using cord_testing::MakeFlat;

// The bytes under rep, read leaf by leaf.
std::string BytesOf(CordRep* rep) {
  Cord c = CordTestPeer::FromTree(Ref(rep));
  return c.ToString();
}

// A left-deep chain of depth `depth`: a first leaf of first_length bytes,
// then depth one-byte leaves, joined without balancing.
CordRep* Chain(size_t first_length, int depth) {
  const std::string first(first_length, 'f');
  CordRep* root = first_length <= cord_internal::kMaxFlatSize
                      ? MakeFlat(first)
                      : cord_testing::MakeExternal(first);
  for (int i = 0; i < depth; ++i) {
    root = RawConcat(root, MakeFlat(std::string(1, static_cast<char>('a' + i % 26))));
  }
  return root;
}

bool Contains(CordRep* root, CordRep* node) {
  std::vector<CordRep*> stack = {root};
  while (!stack.empty()) {
    CordRep* rep = stack.back();
    stack.pop_back();
    if (rep == node) return true;
    if (rep->tag == CONCAT) {
      stack.push_back(rep->concat.left);
      stack.push_back(rep->concat.right);
    }
  }
  return false;
}

TEST_CASE("a tree of depth 15 or less is never rebuilt") {
  // Depth 15 with one byte per leaf: far shorter than any Fibonacci bound.
  CordRep* left = Chain(1, 14);
  CordRep* right = MakeFlat("z");
  CordRep* joined = Concat(left, right);
  EXPECT_EQ(joined->tag, CONCAT);
  EXPECT_EQ(Depth(joined), 15);
  EXPECT_EQ(joined->concat.left, left);
  EXPECT_EQ(joined->concat.right, right);
  EXPECT(IsRootBalanced(joined));
  Unref(joined);
}

TEST_CASE("a depth-16 CONCAT stays at length 55 and is rebuilt at 54") {
  struct Case {
    size_t length;
    bool kept;
  } cases[] = {{55, true}, {54, false}, {1000, true}, {17, false}};
  for (const Case& c : cases) {
    CAPTURE(c.length);
    // 15 levels, then a 16th by Concat.
    CordRep* left = Chain(c.length - 16, 15);
    REQUIRE_EQ(Depth(left), 15);
    const std::string want = BytesOf(left) + "!";
    CordRep* joined = Concat(left, MakeFlat("!"));
    EXPECT_EQ(joined->length, c.length);
    EXPECT_EQ(BytesOf(joined), want);
    EXPECT(IsRootBalanced(joined));
    if (c.kept) {
      EXPECT_EQ(Depth(joined), 16);
      EXPECT_EQ(joined->concat.left, left);
    } else {
      EXPECT_LT(Depth(joined), 16);
    }
    Unref(joined);
  }
}

TEST_CASE("IsRootBalanced compares with min_length of half the depth") {
  struct Case {
    int depth;
    size_t length;
    bool balanced;
  } cases[] = {
      {16, 55, true},    {16, 54, false},   {17, 55, true},    {17, 54, false},
      {18, 89, true},    {18, 88, false},   {30, 1597, true},  {30, 1596, false},
      {47, 4181 * 1, false},  // min_length[23] = 75025
      {47, 75025, true}, {48, 1000000, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.depth);
    CAPTURE(c.length);
    CordRep* chain = Chain(c.length - static_cast<size_t>(c.depth), c.depth);
    REQUIRE_EQ(Depth(chain), c.depth);
    REQUIRE_EQ(chain->length, c.length);
    EXPECT_EQ(IsRootBalanced(chain), c.balanced);
    Unref(chain);
  }
  CordRep* flat = MakeFlat("leaf");
  EXPECT(IsRootBalanced(flat));
  Unref(flat);
}

TEST_CASE("a CONCAT of depth 48 or more is always rebuilt") {
  CordRep* deep = Chain(200000, 47);
  const std::string want = BytesOf(deep) + "!";
  CordRep* joined = Concat(deep, MakeFlat("!"));
  EXPECT_LT(Depth(joined), 48);
  EXPECT(IsRootBalanced(joined));
  EXPECT_EQ(BytesOf(joined), want);
  Unref(joined);
}

TEST_CASE("RawConcat returns the other side unchanged when one is empty") {
  CordRep* a = MakeFlat("abc");
  CordRep* empty = MakeFlat("");
  EXPECT_EQ(RawConcat(a, nullptr), a);
  EXPECT_EQ(RawConcat(nullptr, a), a);
  EXPECT_EQ(RawConcat(empty, a), a);  // the empty side is dropped
  CordRep* empty2 = MakeFlat("");
  EXPECT_EQ(RawConcat(a, empty2), a);
  EXPECT_EQ(a->refcount, 1);
  EXPECT_EQ(RawConcat(nullptr, nullptr), nullptr);
  Unref(a);
}

TEST_CASE("MakeBalancedTree joins neighbours pairwise") {
  CordRep* flats[5];
  for (int i = 0; i < 5; ++i) flats[i] = MakeFlat(std::string(1, static_cast<char>('1' + i)));
  CordRep* f5 = flats[4];
  CordRep* root = MakeBalancedTree(flats, 5);
  EXPECT_EQ(Depth(root), 3);
  EXPECT_EQ(root->concat.right, f5);
  EXPECT_EQ(Depth(root->concat.left), 2);
  EXPECT_EQ(Depth(root->concat.left->concat.left), 1);
  EXPECT_EQ(BytesOf(root), "12345");
  Unref(root);

  CordRep* one[1] = {MakeFlat("solo")};
  CordRep* single = one[0];
  EXPECT_EQ(MakeBalancedTree(one, 1), single);
  Unref(single);
  EXPECT_DEATH(MakeBalancedTree(one, 0), "n > 0");
}

TEST_CASE("rebalancing reuses balanced subtrees whole") {
  // A balanced subtree of 8 ten-byte flats, then 20 one-byte leaves:
  // depth 23 over 100 bytes is below min_length[11] = 233.
  CordRep* leaves[8];
  for (int i = 0; i < 8; ++i) leaves[i] = MakeFlat(std::string(10, static_cast<char>('A' + i)));
  CordRep* subtree = MakeBalancedTree(leaves, 8);
  CordRep* root = Ref(subtree);
  for (int i = 0; i < 19; ++i) root = RawConcat(root, MakeFlat("x"));
  Unref(subtree);
  const std::string want = BytesOf(root) + "y";
  CordRep* joined = Concat(root, MakeFlat("y"));
  EXPECT(IsRootBalanced(joined));
  EXPECT_LT(Depth(joined), 23);
  EXPECT(Contains(joined, subtree));
  EXPECT_EQ(subtree->refcount, 1);  // the old tree is gone
  EXPECT_EQ(BytesOf(joined), want);
  Unref(joined);
}

TEST_CASE("rebalancing never changes the bytes") {
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; ++round) {
    CAPTURE(round);
    // Random joins of random pieces, unbalanced, then one balanced join.
    std::vector<CordRep*> trees;
    std::vector<std::string> bytes;
    const int pieces = 20 + static_cast<int>(rng() % 200);
    for (int i = 0; i < pieces; ++i) {
      std::string s(1 + rng() % 30, '\0');
      for (char& ch : s) ch = static_cast<char>(rng());
      trees.push_back(MakeFlat(s));
      bytes.push_back(s);
    }
    while (trees.size() > 1) {
      const size_t i = rng() % (trees.size() - 1);
      trees[i] = RawConcat(trees[i], trees[i + 1]);
      bytes[i] += bytes[i + 1];
      trees.erase(trees.begin() + static_cast<long>(i) + 1);
      bytes.erase(bytes.begin() + static_cast<long>(i) + 1);
    }
    CordRep* rebuilt = cord_internal::Rebalance(trees[0]);
    EXPECT_EQ(BytesOf(rebuilt), bytes[0]);
    EXPECT(IsRootBalanced(rebuilt));
    Unref(rebuilt);
    Unref(trees[0]);
  }
}

TEST_CASE("many small prepends and appends keep a Cord balanced") {
  Cord c;
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece(1 + i % 7, static_cast<char>('a' + i % 26));
    if (i % 2 == 0) {
      c.Prepend(StringPiece(piece));
      want.insert(0, piece);
    } else {
      Cord tail(std::string(600, static_cast<char>('A' + i % 26)));
      c.Append(tail);  // shared: a new leaf each time
      want += tail.ToString();
    }
  }
  CordRep* root = CordTestPeer::Root(c);
  EXPECT(IsRootBalanced(root));
  EXPECT_LT(Depth(root), 48);
  EXPECT_EQ(c.ToString(), want);
}

TEST_CASE("Rebalance needs a CONCAT") {
  CordRep* flat = MakeFlat("abc");
  EXPECT_DEATH(cord_internal::Rebalance(flat),
               "node->tag == static_cast<uint8>(CONCAT)");
  Unref(flat);
}

}  // namespace
