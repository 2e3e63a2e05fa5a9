// The base library's small building blocks: the string equality,
// sequence numbers, lossy counters and per-owner local data.
#include <string>

#include "base/local_data.h"
#include "base/sequence_number.h"
#include "base/stats_counter.h"
#include "base/zq_memeq.h"
#include "testing/test.h"

namespace {

TEST_CASE("zq_memeq finds a difference at the first, middle or last byte") {
  const size_t lengths[] = {1, 7, 8, 15, 16, 17, 24, 31, 32, 79, 80, 81, 200};
  for (const size_t n : lengths) {
    CAPTURE(n);
    std::string a(n + 3, '\0');
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>('a' + i % 23);
    // Unaligned starts, one byte into each string.
    std::string b = a;
    EXPECT(tavrel_internal::zq_memeq(a.data() + 1, b.data() + 1, n));
    for (const size_t at : {size_t{0}, n / 2, n - 1}) {
      CAPTURE(at);
      b = a;
      b[1 + at] ^= 0x20;
      EXPECT_FALSE(tavrel_internal::zq_memeq(a.data() + 1, b.data() + 1, n));
    }
  }
  EXPECT(tavrel_internal::zq_memeq(nullptr, nullptr, 0));
}

TEST_CASE("zq_streq needs equal lengths before it reads any byte") {
  EXPECT(tavrel_internal::zq_streq("", 0, "", 0));
  EXPECT(tavrel_internal::zq_streq(nullptr, 0, nullptr, 0));
  // The second pointer is never read: its length differs.
  EXPECT_FALSE(tavrel_internal::zq_streq("abc", 3, nullptr, 4));
  EXPECT(tavrel_internal::zq_streq("abcdefghij", 10, "abcdefghij", 10));
  EXPECT_FALSE(tavrel_internal::zq_streq("abcdefghij", 10, "abcdefghiJ", 10));
}

TEST_CASE("a sequence number hands out 0, 1, 2 in turn") {
  base::SequenceNumber numbers;
  EXPECT_EQ(numbers.GetNext(), 0);
  EXPECT_EQ(numbers.GetNext(), 1);
  EXPECT_EQ(numbers.GetNext(), 2);
  static base::SequenceNumber global(base::LINKER_INITIALIZED);
  EXPECT_EQ(global.GetNext(), 0);
}

TEST_CASE("a stats counter adds, adds lossily and clears") {
  base::StatsCounter counter;
  counter.LossyAdd(5);
  counter.LossyAdd(-2);
  EXPECT_EQ(counter.value(), 3);
  EXPECT_EQ(counter.Add(4), 7);
  counter.Clear();
  EXPECT_EQ(counter.value(), 0);
}

class Owner;

struct Counted {
  static int live;
  Counted() { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;

struct Other {
  int value = 42;
};

TEST_CASE("local data makes one object per type and destroys them with the store") {
  {
    LocalData<void, Owner> store;
    Counted* first = store.get_or_create<Counted>();
    EXPECT_EQ(store.get_or_create<Counted>(), first);
    EXPECT_EQ(store.get<Counted>(), first);
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(store.get_or_create<Other>()->value, 42);
    store.set_allocated(new Counted);
    EXPECT_EQ(Counted::live, 1);
    store.Clear();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(store.get<Counted>(), nullptr);
    store.get_or_create<Counted>();
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
  // Types are numbered once each, consecutively.
  const int32 a = LocalData<void, Owner>::Traits<Counted>::type_number;
  const int32 b = LocalData<void, Owner>::Traits<Other>::type_number;
  EXPECT_NE(a, b);
  EXPECT_LT(a, LocalData<void, Owner>::next_number_);
  EXPECT_LT(b, LocalData<void, Owner>::next_number_);
}

}  // namespace
