#include "util/cache/simple_lru_cache.h"

#include <stdint.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/cycletimer.h"
#include "base/log_message.h"
#include "testing/death.h"
#include "testing/fake_cycle_clock.h"
#include "testing/test.h"

namespace {

// Records the id of every value the cache deletes.
std::vector<int> deleted;

struct Value {
  explicit Value(int id) : id(id) {}
  ~Value() { deleted.push_back(id); }
  int id;
};

typedef SimpleLRUCache<int, Value> Cache;

// A cache that is emptied before it goes, so that each test can end early.
struct ClearingCache : Cache {
  explicit ClearingCache(int64 units) : Cache(units) {}
  ~ClearingCache() override { Clear(); }
};

// The ids in the cache, looked up and released in key order.
std::vector<int> Keys(Cache* cache, int max_key) {
  std::vector<int> keys;
  for (int k = 0; k <= max_key; ++k) {
    if (Value* v = cache->LookupWithOptions(k, SimpleLRUCacheOptions{false})) {
      keys.push_back(k);
      cache->ReleaseWithOptions(k, v, SimpleLRUCacheOptions{false});
    }
  }
  return keys;
}

TEST_CASE("an inserted value is found, pinned by each lookup and owned by the cache") {
  deleted.clear();
  {
    ClearingCache cache(10);
    cache.Insert(1, new Value(1), 3);
    EXPECT_EQ(cache.Size(), 3);
    EXPECT_EQ(cache.MaxSize(), 10);
    Value* v = cache.Lookup(1);
    REQUIRE(v != nullptr);
    EXPECT_EQ(v->id, 1);
    EXPECT_EQ(cache.PinnedSize(), 3);
    EXPECT(cache.Lookup(1) == v);
    cache.Release(1, v);
    cache.Release(1, v);
    EXPECT_EQ(cache.PinnedSize(), 0);
    EXPECT(cache.Lookup(2) == nullptr);
    cache.Remove(2);  // absent: nothing happens
    EXPECT_EQ(cache.Size(), 3);
    EXPECT(deleted.empty());
  }
  EXPECT_EQ(deleted, std::vector<int>{1});
}

TEST_CASE("an entry whose units alone exceed the limit evicts the older entries and then itself") {
  deleted.clear();
  ClearingCache cache(10);
  cache.Insert(1, new Value(1), 4);
  cache.Insert(2, new Value(2), 4);
  cache.Insert(3, new Value(3), 11);
  EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cache.Size(), 0);
  EXPECT(cache.Lookup(3) == nullptr);
}

TEST_CASE("with a limit of 0, entries of 0 units stay and larger ones are deleted at insert") {
  deleted.clear();
  ClearingCache cache(0);
  cache.Insert(2, new Value(2), 1);
  EXPECT_EQ(deleted, std::vector<int>{2});
  cache.Insert(1, new Value(1), 0);
  cache.Insert(3, new Value(3), 0);
  Value* v = cache.Lookup(1);
  REQUIRE(v != nullptr);
  cache.Release(1, v);
  EXPECT_EQ(cache.Size(), 0);
  EXPECT_EQ(Keys(&cache, 5), (std::vector<int>{1, 3}));
  // A later entry of 1 unit evicts the older ones (1 was used last) on its
  // way out.
  cache.Insert(4, new Value(4), 1);
  EXPECT_EQ(deleted, (std::vector<int>{2, 3, 1, 4}));
}

TEST_CASE("pinned entries are never evicted; the first released while over-full goes at its release") {
  deleted.clear();
  ClearingCache cache(2);
  cache.Insert(1, new Value(1), 1);
  cache.Insert(2, new Value(2), 1);
  Value* v1 = cache.Lookup(1);
  Value* v2 = cache.Lookup(2);
  cache.Insert(3, new Value(3), 1);  // only pinned ones are older: itself goes
  EXPECT_EQ(deleted, std::vector<int>{3});
  cache.InsertPinned(4, new Value(4), 1);
  EXPECT_EQ(cache.Size(), 3);  // stays over-full while everything is pinned
  cache.Release(2, v2);
  EXPECT_EQ(deleted, (std::vector<int>{3, 2}));
  EXPECT_EQ(cache.Size(), 2);
  cache.Release(1, v1);  // no longer over-full: stays
  EXPECT_EQ(deleted, (std::vector<int>{3, 2}));
  Value* v4 = cache.Lookup(4);
  cache.Release(4, v4);
  cache.Release(4, v4);
  EXPECT_EQ(Keys(&cache, 5), (std::vector<int>{1, 4}));
}

