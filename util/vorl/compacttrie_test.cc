#include "util/vorl/compacttrie.h"

#include <stdint.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

// Reads the trie's cells to check the free list and the tail pool.
class CompactTrieTestPeer {
 public:
  template <typename Trie>
  static int32 Base(const Trie& t, int32 i) {
    return t.base_[i];
  }

  // The free list runs in ascending order from cell 0 with matching back
  // links, ends at the highest cell (before Finalize) and holds exactly the
  // cells that no node or leaf uses; the tail free list holds exactly the
  // records that no key uses.
  template <typename Trie>
  static void ExpectConsistent(const Trie& t, size_t live_keys, bool finalized = false) {
    const int32 size = static_cast<int32>(t.check_.size());
    int32 prev = 0;
    int32 free_cells = 0;
    for (int32 x = -t.check_[0]; x != 0; x = -t.check_[x]) {
      REQUIRE(x > prev);
      REQUIRE(x < size);
      REQUIRE(t.base_[x] == -prev);
      REQUIRE(t.check_[x] <= 0);
      prev = x;
      ++free_cells;
    }
    EXPECT_EQ(t.base_[0], -prev);
    if (!finalized) EXPECT_EQ(prev, size - 1);
    int32 unused = 0;
    for (int32 i = 1; i < size; ++i) unused += t.check_[i] <= 0;
    EXPECT_EQ(unused, free_cells);

    size_t free_records = 0;
    for (int32 r = t.tailpool_free_; r >= 0;
         r = static_cast<int32>(static_cast<int64_t>(t.tailpool_[r].key()))) {
      ++free_records;
    }
    EXPECT_EQ(free_records, static_cast<size_t>(t.removed_elements_));
    EXPECT_EQ(live_keys + free_records, t.tailpool_.size());
  }
};

