#include "stats/ravlin/util/pre_hashed_string.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/hash/cairn_hash.h"
#include "util/vorl/dense_hash_map.h"

namespace stats_ravlin {
namespace util {
namespace {

TEST_CASE("pre-hashed texts carry CairnHash64 of their bytes; the empty text has kEmptyHash") {
  EXPECT_EQ(internal::kEmptyHash, util_hash::CairnHash64("", 0));
  EXPECT_EQ(internal::HashString64(""), internal::kEmptyHash);
  EXPECT_EQ(PreHashedString().hash64(), internal::kEmptyHash);
  EXPECT_EQ(PreHashedStringPiece().hash64(), internal::kEmptyHash);
  EXPECT(PreHashedString() == PreHashedStringPiece(""));
  for (const char* text : {"method", "cid", "a longer tag value with spaces"}) {
    CAPTURE(text);
    const uint64 expected = util_hash::CairnHash64(text, strlen(text));
    const PreHashedString owned(text);
    const PreHashedStringPiece piece(owned);
    EXPECT_EQ(owned.hash64(), expected);
    EXPECT_EQ(piece.hash64(), expected);
    EXPECT_EQ(piece.data(), owned.AsString().data());
    EXPECT_EQ(PreHashedString(piece).AsString(), text);
    EXPECT_EQ(PreHashedStringPiece(StringPiece(text), expected).ToString(), text);
  }
}

TEST_CASE("pre-hashed texts compare, hash and order by their hash alone") {
  // Two views with the same hash and different bytes: the bytes of one
  // change after it was hashed, as two colliding texts would look.
  char left[] = "abc";
  char right[] = "abc";
  const PreHashedStringPiece a(left);
  const PreHashedStringPiece b(right);
  right[0] = 'x';
  EXPECT(a == b);
  EXPECT_FALSE(a != b);
  EXPECT(PreHashedStringEq()(a, b));
  EXPECT_EQ(PreHashedStringHash()(a), PreHashedStringHash()(b));
  EXPECT_FALSE(HashLessThan()(a, b));
  EXPECT_FALSE(HashLessThan()(b, a));
  // Equal bytes, different hashes: not equal.
  char changed[] = "abd";
  const PreHashedStringPiece c(changed);
  changed[2] = 'c';
  EXPECT(a != c);

  // A sorted set keeps one of two equivalent texts, in hash order.
  std::set<PreHashedStringPiece, HashLessThan> set = {a, b, c, PreHashedStringPiece("zz")};
  EXPECT_EQ(set.size(), 3u);
  std::vector<uint64> hashes;
  for (const auto& s : set) hashes.push_back(s.hash64());
  EXPECT(std::is_sorted(hashes.begin(), hashes.end()));

  // Pairs sort by the hash of their first member.
  std::vector<std::pair<PreHashedStringPiece, int>> pairs = {{"k1", 1}, {"k2", 2}, {"k3", 3}};
  std::sort(pairs.begin(), pairs.end(), FirstHashLessThan());
  for (size_t i = 1; i < pairs.size(); ++i) {
    EXPECT_LT(pairs[i - 1].first.hash64(), pairs[i].first.hash64());
  }
}

TEST_CASE("a table keyed by PreHashedString is probed with a PreHashedStringPiece") {
  dense_hash_map<PreHashedString, int, PreHashedStringHash, PreHashedStringEq> map;
  map.set_empty_key(PreHashedString("\x01"));
  map[PreHashedString("method")] = 7;
  const PreHashedStringPiece probe("method");
  auto it = map.find(probe);
  REQUIRE(it != map.end());
  EXPECT_EQ(it->second, 7);
  EXPECT(map.find(PreHashedStringPiece("caller")) == map.end());
}

TEST_CASE("a pre-hashed piece given a hash that is not its text's dies") {
  EXPECT_DEATH(PreHashedStringPiece(StringPiece("abc"), 12345),
               "Check failed: internal::HashString64(s) == hash64 Hash mismatch: abc");
}

}  // namespace
}  // namespace util
}  // namespace stats_ravlin
