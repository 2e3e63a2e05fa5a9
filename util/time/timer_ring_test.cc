#include "util/time/timer_ring.h"

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

// Reads the ring's sizes, which its interface does not show.
template <typename T>
class TimerRingTestPeer {
 public:
  static int Buckets(const TypedTimerRing<T>& ring) { return ring.array_size_; }
  static int Spares(const TypedTimerRing<T>& ring) { return ring.free_count_; }
};

namespace {

using Ring = TypedTimerRing<const char*>;
using Peer = TimerRingTestPeer<const char*>;

// Everything RemoveEarliestUpTo(limit) hands out, in order.
std::vector<std::pair<int64, std::string>> Drain(Ring* ring, int64 limit = kint64max) {
  std::vector<std::pair<int64, std::string>> out;
  int64 time;
  const char* value;
  while (ring->RemoveEarliestUpTo(limit, &time, &value)) out.emplace_back(time, value);
  return out;
}

TEST_CASE("Entries leave in time order, equal times in insertion order") {
  Ring ring;
  EXPECT(ring.IsEmpty());
  ring.Add(5, "a");
  ring.Add(3, "b");
  ring.Add(5, "c");
  EXPECT_FALSE(ring.IsEmpty());
  EXPECT_EQ(ring.TimeOfEarliestElement(), 3);
  const std::vector<std::pair<int64, std::string>> expected = {{3, "b"}, {5, "a"}, {5, "c"}};
  EXPECT(Drain(&ring) == expected);
  EXPECT(ring.IsEmpty());
  EXPECT_EQ(ring.TimeOfEarliestElement(), kint64max);
}

TEST_CASE("RemoveEarliestUpTo leaves entries later than the limit") {
  Ring ring;
  ring.Add(5, "a");
  int64 time = -1;
  const char* value = nullptr;
  EXPECT_FALSE(ring.RemoveEarliestUpTo(4, &time, &value));
  EXPECT_EQ(ring.TimeOfEarliestElement(), 5);
  EXPECT(ring.RemoveEarliestUpTo(5, &time, &value));
  EXPECT_EQ(time, 5);
  EXPECT_EQ(std::string(value), "a");
}

TEST_CASE("Times in one bucket and negative times come out in time order") {
  struct Case {
    const char* name;
    std::vector<int64> times;
  };
  const Case cases[] = {
      {"one bucket", {1 + 16 * 3, 1, 1 + 16 * 7, 1 + 16, 1 + 16 * 2}},
      {"negative", {-1, 4, -17, 0, -1000000000000, 15, -16, -2}},
      {"far apart", {kint64max - 1, kint64min, 0, kint64max - 16, kint64min + 16}},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    Ring ring;
    for (int64 t : c.times) ring.Add(t, c.name);
    std::vector<int64> sorted = c.times;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ring.TimeOfEarliestElement(), sorted.front());
    std::vector<int64> out;
    for (const auto& [time, value] : Drain(&ring)) out.push_back(time);
    EXPECT(out == sorted);
  }
}

TEST_CASE("The 257th entry grows the ring to 32 buckets; small rings never shrink") {
  Ring ring;
  EXPECT_EQ(Peer::Buckets(ring), 16);
  for (int i = 0; i < 256; ++i) ring.Add(i, "x");
  EXPECT_EQ(Peer::Buckets(ring), 16);
  ring.Add(256, "x");
  EXPECT_EQ(Peer::Buckets(ring), 32);
  EXPECT_EQ(Drain(&ring).size(), 257u);
  EXPECT_EQ(Peer::Buckets(ring), 32);
}

TEST_CASE("A grown ring shrinks as it empties, down to 256 buckets") {
  Ring ring;
  std::vector<Ring::TimerRingElement*> handles;
  for (int i = 0; i < 16 * 512 + 1; ++i) handles.push_back(ring.Add(i, "x"));
  EXPECT_EQ(Peer::Buckets(ring), 1024);
  for (int i = 0; i < 16 * 512 + 1 - 24; ++i) EXPECT(ring.Remove(i, "x", handles[i]));
  EXPECT_EQ(Peer::Buckets(ring), 1024);  // 24 entries: not below 1 per 32 less 8
  int64 time;
  const char* value;
  EXPECT(ring.RemoveEarliestUpTo(kint64max, &time, &value));
  EXPECT_EQ(Peer::Buckets(ring), 512);
  EXPECT_EQ(Drain(&ring).size(), 23u);
  EXPECT_EQ(Peer::Buckets(ring), 256);
  // Spare elements are kept only up to the ring's capacity.
  EXPECT_LE(Peer::Spares(ring), 256 * 16);
}

