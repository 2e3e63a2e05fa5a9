#include "util/vorl/stream_trie.h"

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using Trie = vorl::ClassStreamTrie<int>;
using Level = vorl::StreamTrieImpl<int, vorl::StreamTrieDefaultConstructedValue<int>>;

// The level at the end of path, or null.
const Level* Follow(const Level* level, const std::vector<std::string>& path) {
  for (const std::string& component : path) {
    if (level == nullptr) return nullptr;
    level = level->AdvanceToNextLevel(component);
  }
  return level;
}

TEST_CASE("a level switches to the index at its 32nd child and keeps its children") {
  Trie trie;
  std::vector<const Level*> children;
  for (int i = 0; i < 31; ++i) {
    const std::string name = "c" + std::to_string(i);
    trie.InsertValueAtLeaf(i + 1, {StringPiece(name)});
    children.push_back(trie.AdvanceToNextLevel(name));
  }
  EXPECT(trie.uses_vector());
  EXPECT_FALSE(trie.uses_trie());
  trie.InsertValueAtLeaf(32, {"c31"});
  children.push_back(trie.AdvanceToNextLevel("c31"));
  EXPECT_FALSE(trie.uses_vector());
  EXPECT(trie.uses_trie());
  for (int i = 0; i < 32; ++i) {
    CAPTURE(i);
    const Level* child = trie.AdvanceToNextLevel("c" + std::to_string(i));
    EXPECT_EQ(child, children[i]);
    REQUIRE(child != nullptr);
    EXPECT_EQ(child->Value(), i + 1);
  }
  // A 33rd child goes straight into the index.
  trie.InsertValueAtLeaf(33, {"c32", "deeper"});
  EXPECT_EQ(Follow(&trie, {"c32", "deeper"})->Value(), 33);
  EXPECT_EQ(Follow(&trie, {"c32"})->Value(), 0);
}

TEST_CASE("a prefix of a stored component is no child, in both forms") {
  for (int extra : {0, 40}) {
    CAPTURE(extra);
    Trie trie;
    trie.InsertValueAtLeaf(1, {"comm"});
    for (int i = 0; i < extra; ++i) trie.InsertValueAtLeaf(2, {"x" + std::to_string(i)});
    EXPECT_EQ(trie.uses_trie(), extra > 0);
    EXPECT(trie.AdvanceToNextLevel("com") == nullptr);
    EXPECT(trie.AdvanceToNextLevel("comm.") == nullptr);
    EXPECT(trie.AdvanceToNextLevel("comm") != nullptr);
    trie.Finalize();
    EXPECT(trie.AdvanceToNextLevel("com") == nullptr);
    EXPECT_EQ(trie.AdvanceToNextLevel("comm")->Value(), 1);
  }
}

TEST_CASE("insertions keep an existing value and create empty intermediate levels") {
  Trie trie;
  EXPECT(trie.InsertValueAtLeaf(7, {}));
  EXPECT_FALSE(trie.InsertValueAtLeaf(8, {}));
  EXPECT_EQ(trie.Value(), 7);

  EXPECT_EQ(*trie.LookupOrInsertValueAtLeaf(3, {"uk", "co"}), 3);
  EXPECT_EQ(*trie.LookupOrInsertValueAtLeaf(4, {"uk", "co"}), 3);
  EXPECT_EQ(Follow(&trie, {"uk"})->Value(), 0);
  EXPECT_EQ(*trie.LookupOrInsertValueAtLeaf(5, {"uk"}), 5);
  EXPECT_EQ(Follow(&trie, {"uk"})->Value(), 5);
  EXPECT(Follow(&trie, {"uk", "ac"}) == nullptr);
  EXPECT(Follow(&trie, {"co"}) == nullptr);
}

TEST_CASE("Finalize keeps every path of a wide and deep trie") {
  Trie trie;
  std::vector<std::vector<std::string>> paths;
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < (i % 3 == 0 ? 40 : 2); ++j) {
      paths.push_back({"l" + std::to_string(i), "m" + std::to_string(j)});
    }
  }
  for (size_t p = 0; p < paths.size(); ++p) {
    std::vector<StringPiece> path(paths[p].begin(), paths[p].end());
    EXPECT(trie.InsertValueAtLeaf(static_cast<int>(p) + 1, path));
  }
  trie.Finalize();
  for (size_t p = 0; p < paths.size(); ++p) {
    const Level* level = Follow(&trie, paths[p]);
    REQUIRE(level != nullptr);
    EXPECT_EQ(level->Value(), static_cast<int>(p) + 1);
  }
  EXPECT(Follow(&trie, {"l0", "m40"}) == nullptr);
  trie.Clear();
  EXPECT(trie.AdvanceToNextLevel("l0") == nullptr);
}

TEST_CASE("inserting the null value stops the process") {
  Trie trie;
  EXPECT_DEATH(trie.InsertValueAtLeaf(0, {"a"}), "Check failed: value != ValuePolicy::Null() ");
  EXPECT_DEATH(trie.LookupOrInsertValueAtLeaf(0, {}),
               "Check failed: value != ValuePolicy::Null() ");
}

}  // namespace
