#include "util/random/tree_hash_prng.h"

#include <memory>
#include <set>

#include "testing/test.h"

namespace {

TEST_CASE("TreeHashPRNG is a pure function of its seed and index") {
  const TreeHashPRNG root = TreeHashPRNG::Create(0);
  EXPECT_EQ(root.a(), 0x63A45553u);
  EXPECT_EQ(root.b(), 0x073C49D3u);
  EXPECT_EQ(root.c(), 0x60F306F2u);
  EXPECT_EQ(root.Uniform32(1), 0x714EFCF8u);

  const TreeHashPRNG again = TreeHashPRNG::Create(0);
  for (int i = -5; i < 100; ++i) {
    EXPECT_EQ(root.Uniform32(i), again.Uniform32(i));
    EXPECT_EQ(root.Uniform64(i), again.Uniform64(i));
  }
  EXPECT_NE(TreeHashPRNG::Create(1).Uniform32(1), root.Uniform32(1));
  EXPECT_NE(TreeHashPRNG::Create(uint64{1} << 32).Uniform32(1),
            root.Uniform32(1));
}

TEST_CASE("TreeHashPRNG forks are distinct children") {
  const TreeHashPRNG root = TreeHashPRNG::Create(99);
  std::set<uint32> firsts;
  for (int i = 0; i < 50; ++i) {
    firsts.insert(root.Fork(i).Uniform32(0));
    firsts.insert(root.Fork(i, 1).Uniform32(0));
  }
  EXPECT_EQ(firsts.size(), 100u);
  // Fork(i) and Fork(i, 0) differ only in their salt.
  EXPECT_NE(root.Fork(3).Uniform32(0), root.Fork(3, 0).Uniform32(0));
  EXPECT_EQ(root.Fork(3).Uniform32(7),
            root.InternalFork(3, 0, 0xCED7C269u).Uniform32(7));
}

TEST_CASE("TreeHashPRNGRandom walks indices from 1") {
  const TreeHashPRNG root = TreeHashPRNG::Create(5);
  TreeHashPRNGRandom rng(root);
  EXPECT_EQ(rng.Rand32(), root.Uniform32(1));
  EXPECT_EQ(rng.Rand8(), root.Uniform32(2) & 0xFF);
  EXPECT_EQ(rng.Rand16(), root.Uniform32(3) & 0xFFFF);
  EXPECT_EQ(rng.Rand64(), root.Uniform64(4));

  std::unique_ptr<TreeHashPRNGRandom> clone(rng.Clone());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(clone->Rand32(), rng.Rand32());

  TreeHashPRNGRandom from(root, 100);
  EXPECT_EQ(from.Rand32(), root.Uniform32(101));

  std::unique_ptr<TreeHashPRNGRandom> child(root.NewRandom(2));
  TreeHashPRNGRandom manual(root.InternalFork(2, 0, 0x7D85E2CBu));
  EXPECT_EQ(child->Rand64(), manual.Rand64());
}

}  // namespace
