#include "util/vorl/make_unique.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "testing/test.h"

namespace {

int destroyed = 0;

struct Plain {
  int a;
  double b;
  void* c;
};

struct Owner {
  Owner(std::unique_ptr<std::string> s, int& counter) : text(std::move(s)), count(counter) {
    ++count;
  }
  ~Owner() { ++destroyed; }
  std::unique_ptr<std::string> text;
  int& count;
};

struct Default {
  Default() : value(42) {}
  int value;
};

static_assert(std::is_same_v<decltype(vorl::MakeUnique<Plain>()), std::unique_ptr<Plain>>);
static_assert(std::is_same_v<decltype(vorl::MakeUnique<int[]>(3)), std::unique_ptr<int[]>>);

TEST_CASE("MakeUnique owns a new object built from the forwarded arguments") {
  destroyed = 0;
  int counter = 0;
  std::unique_ptr<std::string> text(new std::string("hello"));
  {
    std::unique_ptr<Owner> owner = vorl::MakeUnique<Owner>(std::move(text), counter);
    REQUIRE(owner != nullptr);
    EXPECT(text == nullptr);  // moved into the constructor
    EXPECT_EQ(*owner->text, "hello");
    // The reference argument reached the constructor as that reference.
    EXPECT(&owner->count == &counter);
    EXPECT_EQ(counter, 1);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST_CASE("MakeUnique without arguments value-initialises") {
  std::unique_ptr<Plain> p = vorl::MakeUnique<Plain>();
  EXPECT_EQ(p->a, 0);
  EXPECT_EQ(p->b, 0.0);
  EXPECT(p->c == nullptr);
}

TEST_CASE("the array form gives n value-initialised elements") {
  std::unique_ptr<std::unique_ptr<int>[]> owners = vorl::MakeUnique<std::unique_ptr<int>[]>(4);
  for (int i = 0; i < 4; ++i) EXPECT(owners[i] == nullptr);
  std::unique_ptr<int[]> ints = vorl::MakeUnique<int[]>(5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ints[i], 0);
  std::unique_ptr<Default[]> objects = vorl::MakeUnique<Default[]>(2);
  EXPECT_EQ(objects[1].value, 42);
  std::unique_ptr<int[]> none = vorl::MakeUnique<int[]>(0);
  EXPECT(none != nullptr);
}

TEST_CASE("WrapUnique adopts the object it is given and deletes it once") {
  int destroyed = 0;
  struct Counted {
    int* destroyed;
    ~Counted() { ++*destroyed; }
  };
  Counted* raw = new Counted{&destroyed};
  {
    std::unique_ptr<Counted> owner = vorl::WrapUnique(raw);
    EXPECT(owner.get() == raw);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT(vorl::WrapUnique<Counted>(nullptr) == nullptr);
}

}  // namespace
