#include "util/vorl/binary_trie.h"

#include <stdint.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// A key of up to 16 bits, written as a string of '0' and '1' ("" is the
// root's key). It compares bit by bit, so the trie's use of start_length
// and end_length is checked rather than trusted.
class BitKey {
 public:
  BitKey() : bits_(0), length_(0) {}
  explicit BitKey(const std::string& text) : bits_(0), length_(static_cast<int>(text.size())) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '1') bits_ |= 0x8000u >> i;
    }
  }

  int length() const { return length_; }
  bool IsBitSet(int pos) const {
    CHECK(pos >= 0 && pos < length_);
    return (bits_ & (0x8000u >> pos)) != 0;
  }
  int CommonLength(const BitKey& other, int start_length, int end_length) const {
    CHECK(0 <= start_length && start_length <= end_length);
    CHECK(end_length <= length_ && end_length <= other.length_);
    for (int i = 0; i < start_length; ++i) CHECK(IsBitSet(i) == other.IsBitSet(i));
    int n = start_length;
    while (n < end_length && IsBitSet(n) == other.IsBitSet(n)) ++n;
    return n;
  }
  void Shorten(int length) {
    CHECK(length <= length_);
    length_ = length;
    bits_ &= length == 0 ? 0 : 0xffffu << (16 - length);
  }
  std::string ToString() const {
    std::string s;
    for (int i = 0; i < length_; ++i) s += IsBitSet(i) ? '1' : '0';
    return s.empty() ? "-" : s;
  }

  // Pre-order: a prefix before its extensions, then bit 0 before bit 1.
  bool operator<(const BitKey& other) const {
    const int common = std::min(length_, other.length_);
    for (int i = 0; i < common; ++i) {
      if (IsBitSet(i) != other.IsBitSet(i)) return !IsBitSet(i);
    }
    return length_ < other.length_;
  }

 private:
  uint32_t bits_;  // the first bit is bit 15
  int length_;
};

typedef BinaryTrie<BitKey, int> Trie;

std::vector<std::string> Entries(const Trie& trie) {
  std::vector<std::string> keys;
  for (const Trie* n = trie.GetFirst(); n != nullptr; n = trie.GetNext(n)) {
    keys.push_back(n->prefix().ToString() + "=" + std::to_string(n->data()));
  }
  return keys;
}

std::string RandomKey(std::mt19937& rng) {
  std::string s;
  const int length = static_cast<int>(rng() % 13);
  for (int i = 0; i < length; ++i) s += rng() % 2 ? '1' : '0';
  return s;
}

TEST_CASE("an empty trie finds nothing and iterates over nothing") {
  const Trie trie;
  EXPECT(trie.GetFirst() == nullptr);
  EXPECT(trie.Find(BitKey("")) == nullptr);
  EXPECT(trie.Find(BitKey("0101")) == nullptr);
  EXPECT(trie.FindLongest(BitKey("0101")) == nullptr);
}

TEST_CASE("the empty key lives on the root") {
  Trie trie;
  bool added;
  Trie* root = trie.Add(BitKey(""), 5, &added);
  EXPECT(added);
  EXPECT_EQ(root, &trie);
  EXPECT_EQ(trie.FindLongest(BitKey("1111")), &trie);
  EXPECT_EQ(trie.Find(BitKey("")), &trie);
  root->Delete();
  EXPECT(trie.GetFirst() == nullptr);
  EXPECT(trie.FindLongest(BitKey("1")) == nullptr);
}

TEST_CASE("insertion keeps the first value and builds in place") {
  BinaryTrie<BitKey, std::unique_ptr<int>> trie;
  auto first = trie.Emplace(BitKey("101"), std::make_unique<int>(1));
  EXPECT(first.second);
  std::unique_ptr<int> second_value = std::make_unique<int>(2);
  auto second = trie.Emplace(BitKey("101"), std::move(second_value));
  EXPECT_FALSE(second.second);
  EXPECT_EQ(second.first, first.first);
  EXPECT_EQ(*first.first->data(), 1);
  // The argument was not used.
  REQUIRE(second_value != nullptr);
  EXPECT_EQ(*second_value, 2);

  Trie ints;
  bool added;
  Trie* node = ints.Add(BitKey("01"), 1, &added);
  EXPECT(added);
  EXPECT_EQ(ints.Add(BitKey("01"), 2, &added), node);
  EXPECT_FALSE(added);
  EXPECT_EQ(node->data(), 1);
}

TEST_CASE("a glue node joins two keys and becomes an entry in place") {
  Trie trie;
  bool added;
  trie.Add(BitKey("0100"), 1, &added);
  const int64_t before = testing::AllocationCount();
  Trie* right = trie.Add(BitKey("0111"), 2, &added);
  // The glue node "01" and the leaf.
  EXPECT_EQ(testing::AllocationCount() - before, 2);
  EXPECT(trie.Find(BitKey("01")) == nullptr);
  EXPECT_EQ(trie.FindLongest(BitKey("0100110"))->data(), 1);
  EXPECT(trie.FindLongest(BitKey("0110")) == nullptr);
  const int64_t before_glue = testing::AllocationCount();
  Trie* glue = trie.Add(BitKey("01"), 3, &added);
  EXPECT(added);
  EXPECT_EQ(testing::AllocationCount(), before_glue);
  EXPECT_EQ(trie.FindLongest(BitKey("0110"))->data(), 3);
  EXPECT_EQ(Entries(trie), (std::vector<std::string>{"01=3", "0100=1", "0111=2"}));
  // A key between the glue node and an entry splits the edge below it.
  trie.Add(BitKey("011"), 4, &added);
  EXPECT_EQ(Entries(trie), (std::vector<std::string>{"01=3", "0100=1", "011=4", "0111=2"}));
  EXPECT_EQ(trie.Find(BitKey("01")), glue);
  EXPECT_EQ(trie.Find(BitKey("0111")), right);
}