namespace {

using Trie = CompactTrie<int, false>;

std::vector<std::pair<std::string, int>> Walk(const Trie& trie) {
  std::vector<std::pair<std::string, int>> out;
  for (Trie::TraverseIterator it = trie.Traverse(); !it.Done(); it.Next()) {
    out.emplace_back(it.key(), *it.value());
  }
  return out;
}

TEST_CASE("a new compact trie holds no key, not even the empty one") {
  Trie trie(0);
  size_t matched = 77;
  for (const char* key : {"", "a", "\xff"}) {
    CAPTURE(key);
    EXPECT_FALSE(trie.HasKey(key));
    EXPECT(trie.LongestMatch(key, strlen(key), &matched) == nullptr);
  }
  EXPECT_EQ(matched, 77u);
  EXPECT(trie.Traverse().Done());
  CompactTrieTestPeer::ExpectConsistent(trie, 0);
}

TEST_CASE("LongestMatch answers the longest stored prefix and its length") {
  struct Case {
    std::vector<std::string> keys;
    std::string text;
    int value;  // index of the expected key, -1 for none
    size_t len;
  };
  const Case cases[] = {
      {{"/ab", "/abcd"}, "/abc", 0, 3},
      {{"/a/", "/a/b/"}, "/a/b/c", 1, 5},
      {{"abcd"}, "abc", -1, 0},
      {{"", "x"}, "yz", 0, 0},
      {{"", "x"}, "xz", 1, 1},
      {{"ab", "abc"}, "ab", 0, 2},
      {{"ab", "abc"}, "abcd", 1, 3},
      {{"a", "abcdefghij"}, "abcdefghijk", 1, 10},
      {{"a", "abcdefghij"}, "abcdefghi", 0, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    Trie trie(-1);
    for (size_t i = 0; i < c.keys.size(); ++i) trie.AddKeyValue(c.keys[i], static_cast<int>(i));
    size_t matched = 99;
    const int* v = trie.LongestMatch(c.text.data(), c.text.size(), &matched);
    if (c.value < 0) {
      EXPECT(v == nullptr);
      EXPECT_EQ(matched, 99u);
    } else {
      REQUIRE(v != nullptr);
      EXPECT_EQ(*v, c.value);
      EXPECT_EQ(matched, c.len);
    }
  }
}

TEST_CASE("GetValue needs the whole tail to match") {
  Trie trie(0);
  trie.AddKeyValue("abcd", 4);
  int v = 0;
  EXPECT_FALSE(trie.GetValue("abc", &v));
  EXPECT_FALSE(trie.GetValue("abcde", &v));
  EXPECT_EQ(v, 0);
  EXPECT(trie.GetValue("abcd", &v));
  EXPECT_EQ(v, 4);
}

TEST_CASE("traversal yields keys in unsigned byte order, a key before its extensions") {
  Trie trie(0);
  trie.AddKeyValue("b", 1);
  trie.AddKeyValue("a", 2);
  trie.AddKeyValue("ab", 3);
  trie.AddKeyValue("", 4);
  const std::vector<std::pair<std::string, int>> want = {{"", 4}, {"a", 2}, {"ab", 3}, {"b", 1}};
  EXPECT(Walk(trie) == want);

  Trie bytes(0);
  const std::string zero("k\0", 2);
  bytes.AddKeyValue("k\xff", 1);
  bytes.AddKeyValue(zero, 2);
  bytes.AddKeyValue("k", 3);
  bytes.AddKeyValue("k\x7f", 4);
  const std::vector<std::pair<std::string, int>> want_bytes = {
      {"k", 3}, {zero, 2}, {"k\x7f", 4}, {"k\xff", 1}};
  EXPECT(Walk(bytes) == want_bytes);
}

TEST_CASE("byte 0xFF takes the last child slot of its node") {
  Trie trie(0);
  trie.AddKeyValue("\xff", 1);
  trie.AddKeyValue("\xff\xff", 2);
  // The root's block starts at 1; code 256 is cell 257.
  EXPECT_EQ(CompactTrieTestPeer::Base(trie, 257) > 0, true);
  int v = 0;
  EXPECT(trie.GetValue("\xff\xff", &v));
  EXPECT_EQ(v, 2);
  EXPECT(trie.GetValue("\xff", &v));
  EXPECT_EQ(v, 1);
}

TEST_CASE("tails of up to 7 bytes are packed, longer ones sit behind a varint length") {
  struct Case {
    const char* key;
    bool packed;
  };
  const Case cases[] = {{"x", true}, {"x1234567", true}, {"x12345678", false}, {"x", true}};
  for (const Case& c : cases) {
    CAPTURE(c.key);
    Trie trie(0);
    const int32 r = trie.AddKeyValue(c.key, 5);
    Trie::TailKey tail;
    EXPECT_EQ(*trie.GetTail(r, &tail), 5);
    EXPECT_EQ(std::string(tail.ptr, tail.len), std::string(c.key + 1));
    EXPECT_EQ(tail.ptr == tail.buf, c.packed);
    if (!c.packed) EXPECT_EQ(static_cast<uint8>(tail.ptr[-1]), strlen(c.key) - 1);
  }
}

TEST_CASE("a long tail keeps its bytes through splits") {
  Trie trie(0);
  const std::string long_key(300, 'q');
  trie.AddKeyValue(long_key, 1);
  trie.AddKeyValue(long_key.substr(0, 150), 2);
  int v = 0;
  EXPECT(trie.GetValue(long_key, &v));
  EXPECT_EQ(v, 1);
  EXPECT(trie.GetValue(long_key.substr(0, 150), &v));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(trie.HasKey(long_key.substr(0, 151)));
  CompactTrieTestPeer::ExpectConsistent(trie, 2);
}

TEST_CASE("adding a stored key replaces its value and keeps its tail index") {
  for (const char* key : {"", "a", "abc", "abcdefghijkl"}) {
    CAPTURE(key);
    Trie trie(0);
    trie.AddKeyValue("abx", 9);
    const int32 r = trie.AddKeyValue(key, 1);
    EXPECT_EQ(trie.AddKeyValue(key, 2), r);
    int v = 0;
    EXPECT(trie.GetValue(key, &v));
    EXPECT_EQ(v, 2);
  }
}

TEST_CASE("splitting a leaf keeps both keys under a new node") {
  // abc then ab, and ab then abc: the shorter key ends at the node for b.
  const std::vector<std::vector<const char*>> orders = {{"abc", "ab"}, {"ab", "abc"}};
  for (const auto& order : orders) {
    Trie trie(0);
    trie.AddKeyValue(order[0], 1);
    trie.AddKeyValue(order[1], 2);
    int v = 0;
    EXPECT(trie.GetValue(order[0], &v));
    EXPECT_EQ(v, 1);
    EXPECT(trie.GetValue(order[1], &v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(trie.HasKey("a"));
    size_t matched = 0;
    const int abc_value = std::string(order[0]) == "abc" ? 1 : 2;
    EXPECT_EQ(*trie.LongestMatch("abcd", 4, &matched), abc_value);
    EXPECT_EQ(matched, 3u);
    CompactTrieTestPeer::ExpectConsistent(trie, 2);
  }
}

TEST_CASE("the empty key can be stored, removed and stored anew") {
  Trie trie(0);
  trie.AddKeyValue("a", 1);
  trie.AddKeyValue("b", 2);
  trie.AddKeyValue("", 3);
  size_t matched = 9;
  EXPECT_EQ(*trie.LongestMatch("zzz", 3, &matched), 3);
  EXPECT_EQ(matched, 0u);
  EXPECT_EQ(*trie.LongestMatch("a", 1, &matched), 1);
  EXPECT_EQ(matched, 1u);
  trie.Remove("");
  EXPECT_FALSE(trie.HasKey(""));
  trie.AddKeyValue("", 4);
  int v = 0;
  EXPECT(trie.GetValue("", &v));
  EXPECT_EQ(v, 4);
  const std::vector<std::pair<std::string, int>> want = {{"", 4}, {"a", 1}, {"b", 2}};
  EXPECT(Walk(trie) == want);
  CompactTrieTestPeer::ExpectConsistent(trie, 3);
}

TEST_CASE("removal reuses tail records last-freed first and leaves absent keys alone") {
  Trie trie(0);
  const int32 ra = trie.AddKeyValue("alpha", 1);
  const int32 rb = trie.AddKeyValue("beta", 2);
  trie.AddKeyValue("gamma", 3);
  trie.Remove("alp");
  trie.Remove("alphabet");
  trie.Remove("delta");
  EXPECT(trie.HasKey("alpha"));
  trie.Remove("alpha");
  trie.Remove("beta");
  EXPECT_FALSE(trie.HasKey("alpha"));
  EXPECT_EQ(trie.AddKeyValue("delta", 4), rb);
  EXPECT_EQ(trie.AddKeyValue("epsilon", 5), ra);
  EXPECT_EQ(trie.AddKeyValue("zeta", 6), 3);
  CompactTrieTestPeer::ExpectConsistent(trie, 4);
}

TEST_CASE("removing the only key below a chain frees the chain") {
  Trie trie(0);
  trie.AddKeyValue("x", 0);
  CompactTrieTestPeer::ExpectConsistent(trie, 1);
  trie.AddKeyValue("abcdefg1", 1);
  trie.AddKeyValue("abcdefg2", 2);  // a chain of one-child nodes down to g
  trie.Remove("abcdefg1");
  trie.Remove("abcdefg2");
  // Only x's leaf and the root remain in use.
  Trie fresh(0);
  fresh.AddKeyValue("x", 0);
  trie.Finalize();
  fresh.Finalize();
  EXPECT_EQ(trie.num_cells(), fresh.num_cells());
  CompactTrieTestPeer::ExpectConsistent(trie, 1, true);
}

TEST_CASE("the arrays grow by a quarter from 512") {
  Trie trie(0);
  std::vector<size_t> sizes = {trie.num_cells()};
  for (int i = 0; i < 3000; ++i) {
    trie.AddKeyValue(std::to_string(i * 7919), i);
    if (trie.num_cells() != sizes.back()) sizes.push_back(trie.num_cells());
  }
  REQUIRE(sizes.size() >= 6);
  sizes.resize(6);
  EXPECT(sizes == (std::vector<size_t>{512, 640, 800, 1000, 1250, 1562}));
}

TEST_CASE("Finalize trims to the highest used cell and keeps every answer") {
  Trie one(0);
  one.AddKeyValue("a", 1);  // leaf at cell 1 + 'a' + 1 = 99
  one.Finalize();
  EXPECT_EQ(one.num_cells(), 100u);
  EXPECT_EQ(one.cell_capacity(), 100u);
  EXPECT(one.HasKey("a"));
  EXPECT_FALSE(one.HasKey("\xff"));

  Trie trie(0);
  std::vector<std::string> keys;
  for (int i = 0; i < 500; ++i) keys.push_back("/p/" + std::to_string(i * 37) + "/q");
  for (size_t i = 0; i < keys.size(); ++i) trie.AddKeyValue(keys[i], static_cast<int>(i));
  for (size_t i = 0; i < keys.size(); i += 3) trie.Remove(keys[i]);
  const std::vector<std::pair<std::string, int>> before = Walk(trie);
  trie.Finalize();
  EXPECT_EQ(trie.num_cells(), trie.cell_capacity());
  EXPECT_EQ(trie.tail_pool_size(), trie.tail_pool_capacity());
  EXPECT(Walk(trie) == before);
  for (size_t i = 0; i < keys.size(); ++i) {
    CAPTURE(keys[i]);
    EXPECT_EQ(trie.HasKey(keys[i]), i % 3 != 0);
    const std::string text = keys[i] + "\xff\xff";
    size_t matched = 0;
    const int* v = trie.LongestMatch(text.data(), text.size(), &matched);
    EXPECT_EQ(v != nullptr, i % 3 != 0);
  }
  EXPECT_FALSE(trie.HasKey("\xff\xff\xff"));
  CompactTrieTestPeer::ExpectConsistent(trie, before.size(), true);
}

TEST_CASE("MutableTraverse changes values in place") {
  Trie trie(0);
  for (const char* key : {"one", "two", "three"}) trie.AddKeyValue(key, 1);
  for (Trie::MutableTraverseIterator it = trie.MutableTraverse(); !it.Done(); it.Next()) {
    *it.MutableValue() = static_cast<int>(it.key().size());
  }
  int v = 0;
  EXPECT(trie.GetValue("three", &v));
  EXPECT_EQ(v, 5);
}

TEST_CASE("random adds and removals answer as a std::map does") {
  std::mt19937 rng(12345);
  // Short keys over a small alphabet, with 0x00 and 0xFF, share prefixes
  // often; a few long ones exercise heap tails.
  const char alphabet[] = {'a', 'b', 'c', '\0', '\xff'};
  auto random_key = [&]() {
    const size_t len = rng() % 10 == 0 ? 8 + rng() % 12 : rng() % 6;
    std::string key;
    for (size_t i = 0; i < len; ++i) key.push_back(alphabet[rng() % 5]);
    return key;
  };
  Trie trie(0);
  std::map<std::string, int> model;
  for (int step = 0; step < 6000; ++step) {
    const std::string key = random_key();
    if (rng() % 3 == 0) {
      trie.Remove(key);
      model.erase(key);
    } else {
      trie.AddKeyValue(key, step);
      model[key] = step;
    }
    if (step % 500 == 0) CompactTrieTestPeer::ExpectConsistent(trie, model.size());
    const std::string probe = random_key();
    int v = -1;
    const auto it = model.find(probe);
    REQUIRE(trie.GetValue(probe, &v) == (it != model.end()));
    if (it != model.end()) REQUIRE(v == it->second);
    // The longest stored prefix, by brute force.
    int want = -1;
    size_t want_len = 0;
    for (size_t n = 0; n <= probe.size(); ++n) {
      const auto p = model.find(probe.substr(0, n));
      if (p != model.end()) {
        want = p->second;
        want_len = n;
      }
    }
    size_t got_len = 0;
    const int* got = trie.LongestMatch(probe.data(), probe.size(), &got_len);
    REQUIRE((got != nullptr) == (want >= 0));
    if (got != nullptr) {
      REQUIRE(*got == want);
      REQUIRE(got_len == want_len);
    }
  }
  CompactTrieTestPeer::ExpectConsistent(trie, model.size());
  const std::vector<std::pair<std::string, int>> walked = Walk(trie);
  EXPECT(walked == std::vector<std::pair<std::string, int>>(model.begin(), model.end()));
  trie.Finalize();
  EXPECT(Walk(trie) == walked);
  for (const auto& [key, value] : model) {
    int v = -1;
    REQUIRE(trie.GetValue(key, &v));
    REQUIRE(v == value);
  }
}

TEST_CASE("compact trie checks stop the process with their texts") {
  Trie trie(0);
  trie.AddKeyValue("ab", 1);
  EXPECT_DEATH(Trie::TraverseIterator it = trie.Traverse(); it.Next(); it.value(),
               "Check failed: !Done() ");
  int32 codes[257];
  EXPECT_DEATH(trie.GetBranches(0, codes), "Check failed: s >= 1 ");
  Trie::TailKey tail;
  const int32 r = trie.AddKeyValue("xyz", 2);
  EXPECT(trie.GetTail(r, &tail) != nullptr);
  EXPECT_DEATH(trie.GetTail(r, nullptr), "Check failed: tailkeyi == 1 ");
}

}  // namespace