TEST_CASE("replacing a pinned key defers the old value until its holder releases it") {
  deleted.clear();
  ClearingCache cache(10);
  cache.Insert(1, new Value(10), 1);
  Value* old_value = cache.Lookup(1);
  cache.Insert(1, new Value(11), 1);
  EXPECT(deleted.empty());
  EXPECT_EQ(old_value->id, 10);  // still valid
  EXPECT_EQ(cache.Size(), 2);   // deferred entries count
  Value* new_value = cache.Lookup(1);
  EXPECT_EQ(new_value->id, 11);
  cache.Release(1, old_value);
  EXPECT_EQ(deleted, std::vector<int>{10});
  EXPECT_EQ(cache.Lookup(1), new_value);  // untouched by that release
  cache.Release(1, new_value);
  cache.Release(1, new_value);
  EXPECT_EQ(cache.Size(), 1);
}

TEST_CASE("several deferred values of one key are each deleted at their own last release") {
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
  for (const std::vector<int>& order : orders) {
    CAPTURE(order[0]);
    CAPTURE(order[1]);
    deleted.clear();
    ClearingCache cache(10);
    Value* held[3];
    for (int i = 0; i < 3; ++i) {
      cache.InsertPinned(7, new Value(i), 1);
      held[i] = cache.Lookup(7);  // two handles on each
      cache.Release(7, held[i]);
    }
    cache.Remove(7);
    EXPECT_EQ(cache.Size(), 3);
    EXPECT(cache.Lookup(7) == nullptr);
    std::vector<int> expected;
    for (int i : order) {
      cache.Release(7, held[i]);
      expected.push_back(i);
      EXPECT_EQ(deleted, expected);
      for (int j = 0; j < 3; ++j) {
        if (std::find(expected.begin(), expected.end(), j) == expected.end()) {
          EXPECT_EQ(held[j]->id, j);
        }
      }
    }
    EXPECT_EQ(cache.Size(), 0);
  }
}

TEST_CASE("a release after Remove deletes the value; RemoveAll defers pinned entries") {
  deleted.clear();
  ClearingCache cache(10);
  cache.Insert(1, new Value(1), 1);
  cache.Insert(2, new Value(2), 1);
  Value* v1 = cache.Lookup(1);
  cache.Remove(1);
  EXPECT(deleted.empty());
  cache.Release(1, v1);
  EXPECT_EQ(deleted, std::vector<int>{1});

  cache.Insert(3, new Value(3), 1);
  Value* v3 = cache.Lookup(3);
  cache.RemoveAll();
  EXPECT_EQ(deleted.size(), 2u);  // 2 discarded, 3 deferred
  EXPECT(cache.Lookup(3) == nullptr);
  EXPECT_EQ(v3->id, 3);
  cache.Release(3, v3);
  EXPECT_EQ(deleted.size(), 3u);
  EXPECT_EQ(cache.Size(), 0);
}

TEST_CASE("eviction takes the least recently released entry") {
  struct Case {
    bool look_up_first;
    int evicted;
  };
  const Case cases[] = {{false, 1}, {true, 2}};
  for (const Case& c : cases) {
    CAPTURE(c.look_up_first);
    deleted.clear();
    ClearingCache cache(2);
    cache.Insert(1, new Value(1), 1);
    cache.Insert(2, new Value(2), 1);
    if (c.look_up_first) cache.Release(1, cache.Lookup(1));
    cache.Insert(3, new Value(3), 1);
    EXPECT_EQ(deleted, std::vector<int>{c.evicted});
  }
}

