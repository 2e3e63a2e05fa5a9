#include "util/vorl/any.h"

#include <string>
#include <vector>

#include "base/fast_type_id.h"
#include "testing/test.h"

namespace {

struct Params {
  int deadline_ms = 0;
  std::string name;
};
struct Derived : Params {};

// Counts live objects and copies, to show what a holder copies and frees.
struct Counted {
  static int live;
  static int copies;
  Counted() { ++live; }
  Counted(const Counted& other) : value(other.value) {
    ++live;
    ++copies;
  }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  int value = 0;
};
int Counted::live = 0;
int Counted::copies = 0;

TEST_CASE("FastTypeId is stable for one type and differs between types") {
  EXPECT_EQ(FastTypeId<int>(), FastTypeId<int>());
  EXPECT_NE(FastTypeId<int>(), FastTypeId<long>());
  EXPECT_NE(FastTypeId<int>(), FastTypeId<const int>());
  EXPECT_NE(FastTypeId<Params>(), FastTypeId<Derived>());
  EXPECT_EQ(vorl::Any::IdForType<Params>(), FastTypeId<Params>());
}

TEST_CASE("an empty holder answers no type and null") {
  const vorl::Any any;
  EXPECT(any.is_empty());
  EXPECT_FALSE(any.is<int>());
  EXPECT(any.get<int>() == nullptr);
  EXPECT(any.CloneObj() == nullptr);
}

TEST_CASE("get_mutable fills an empty holder once with a default value and then returns it") {
  vorl::Any any;
  Params* p = any.get_mutable<Params>();
  REQUIRE(p != nullptr);
  EXPECT_EQ(p->deadline_ms, 0);
  EXPECT(p->name.empty());
  p->deadline_ms = 250;
  EXPECT(any.get_mutable<Params>() == p);
  EXPECT(any.get<Params>() == p);
  EXPECT(any.is<Params>());
  EXPECT_FALSE(any.is_empty());
  EXPECT_EQ(any.GetObjTypeId(), vorl::Any::IdForType<Params>());
}

TEST_CASE("asking for another type gives null and leaves the held value alone") {
  vorl::Any any;
  any.get_mutable<Params>()->deadline_ms = 7;
  // No base/derived matching and no conversions.
  EXPECT(any.get_mutable<Derived>() == nullptr);
  EXPECT(any.get<int>() == nullptr);
  EXPECT_FALSE(any.is<const Params>());
  EXPECT_EQ(any.get<Params>()->deadline_ms, 7);

  vorl::Any derived;
  derived.get_mutable<Derived>();
  EXPECT(derived.get<Params>() == nullptr);
}

TEST_CASE("copies are deep and assignment replaces and frees the old value") {
  Counted::live = 0;
  Counted::copies = 0;
  {
    vorl::Any source;
    source.get_mutable<Counted>()->value = 1;
    vorl::Any copy(source);
    EXPECT_EQ(Counted::copies, 1);
    copy.get_mutable<Counted>()->value = 2;
    EXPECT_EQ(source.get<Counted>()->value, 1);
    EXPECT_EQ(copy.get<Counted>()->value, 2);
    EXPECT_EQ(Counted::live, 2);

    // Assigning an empty holder empties the target and destroys its value.
    copy = vorl::Any();
    EXPECT(copy.is_empty());
    EXPECT_EQ(Counted::live, 1);

    // Copying an empty holder gives an empty one.
    const vorl::Any empty;
    const vorl::Any empty_copy(empty);
    EXPECT(empty_copy.is_empty());

    // Self-assignment keeps the value.
    vorl::Any& alias = source;
    source = alias;
    EXPECT_EQ(source.get<Counted>()->value, 1);
    EXPECT_EQ(Counted::live, 1);

    vorl::Any other;
    other.get_mutable<std::vector<int>>()->push_back(3);
    other = source;
    EXPECT_EQ(other.get<Counted>()->value, 1);
    EXPECT(other.get<std::vector<int>>() == nullptr);
    EXPECT_EQ(Counted::live, 2);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST_CASE("swap moves the held object without copying it") {
  Counted::copies = 0;
  vorl::Any full;
  full.get_mutable<Counted>()->value = 9;
  const Counted* address = full.get<Counted>();
  vorl::Any empty;
  full.swap(empty);
  EXPECT(full.is_empty());
  EXPECT(empty.get<Counted>() == address);
  EXPECT_EQ(Counted::copies, 0);
}

}  // namespace