TEST_CASE("Remove checks a stale hint by time and value") {
  Ring ring;
  Ring::TimerRingElement* h = ring.Add(10, "a");
  EXPECT(ring.Remove(10, "a", h));
  EXPECT_FALSE(ring.Remove(10, "a", h));  // a spare element now
  EXPECT(ring.Add(20, "b") == h);         // reused for another entry
  EXPECT_FALSE(ring.Remove(10, "a", h));
  EXPECT(ring.Remove(20, "b", h));
  EXPECT(ring.Add(10, "c") == h);  // same time, another value
  EXPECT_FALSE(ring.Remove(10, "a", h));
  EXPECT(ring.Remove(10, "c", h));
  EXPECT(ring.IsEmpty());
}

TEST_CASE("Remove of a value added twice at one time removes the earlier") {
  Ring ring;
  static const char* const kValue = "x";
  Ring::TimerRingElement* first = ring.Add(7, kValue);
  Ring::TimerRingElement* second = ring.Add(7, kValue);
  ring.Add(7, "other");
  EXPECT(ring.Remove(7, kValue, nullptr));
  EXPECT(ring.Add(9, "reused") == first);  // first went to the spares
  EXPECT(ring.Remove(7, kValue, second));
  EXPECT_FALSE(ring.Remove(7, kValue, nullptr));
  EXPECT_FALSE(ring.Remove(8, "other", nullptr));
}

TEST_CASE("Adding at kint64max is fatal") {
  Ring ring;
  EXPECT_DEATH(ring.Add(kint64max, "x"),
               "Check failed: time != kint64max TimerRing::Add given kint64max argument");
}

TEST_CASE("Steady use reuses spare elements and allocates nothing") {
  Ring ring;
  int64 now = 0;
  for (int i = 0; i < 1000; ++i) ring.Add(now + i % 50, "x");
  int64 time;
  const char* value;
  ring.Add(now + 50, "x");  // the one spare element the window needs
  EXPECT(ring.RemoveEarliestUpTo(kint64max, &time, &value));
  const int64_t before = testing::AllocationCount();
  for (int i = 0; i < 100000; ++i) {
    ++now;
    ring.Add(now + 50 + i % 7, "x");
    EXPECT(ring.RemoveEarliestUpTo(kint64max, &time, &value));
  }
  EXPECT_EQ(testing::AllocationCount() - before, 0);
}

TEST_CASE("A ring agrees with an ordered multimap under random use") {
  std::mt19937_64 random(20240517);
  Ring ring;
  // time -> (value id, handle), in insertion order for equal times
  std::multimap<int64, std::pair<int, Ring::TimerRingElement*>> model;
  static const char* const kValues[] = {"v0", "v1", "v2", "v3"};
  int64 base = -5000;
  for (int step = 0; step < 200000; ++step) {
    const int op = static_cast<int>(random() % 10);
    if (op < 5) {
      const int64 t = base + static_cast<int64>(random() % 3000);
      const int v = static_cast<int>(random() % 4);
      model.emplace(t, std::make_pair(v, ring.Add(t, kValues[v])));
    } else if (op < 7 && !model.empty()) {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      // The ring removes the earliest added entry of that time and value.
      const int64 t = it->first;
      const int v = it->second.first;
      auto first = model.lower_bound(t);
      while (first->second.first != v) ++first;
      const bool use_hint = random() % 2 == 0;
      EXPECT(ring.Remove(t, kValues[v], use_hint ? first->second.second : nullptr));
      model.erase(first);
    } else if (op < 9) {
      const int64 limit = base + static_cast<int64>(random() % 400) - 100;
      int64 time;
      const char* value;
      const bool got = ring.RemoveEarliestUpTo(limit, &time, &value);
      const bool expected = !model.empty() && model.begin()->first <= limit;
      REQUIRE_EQ(got, expected);
      if (got) {
        EXPECT_EQ(time, model.begin()->first);
        EXPECT_EQ(std::string(value), kValues[model.begin()->second.first]);
        model.erase(model.begin());
      }
      base += static_cast<int64>(random() % 20);
    } else {
      REQUIRE_EQ(ring.TimeOfEarliestElement(),
                 model.empty() ? kint64max : model.begin()->first);
    }
    REQUIRE_EQ(ring.IsEmpty(), model.empty());
  }
}

}  // namespace