TEST_CASE("lookups without update_eviction_order leave the order and the stamp alone") {
  deleted.clear();
  testing::ScopedFakeCycleClock clock(1000000);
  ClearingCache cache(2);
  cache.Insert(1, new Value(1), 1);
  clock.Advance(10);
  cache.Insert(2, new Value(2), 1);
  const SimpleLRUCacheOptions keep{false};
  clock.Advance(10);
  Value* v = cache.LookupWithOptions(1, keep);
  cache.ReleaseWithOptions(1, v, keep);
  cache.Insert(3, new Value(3), 1);
  EXPECT_EQ(deleted, std::vector<int>{1});

  // Looked up with the update and released without it: off the list for
  // good, so neither eviction nor expiry reaches it.
  deleted.clear();
  v = cache.Lookup(2);
  cache.ReleaseWithOptions(2, v, keep);
  cache.Insert(4, new Value(4), 1);
  cache.Insert(5, new Value(5), 1);
  EXPECT_EQ(deleted, (std::vector<int>{3, 4}));
  cache.SetMaxIdleSeconds(0);
  clock.Advance(1000);
  cache.Lookup(99);
  EXPECT_EQ(deleted, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(Keys(&cache, 9), std::vector<int>{2});
}

TEST_CASE("idle expiry removes entries not released for longer than the limit, at lookups") {
  deleted.clear();
  testing::ScopedFakeCycleClock clock(1000000);
  const int64 second = CycleTimerBase::SecondsToCycles(1.0);
  ClearingCache cache(100);
  cache.Insert(1, new Value(1), 1);
  clock.Advance(second);
  cache.Insert(2, new Value(2), 1);
  cache.SetMaxIdleSeconds(2.0);
  EXPECT(deleted.empty());
  // The stamp is taken at release: a long-held entry is as new as its release.
  Value* v1 = cache.Lookup(1);
  clock.Advance(5 * second);
  cache.Release(1, v1);
  clock.Advance(second);
  EXPECT(cache.Lookup(3) == nullptr);  // entry 2 idle for 6 s, entry 1 for 1 s
  EXPECT_EQ(deleted, std::vector<int>{2});
  EXPECT_EQ(cache.Size(), 1);  // expiry is lazy: only lookups and SetTimeout run it
  clock.Advance(second);
  cache.Insert(4, new Value(4), 1);
  EXPECT_EQ(cache.Size(), 2);
  clock.Advance(second / 2);
  Value* v4 = cache.Lookup(4);  // 1 is 2.5 s idle: gone; 4 is pinned now
  EXPECT(v4 != nullptr);
  EXPECT_EQ(deleted, (std::vector<int>{2, 1}));
  clock.Advance(10 * second);
  cache.Lookup(99);  // a pinned entry is off the list and survives
  EXPECT_EQ(deleted, (std::vector<int>{2, 1}));
  cache.Release(4, v4);
}

TEST_CASE("a limit of 0 removes everything last used before the moment it is set") {
  deleted.clear();
  testing::ScopedFakeCycleClock clock(1000000);
  ClearingCache cache(100);
  cache.Insert(1, new Value(1), 1);
  clock.Advance(1);
  cache.Insert(2, new Value(2), 1);
  Value* pinned = cache.Lookup(2);
  cache.Insert(3, new Value(3), 1);
  cache.SetMaxIdleSeconds(0);
  EXPECT_EQ(deleted, std::vector<int>{1});  // 3 is stamped now, 2 is pinned
  clock.Advance(1);
  cache.Lookup(99);
  EXPECT_EQ(deleted, (std::vector<int>{1, 3}));
  cache.Release(2, pinned);
}

TEST_CASE("in age mode lookups keep the insertion order, and an expired pinned entry is deferred") {
  deleted.clear();
  testing::ScopedFakeCycleClock clock(1000000);
  const int64 second = CycleTimerBase::SecondsToCycles(1.0);
  ClearingCache cache(2);
  cache.SetAgeBasedEviction(10.0);
  cache.Insert(1, new Value(1), 1);
  cache.Insert(2, new Value(2), 1);
  cache.Release(1, cache.Lookup(1));  // no effect on the order
  cache.Insert(3, new Value(3), 1);
  EXPECT_EQ(deleted, std::vector<int>{1});

  Value* v2 = cache.Lookup(2);
  clock.Advance(11 * second);
  EXPECT(cache.Lookup(3) == nullptr);
  EXPECT_EQ(deleted, (std::vector<int>{1, 3}));  // 2 expired too, but is held
  EXPECT_EQ(v2->id, 2);
  cache.Release(2, v2);
  EXPECT_EQ(deleted, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(cache.Size(), 0);
}

TEST_CASE("a negative or infinite limit turns expiry off; switching modes while on is fatal") {
  const double off[] = {-1.0, -0.5, std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double seconds : off) {
    CAPTURE(seconds);
    deleted.clear();
    testing::ScopedFakeCycleClock clock(1000000);
    ClearingCache cache(10);
    cache.SetMaxIdleSeconds(0.001);
    cache.SetAgeBasedEviction(seconds);  // off, so the mode may change
    cache.Insert(1, new Value(1), 1);
    clock.Advance(CycleTimerBase::SecondsToCycles(1e6));
    cache.Lookup(2);
    EXPECT(deleted.empty());
  }
  EXPECT_DEATH(
      {
        ClearingCache cache(10);
        cache.SetAgeBasedEviction(5);
        cache.SetMaxIdleSeconds(5);
      },
      "Can't SetMaxIdleSeconds() and SetAgeBasedEviction()");
}

TEST_CASE("a refused mode switch changes nothing when FATAL messages are not fatal") {
  const testing::ChildResult r = testing::RunInChild([] {
    deleted.clear();
    base::internal::SetExitOnDFatal(false);
    testing::ScopedFakeCycleClock clock(1000000);
    ClearingCache cache(10);
    cache.SetAgeBasedEviction(5);
    cache.SetMaxIdleSeconds(1);
    cache.Insert(1, new Value(1), 1);
    cache.Insert(2, new Value(2), 1);
    cache.Release(1, cache.Lookup(1));  // age mode: does not save 1
    clock.Advance(CycleTimerBase::SecondsToCycles(2));
    cache.Lookup(3);  // the 5 s limit still holds
    if (!deleted.empty()) _exit(2);
    cache.Insert(3, new Value(3), 9);
    _exit(deleted == std::vector<int>{1} ? 0 : 3);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT(r.err.find("Can't SetMaxIdleSeconds() and SetAgeBasedEviction()") != std::string::npos);
}

TEST_CASE("expiry allows cycle readings out of order by at most 5000 cycles") {
  struct Case {
    int64 step_back;
    bool dies;
  };
  const Case cases[] = {{0, false}, {4999, false}, {5000, false}, {5001, true}, {100000, true}};
  for (const Case& c : cases) {
    CAPTURE(c.step_back);
    const testing::ChildResult r = testing::RunInChild([&] {
      testing::ScopedFakeCycleClock clock(10000000);
      ClearingCache cache(10);
      cache.Insert(1, new Value(1), 1);
      clock.Set(10000000 - c.step_back);  // another processor's counter
      cache.Insert(2, new Value(2), 1);
      cache.SetMaxIdleSeconds(1);
      clock.Advance(CycleTimerBase::SecondsToCycles(5));
      cache.Lookup(3);
    });
    if (c.dies) {
      EXPECT(r.died());
      EXPECT(r.err.find("Check failed: last <= e->last_use_ + "
                        "kAcceptableClockSynchronizationDriftCycles ") != std::string::npos);
      EXPECT(r.err.find("properly synchronized on this machine.") != std::string::npos);
    } else {
      EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    }
  }
}

TEST_CASE("misuse of handles and of the life cycle is fatal with its own text") {
  struct Case {
    const char* name;
    void (*misuse)();
    const char* text;
  };
  const Case cases[] = {
      {"release of a key not in the cache",
       [] {
         Cache cache(10);
         Value v(1);
         cache.Release(5, &v);
       },
       "Check failed: iter != table_.end() : Tried to release an element not in the cache: 0x"},
      {"release with another value of the key",
       [] {
         Cache cache(10);
         cache.Insert(1, new Value(1), 1);
         cache.Lookup(1);
         Value other(2);
         cache.Release(1, &other);
       },
       "Check failed: e->value == value ("},
      {"one release too many",
       [] {
         Cache cache(10);
         cache.Insert(1, new Value(1), 1);
         Value* v = cache.Lookup(1);
         cache.Release(1, v);
         cache.Release(1, v);
       },
       "Check failed: e->pin > 0 (0 vs. 0)"},
      {"Clear with a handle out",
       [] {
         Cache cache(10);
         cache.Insert(1, new Value(1), 1);
         cache.Lookup(1);
         cache.Clear();
       },
       "Check failed: e->pin == 0 (1 vs. 0)"},
      {"Clear with a deferred entry",
       [] {
         Cache cache(10);
         cache.Insert(1, new Value(1), 1);
         cache.Lookup(1);
         cache.Remove(1);
         cache.Clear();
       },
       "Check failed: defer_.empty() Not all entries have been released."},
      {"destruction without Clear",
       [] {
         Cache cache(10);
         cache.Insert(1, new Value(1), 1);
       },
       "Check failed: table_.size() == 0 (1 vs. 0) Need to call Clear() before destructing"},
      {"destruction with a deferred entry",
       [] {
         Cache cache(10);
         cache.Insert(1, new Value(1), 1);
         cache.Lookup(1);
         cache.Remove(1);
       },
       "Check failed: defer_.size() == 0 (1 vs. 0) Need to call Clear() before destructing"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_DEATH(c.misuse(), c.text);
  }
}

TEST_CASE("a ScopedLookup releases what it found") {
  deleted.clear();
  ClearingCache cache(1);
  cache.Insert(1, new Value(1), 1);
  {
    Cache::ScopedLookup found(&cache, 1);
    REQUIRE(found.Found());
    EXPECT_EQ(found.value()->id, 1);
    EXPECT_EQ(cache.PinnedSize(), 1);
    Cache::ScopedLookup missing(&cache, 2);
    EXPECT_FALSE(missing.Found());
    EXPECT(missing.value() == nullptr);
  }
  EXPECT_EQ(cache.PinnedSize(), 0);
  cache.Insert(2, new Value(2), 1);
  EXPECT_EQ(deleted, std::vector<int>{1});
}

// A second limit, on the number of entries.
class CountingCache : public SimpleLRUCache<std::string, Value> {
 public:
  CountingCache(int64 units, int max_entries)
      : SimpleLRUCache<std::string, Value>(units), max_entries_(max_entries) {}
  ~CountingCache() override { Clear(); }
  void Add(const std::string& key, int id) {
    Insert(key, new Value(id), 1);
  }

 protected:
  // Every entry here is one unit, so the size counts the entries.
  bool IsOverfull() const override { return Size() > max_entries_; }

 private:
  int max_entries_;
};

TEST_CASE("a subclass's IsOverfull adds a limit of its own") {
  deleted.clear();
  CountingCache cache(100, 2);
  cache.Add("a", 1);
  cache.Add("b", 2);
  cache.Add("c", 3);
  EXPECT_EQ(deleted, std::vector<int>{1});
  EXPECT_EQ(cache.Size(), 2);
}

TEST_CASE("keys of strings and pairs use the default hash; ResizeTable is only a hint") {
  deleted.clear();
  SimpleLRUCache<std::pair<std::string, int>, Value> cache(10);
  cache.ResizeTable(1000);
  for (int i = 0; i < 5; ++i) cache.Insert({"host", i}, new Value(i), 1);
  cache.ResizeTable(1);
  Value* v = cache.Lookup({"host", 3});
  REQUIRE(v != nullptr);
  EXPECT_EQ(v->id, 3);
  cache.Release({"host", 3}, v);
  EXPECT(cache.Lookup({"host", 5}) == nullptr);
  cache.Clear();
  EXPECT_EQ(deleted.size(), 5u);

  SimpleLRUCache<uint64_t, Value> by_number(2);
  const uint64_t big = uint64_t{1} << 40;
  by_number.Insert(big, new Value(40), 1);
  Value* found = by_number.Lookup(big);
  REQUIRE(found != nullptr);
  EXPECT_EQ(found->id, 40);
  by_number.Release(big, found);
  by_number.Clear();
}

TEST_CASE("DebugOutput lists live and deferred entries with their pins") {
  ClearingCache cache(10);
  cache.Insert(1, new Value(1), 1);
  Value* v = cache.Lookup(1);
  cache.Remove(1);
  cache.Insert(1, new Value(2), 1);
  std::string out;
  cache.DebugOutput(&out);
  const std::string deferred = StringPrintf("0x%p: pin: 1, is_deferred: 1\n", static_cast<void*>(v));
  EXPECT(out.find(deferred) != std::string::npos);
  EXPECT(out.find(": pin: 0, is_deferred: 0\n") != std::string::npos);
  cache.Release(1, v);
}

}  // namespace
