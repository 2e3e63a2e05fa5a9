// The stops of the dense table: each misuse ends the process with its own
// text, through the assertion hook or a FATAL log line.
#include <stddef.h>

#include <functional>
#include <limits>
#include <string>

#include "base/integral_types.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"
#include "util/vorl/densehashtable.h"
#include "util/vorl/hashtable_test_util.h"

namespace {

typedef DenseHashtableTestPeer Peer;

IdMap KeyedMap() {
  IdMap map;
  SetIdMapKeys(&map);
  map[1] = 1;
  return map;
}

TEST_CASE("misusing the reserved keys stops with the table's assertion") {
  const uint64 kEmpty = 0;
  const uint64 kDeleted = ~uint64{0};
  struct Case {
    const char* what;
    std::function<void()> body;
    int line;
    const char* text;
  };
  const Case cases[] = {
      {"insert the empty key",
       [&] { KeyedMap().insert(IdMap::value_type(kEmpty, 1)); }, 1351,
       "(!settings.use_empty() || !equals(get_key(obj), key_info.empty)) && "
       "\"Inserting the empty key\""},
      {"insert the deleted key",
       [&] { KeyedMap().insert(IdMap::value_type(kDeleted, 1)); }, 1353,
       "(!settings.use_deleted() || !equals(get_key(obj), key_info.delkey)) "
       "&& \"Inserting the deleted key\""},
      {"subscript the empty key", [&] { KeyedMap()[kEmpty] = 1; }, 1451,
       "(!settings.use_empty() || !equals(key, key_info.empty)) && "
       "\"Inserting the empty key\""},
      {"subscript the deleted key", [&] { KeyedMap()[kDeleted] = 1; }, 1453,
       "(!settings.use_deleted() || !equals(key, key_info.delkey)) && "
       "\"Inserting the deleted key\""},
      {"erase the empty key", [&] { KeyedMap().erase(kEmpty); }, 1488,
       "(!settings.use_empty() || !equals(key, key_info.empty)) && "
       "\"Erasing the empty key\""},
      {"erase the deleted key", [&] { KeyedMap().erase(kDeleted); }, 1490,
       "(!settings.use_deleted() || !equals(key, key_info.delkey)) && "
       "\"Erasing the deleted key\""},
      {"find the deleted key", [&] { KeyedMap().find(kDeleted); }, 1271,
       "!settings.use_deleted() || !equals(deleted_key(), key)"},
      {"find the deleted key without a bucket array",
       [&] {
         IdMap map;
         map.set_deleted_key(kDeleted);
         map.count(kDeleted);
       },
       1271, "!settings.use_deleted() || !equals(deleted_key(), key)"},
      {"set the empty key twice, even to the same key",
       [&] { KeyedMap().set_empty_key(kEmpty); }, 1060,
       "!settings.use_empty() && \"Calling set_empty_key multiple times\""},
      {"set the empty key to the deleted key",
       [&] {
         IdMap map;
         map.set_deleted_key(5);
         map.set_empty_key(5);
       },
       1064,
       "(!settings.use_deleted() || !equals(key, key_info.delkey)) && "
       "\"Setting the empty key the same as the deleted key\""},
      {"set the deleted key to the empty key",
       [&] { KeyedMap().set_deleted_key(kEmpty); }, 1029,
       "(!settings.use_empty() || !equals(key, key_info.empty)) && "
       "\"Passed the empty-key to set_deleted_key\""},
      {"read the deleted key before setting it",
       [&] {
         IdMap map;
         Peer::table(map).deleted_key();
       },
       1044,
       "settings.use_deleted() && \"Must set deleted key before calling "
       "deleted_key\""},
      {"test a key against the deleted key while none is erased",
       [&] {
         IdMap map = KeyedMap();
         Peer::table(map).test_deleted_key(5);
       },
       515, "num_deleted > 0"},
      {"iterate before set_empty_key",
       [&] {
         IdMap map;
         map.begin();
       },
       552, "settings.use_empty()"},
      {"insert before set_empty_key",
       [&] {
         IdMap map;
         map[3] = 1;
       },
       542, "settings.use_empty()"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    ExpectDenseAssertionStop(c.body, c.line, c.text);
  }
}

TEST_CASE("incrementing an iterator at its end stops the process") {
  IdMap map;
  SetIdMapKeys(&map);
  map[31] = 1;  // the last of 32 buckets
  IdMap::iterator it = map.begin();
  EXPECT_EQ(it->first, 31u);
  ++it;
  EXPECT(it == map.end());
  ExpectDenseAssertionStop([&] { ++it; }, 170, "pos != end");
  const IdMap& cmap = map;
  ExpectDenseAssertionStop(
      [&] {
        IdMap::const_iterator end = cmap.end();
        ++end;
      },
      263, "pos != end");
}

TEST_CASE("erasing a present key without a deleted key ends the process") {
  const std::string text =
      "set_deleted() is dangerous if set_deleted_key() wasn't called first.  "
      "See the comment for set_deleted_key().";
  IdMap map;
  map.set_empty_key(0);
  map[1] = 1;
  EXPECT_DEATH(map.erase(1), text);
  EXPECT_DEATH(map.erase(map.begin()), text);
  // An absent key is not looked at any further.
  EXPECT_EQ(map.erase(2), 0u);
}

TEST_CASE("sizing past what size_type counts ends the process") {
  IdMap map;
  SetIdMapKeys(&map);
  EXPECT_DEATH(map.resize(std::numeric_limits<size_t>::max()),
               "Growing hashtable overflows size_type");
  map.set_resizing_parameters(0.0f, 0.0f);
  EXPECT_DEATH(map[1] = 1,
               "min_buckets: doubling of 9223372036854775808 overflows "
               "size_type.  initial=4 num_elts=1 enlarge=");
}

TEST_CASE("a failed reallocation of the bucket array ends the process") {
  IdSet set;
  set.set_empty_key(0);
  auto& table = Peer::table(set);
  const size_t n = table.max_size();
  const testing::ChildResult r = testing::RunInChild([&] { table.clear_to_size(n); });
  EXPECT(r.died());
  const std::string expected = "Check failed: retval != NULL failed to reallocate " +
                               std::to_string(n) + "elements for ptr 0x";
  EXPECT_MESSAGE(r.err.find(expected) != std::string::npos, r.Describe());
}

}  // namespace
