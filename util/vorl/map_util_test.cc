#include "util/vorl/map_util.h"

#include <map>
#include <memory>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/dense_hash_map.h"

namespace {

TEST_CASE("ContainsKey answers for maps and sets, also for a key stored with a null value") {
  std::map<std::string, int*> m = {{"null", nullptr}};
  std::unordered_set<int> s = {1, 2};
  EXPECT(ContainsKey(m, "null"));
  EXPECT_FALSE(ContainsKey(m, "absent"));
  EXPECT(ContainsKey(s, 2));
  EXPECT_FALSE(ContainsKey(s, 3));
  // FindPtrOrNull cannot tell the stored null from the absent key.
  EXPECT(FindPtrOrNull(m, "null") == nullptr);
  EXPECT(FindPtrOrNull(m, "absent") == nullptr);
}

TEST_CASE("FindOrNull gives the stored value's address, const or mutable as the collection") {
  std::map<int, std::string> m = {{1, "one"}};
  const std::map<int, std::string>& cm = m;
  const std::string* found = FindOrNull(cm, 1);
  REQUIRE(found != nullptr);
  EXPECT(found == &m.find(1)->second);
  EXPECT(FindOrNull(cm, 2) == nullptr);

  std::string* mutable_found = FindOrNull(m, 1);
  REQUIRE(mutable_found != nullptr);
  *mutable_found = "uno";
  EXPECT_EQ(m[1], "uno");
}

TEST_CASE("FindPtrOrNull returns the stored pointer") {
  int a = 1;
  std::unordered_map<int, int*> m = {{1, &a}};
  EXPECT(FindPtrOrNull(m, 1) == &a);
  EXPECT(FindPtrOrNull(static_cast<const std::unordered_map<int, int*>&>(m), 1) == &a);
  EXPECT(FindPtrOrNull(m, 2) == nullptr);
}

TEST_CASE("FindCopy copies only when the key is present, and answers even without a destination") {
  std::map<std::string, int> m = {{"a", 5}};
  int out = -1;
  EXPECT(FindCopy(m, "a", &out));
  EXPECT_EQ(out, 5);
  out = -1;
  EXPECT_FALSE(FindCopy(m, "b", &out));
  EXPECT_EQ(out, -1);
  EXPECT(FindCopy(m, "a", static_cast<int*>(nullptr)));
  EXPECT_FALSE(FindCopy(m, "b", static_cast<int*>(nullptr)));
}

TEST_CASE("FindWithDefault returns the stored value or the very default object") {
  std::map<int, std::string> m = {{1, "one"}};
  const std::string fallback = "none";
  EXPECT(&FindWithDefault(m, 1, fallback) == &m[1]);
  EXPECT(&FindWithDefault(m, 2, fallback) == &fallback);

  dense_hash_map<int, int, std::hash<int>, std::equal_to<int>> d;
  d.set_empty_key(-1);
  d[3] = 30;
  const int zero = 0;
  EXPECT_EQ(FindWithDefault(d, 3, zero), 30);
  EXPECT(&FindWithDefault(d, 4, zero) == &zero);
}

TEST_CASE("InsertIfNotPresent keeps the first value and reports whether it inserted") {
  std::map<std::string, int> m;
  EXPECT(InsertIfNotPresent(&m, "k", 1));
  EXPECT_FALSE(InsertIfNotPresent(&m, "k", 2));
  EXPECT_EQ(m["k"], 1);
  EXPECT(InsertIfNotPresent(&m, std::make_pair(std::string("j"), 3)));
  EXPECT_FALSE(InsertIfNotPresent(&m, std::make_pair(std::string("j"), 4)));
  EXPECT_EQ(m["j"], 3);

  std::set<int> s;
  EXPECT(InsertIfNotPresent(&s, 7));
  EXPECT_FALSE(InsertIfNotPresent(&s, 7));

  // The second value of an owning pointer stays with the caller.
  std::map<int, int*> owners;
  std::unique_ptr<int> first(new int(1)), second(new int(2));
  EXPECT(InsertIfNotPresent(&owners, 1, first.get()));
  EXPECT_FALSE(InsertIfNotPresent(&owners, 1, second.get()));
  EXPECT(owners[1] == first.get());
}

TEST_CASE("InsertOrDie inserts a new key and stops the process on a duplicate, naming it") {
  std::map<std::string, int> m;
  InsertOrDie(&m, "port", 80);
  EXPECT_EQ(m["port"], 80);
  EXPECT_DEATH(InsertOrDie(&m, "port", 81),
               "Check failed: InsertIfNotPresent(collection, key, data) duplicate key: port");

  std::set<int> s;
  InsertOrDie(&s, 5);
  EXPECT_DEATH(InsertOrDie(&s, 5),
               "Check failed: InsertIfNotPresent(collection, value) duplicate value: 5");
}

TEST_CASE("FindOrDie gives the stored value and stops the process on a missing key") {
  std::unordered_map<std::string, int> m = {{"a", 1}};
  FindOrDie(m, "a") = 2;
  EXPECT_EQ(m["a"], 2);
  EXPECT_DEATH(FindOrDie(m, "zz"), "Check failed: it != collection.end() Map key not found: zz");
}

TEST_CASE("InsertOrUpdate and UpdateReturnCopy answer in opposite senses") {
  std::map<int, std::string> m;
  EXPECT(InsertOrUpdate(&m, 1, "one"));
  EXPECT_FALSE(InsertOrUpdate(&m, 1, "uno"));
  EXPECT_EQ(m[1], "uno");
  EXPECT_FALSE(InsertOrUpdate(&m, std::make_pair(1, std::string("eins"))));
  EXPECT_EQ(m[1], "eins");

  std::string previous = "untouched";
  EXPECT_FALSE(UpdateReturnCopy(&m, 2, "two", &previous));
  EXPECT_EQ(previous, "untouched");
  EXPECT(UpdateReturnCopy(&m, 2, "zwei", &previous));
  EXPECT_EQ(previous, "two");
  EXPECT_EQ(m[2], "zwei");
  EXPECT(UpdateReturnCopy(&m, 2, "deux", nullptr));
  EXPECT_FALSE(UpdateReturnCopy(&m, 3, "drei", nullptr));
  EXPECT_EQ(m[2], "deux");
}

struct Owned {
  explicit Owned(int* d) : destroyed(d) {}
  ~Owned() { ++*destroyed; }
  int* destroyed;
};

TEST_CASE("InsertAndDeleteExisting deletes the replaced object once and never the new one") {
  int destroyed = 0;
  std::map<int, Owned*> m;
  EXPECT(InsertAndDeleteExisting(&m, 1, static_cast<Owned*>(nullptr)));
  Owned* first = new Owned(&destroyed);
  EXPECT_FALSE(InsertAndDeleteExisting(&m, 1, first));  // replaces a null pointer
  EXPECT_EQ(destroyed, 0);
  Owned* second = new Owned(&destroyed);
  EXPECT_FALSE(InsertAndDeleteExisting(&m, 1, second));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(m[1], second);
  delete second;
}

TEST_CASE("LookupOrInsertNew builds one object per key") {
  std::unordered_map<int, std::string*> m;
  std::string*& a = LookupOrInsertNew(&m, 7, "seven");
  EXPECT_EQ(*a, "seven");
  std::string*& again = LookupOrInsertNew(&m, 7, "other");
  EXPECT_EQ(&again, &a);
  EXPECT_EQ(*again, "seven");
  delete a;
}

TEST_CASE("EraseKeyReturnValuePtr hands the pointer over without deleting it") {
  int destroyed = 0;
  std::map<int, Owned*> m = {{1, new Owned(&destroyed)}, {2, nullptr}};
  Owned* taken = EraseKeyReturnValuePtr(&m, 1);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT(EraseKeyReturnValuePtr(&m, 5) == nullptr);
  EXPECT_EQ(m.size(), 1u);
  delete taken;
  EXPECT_EQ(destroyed, 1);
}

TEST_CASE("EraseKeyReturnValuePtr over a dense_hash_map leaves a deleted bucket") {
  dense_hash_map<unsigned long long, int*, std::hash<unsigned long long>,
                 std::equal_to<unsigned long long>>
      m;
  m.set_empty_key(0);
  m.set_deleted_key(~0ull);
  int a = 1, b = 2;
  m[5] = &a;
  m[9] = &b;
  EXPECT(EraseKeyReturnValuePtr(&m, 6ull) == nullptr);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(EraseKeyReturnValuePtr(&m, 5ull), &a);
  EXPECT(EraseKeyReturnValuePtr(&m, 5ull) == nullptr);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m[9], &b);
}

TEST_CASE("AppendKeysFromMap appends in map order after what is there") {
  const std::map<std::string, int> m = {{"b", 2}, {"a", 1}};
  std::vector<std::string> keys = {"first"};
  AppendKeysFromMap(m, &keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"first", "a", "b"}));
  std::vector<std::string> none;
  AppendKeysFromMap(std::map<std::string, int>(), &none);
  EXPECT(none.empty());
  EXPECT_DEATH(AppendKeysFromMap(m, static_cast<std::vector<std::string>*>(nullptr)),
               "Check failed: key_container != NULL ");
}

}  // namespace