TEST_CASE("deleting a leaf also frees its glue parent") {
  Trie trie;
  bool added;
  Trie* left = trie.Add(BitKey("0100"), 1, &added);
  Trie* right = trie.Add(BitKey("0111"), 2, &added);
  const int64_t before = testing::DeallocationCount();
  right->Delete();
  EXPECT_EQ(testing::DeallocationCount() - before, 2);
  EXPECT_EQ(trie.Find(BitKey("0100")), left);
  EXPECT(trie.Find(BitKey("0111")) == nullptr);
  EXPECT_EQ(Entries(trie), (std::vector<std::string>{"0100=1"}));
}

TEST_CASE("deleting an entry with one child moves the child up; with two it becomes glue") {
  Trie trie;
  bool added;
  Trie* parent = trie.Add(BitKey("0"), 1, &added);
  Trie* child = trie.Add(BitKey("0110"), 2, &added);
  parent->Delete();
  EXPECT_EQ(trie.Find(BitKey("0110")), child);
  EXPECT_EQ(trie.FindLongest(BitKey("011011")), child);
  EXPECT(trie.FindLongest(BitKey("00")) == nullptr);

  Trie* fork = trie.Add(BitKey("01"), 3, &added);
  trie.Add(BitKey("0100"), 4, &added);
  const int64_t before = testing::DeallocationCount();
  fork->Delete();
  EXPECT_EQ(testing::DeallocationCount(), before);
  EXPECT(trie.Find(BitKey("01")) == nullptr);
  EXPECT_EQ(Entries(trie), (std::vector<std::string>{"0100=4", "0110=2"}));
  EXPECT_DEATH(fork->data(), "Check failed: !empty_ ");
}

TEST_CASE("the trie agrees with a map under random insertions and deletions") {
  std::mt19937 rng(105);
  Trie trie;
  std::map<BitKey, std::pair<int, Trie*>> model;
  for (int step = 0; step < 20000; ++step) {
    const BitKey key(RandomKey(rng));
    const int op = static_cast<int>(rng() % 4);
    CAPTURE(step);
    CAPTURE(key.ToString());
    if (op < 2) {
      const int64_t allocations = testing::AllocationCount();
      bool added;
      Trie* node = op == 0 ? trie.Add(key, step, &added) : trie.Emplace(key, step).first;
      if (op == 1) added = node->data() == step;
      REQUIRE_LE(testing::AllocationCount() - allocations, 2);
      auto it = model.find(key);
      if (it == model.end()) {
        REQUIRE(added);
        model[key] = {step, node};
      } else {
        REQUIRE_FALSE(added);
        REQUIRE_EQ(node, it->second.second);
      }
    } else if (op == 2 && !model.empty()) {
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      const int64_t frees = testing::DeallocationCount();
      it->second.second->Delete();
      REQUIRE_LE(testing::DeallocationCount() - frees, 2);
      model.erase(it);
    } else {
      // Lookups: exact, and longest against the model's longest prefix.
      auto it = model.find(key);
      REQUIRE_EQ(trie.Find(key), it == model.end() ? nullptr : it->second.second);
      const Trie* want = nullptr;
      std::string text = key.ToString() == "-" ? "" : key.ToString();
      for (;;) {
        auto found = model.find(BitKey(text));
        if (found != model.end()) {
          want = found->second.second;
          break;
        }
        if (text.empty()) break;
        text.pop_back();
      }
      const int64_t allocations = testing::AllocationCount();
      REQUIRE_EQ(trie.FindLongest(key), want);
      REQUIRE_EQ(testing::AllocationCount(), allocations);
    }
    if (step % 64 == 0 || model.size() < 8) {
      // Iteration is pre-order, and every entry kept its node and value.
      std::vector<std::string> want;
      for (const auto& [k, v] : model) {
        REQUIRE_EQ(v.second->prefix().ToString(), k.ToString());
        want.push_back(k.ToString() + "=" + std::to_string(v.first));
      }
      REQUIRE_EQ(Entries(trie), want);
    }
  }
}

TEST_CASE("destruction frees children first and logs each node at verbosity 2") {
  const int old_level = SetVLOGLevel("binary_trie", 2);
  const testing::ChildResult r = testing::RunInChild([] {
    Trie trie;
    bool added;
    trie.Add(BitKey("00"), 1, &added);
    trie.Add(BitKey("011"), 2, &added);
    trie.Add(BitKey("1"), 3, &added);
  });
  SetVLOGLevel("binary_trie", old_level);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  const size_t n00 = r.err.find("Freeing 00\n");
  const size_t n011 = r.err.find("Freeing 011\n");
  const size_t glue = r.err.find("Freeing *0\n");
  const size_t n1 = r.err.find("Freeing 1\n");
  const size_t root = r.err.find("Freeing *-\n");
  REQUIRE_MESSAGE(root != std::string::npos, r.err);
  EXPECT(n00 < n011);
  EXPECT(n011 < glue);
  EXPECT(glue < n1);
  EXPECT(n1 < root);
}

}  // namespace
