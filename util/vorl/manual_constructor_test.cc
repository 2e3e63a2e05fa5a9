#include "util/vorl/manual_constructor.h"

#include <string.h>

#include <map>
#include <string>
#include <utility>

#include "testing/test.h"

namespace {

struct Probe {
  static int constructed, copied, moved, destroyed;
  static void Reset() { constructed = copied = moved = destroyed = 0; }
  Probe() { ++constructed; }
  Probe(int a, const std::string& b) : a(a), b(b) { ++constructed; }
  Probe(const Probe& o) : a(o.a), b(o.b) { ++copied; }
  Probe(Probe&& o) : a(o.a), b(std::move(o.b)) { ++moved; }
  ~Probe() { ++destroyed; }
  int a = 0;
  std::string b;
};
int Probe::constructed, Probe::copied, Probe::moved, Probe::destroyed;

static_assert(sizeof(ManualConstructor<Probe>) == sizeof(Probe));
static_assert(alignof(ManualConstructor<long double>) == alignof(long double));
static_assert(sizeof(ManualConstructor<char>[7]) == 7);

TEST_CASE("a slot runs exactly the constructor and destructor it is asked to") {
  Probe::Reset();
  {
    ManualConstructor<Probe> never_used;
    (void)never_used;
  }
  EXPECT_EQ(Probe::constructed + Probe::destroyed, 0);

  ManualConstructor<Probe> slot;
  slot.Init(3, "three");
  EXPECT_EQ(Probe::constructed, 1);
  EXPECT_EQ(slot->a, 3);
  EXPECT_EQ((*slot).b, "three");
  slot.Destroy();
  EXPECT_EQ(Probe::destroyed, 1);

  slot.Init();
  EXPECT_EQ(slot.get()->a, 0);
  slot.Destroy();
  EXPECT_EQ(Probe::constructed, 2);
  EXPECT_EQ(Probe::destroyed, 2);
}

TEST_CASE("Init forwards an lvalue to the copy and an rvalue to the move constructor") {
  Probe::Reset();
  Probe source(1, "payload that is long enough to be on the heap");
  ManualConstructor<Probe> copy, move;
  copy.Init(source);
  EXPECT_EQ(Probe::copied, 1);
  move.Init(std::move(source));
  EXPECT_EQ(Probe::moved, 1);
  EXPECT_EQ(copy->b, move->b);
  copy.Destroy();
  move.Destroy();

  ManualConstructor<std::pair<const std::string, unsigned char>> pair;
  pair.Init(std::pair<std::string, int>("key", 7));  // converting construction
  EXPECT_EQ(pair->second, 7);
  pair.Destroy();

  ManualConstructor<std::map<int, int>> map;
  map.Init();
  EXPECT(map->empty());
  map.Destroy();
}

TEST_CASE("an array of slots lays its objects out like an array of T") {
  ManualConstructor<double> slots[5];
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(reinterpret_cast<char*>(slots[i].get()) - reinterpret_cast<char*>(slots[0].get()),
              static_cast<long>(i * sizeof(double)));
  }
  EXPECT_EQ(sizeof(slots), 5 * sizeof(double));
}

TEST_CASE("destroying a trivially destructible object leaves its bytes alone") {
  ManualConstructor<long long> slot;
  slot.Init(0x0102030405060708LL);
  slot.Destroy();
  long long bytes;
  memcpy(&bytes, slot.get(), sizeof(bytes));
  EXPECT_EQ(bytes, 0x0102030405060708LL);
}

}  // namespace
