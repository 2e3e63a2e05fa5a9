#include "util/cache/small_lru_cache.h"

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "base/callback_factories.h"
#include "base/log_sink.h"
#include "base/vlog_is_on.h"
#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

typedef std::pair<uint64_t, uint64_t> Pair;

// Records every reported eviction.
struct Recorder {
  void Evicted(uint64_t key, uint64_t value) { evictions.emplace_back(key, value); }
  std::vector<Pair> evictions;
};

typedef SmallLRUCache<uint64_t, uint64_t> Cache;

void Listen(Cache* cache, Recorder* recorder) {
  cache->set_eviction_callback(NewPermanentCallback(recorder, &Recorder::Evicted));
}

// The element counts of the blocks a cache allocates, read from its
// verbosity-1 log lines.
class BlockLines : public LogSink {
 public:
  BlockLines() {
    old_level_ = SetVLOGLevel("small_lru_cache", 1);
    AddLogSink(this);
  }
  ~BlockLines() override {
    RemoveLogSink(this);
    SetVLOGLevel("small_lru_cache", old_level_);
  }
  void Send(const Entry& e) override {
    const std::string text(e.text, e.text_length);
    const std::string prefix = "SmallLRUCache adding block ";
    if (text.rfind(prefix, 0) != 0) return;
    lines.push_back(text);
    const size_t holding = text.find(" holding ");
    sizes.push_back(atoi(text.c_str() + holding + 9));
  }
  std::vector<std::string> lines;
  std::vector<int> sizes;

 private:
  int old_level_;
};

TEST_CASE("blocks grow by doubling, capped so the rest of the capacity spreads over the blocks to come") {
  struct Case {
    int capacity;
    std::vector<int> blocks;
  };
  const Case cases[] = {
      {1, {1}},
      {100, {100}},
      {128, {128}},
      {130, {64, 7, 7, 7, 7, 7, 7, 8, 8, 8}},
      {1000, {64, 104, 104, 104, 104, 104, 104, 104, 104, 104}},
      {4096, {64, 128, 256, 512, 522, 522, 523, 523, 523, 523}},
      {65535, {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768}},
      {65536, {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768}},
      {100000, {128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 34592}},
      {1048576, {1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144, 524288}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.capacity);
    int held = 0;
    for (int b : c.blocks) held += b;
    BlockLines log;
    Recorder recorder;
    {
      Cache cache(c.capacity);
      Listen(&cache, &recorder);
      for (int k = 0; k < held; ++k) cache.Insert(k, k);
      EXPECT(recorder.evictions.empty());
      cache.Insert(held, held);  // the cache is full: the oldest leaves
      REQUIRE_EQ(recorder.evictions.size(), 1u);
      EXPECT_EQ(recorder.evictions[0], Pair(0, 0));
      EXPECT(cache.Lookup(0) == nullptr);
      EXPECT(cache.Lookup(held) != nullptr);
    }
    EXPECT_EQ(log.sizes, c.blocks);
    EXPECT_EQ(recorder.evictions.size(), 1u);  // destruction reports nothing
  }
}

TEST_CASE("the block log line names the block, its count and its sizes") {
  BlockLines log;
  Cache cache(3);
  cache.Insert(1, 1);
  REQUIRE_EQ(log.lines.size(), 1u);
  const size_t element = sizeof(Cache::Element);
  EXPECT_EQ(log.lines[0], "SmallLRUCache adding block 0 holding 3 elements (element size " +
                              std::to_string(element) + ", total size " +
                              std::to_string(3 * element) + ")");
}

TEST_CASE("a cache of capacity 0 stores nothing and reports each insert at once") {
  Recorder recorder;
  Cache cache(0);
  cache.Insert(1, 10);  // without a callback: simply dropped
  Listen(&cache, &recorder);
  cache.Insert(2, 20);
  cache.Insert(2, 21);
  EXPECT_EQ(recorder.evictions, (std::vector<Pair>{{2, 20}, {2, 21}}));
  EXPECT(cache.Lookup(1) == nullptr);
  EXPECT(cache.Lookup(2) == nullptr);
}

// Checks, from inside the callback, that the insert has finished its work.
struct Witness {
  Cache* cache;
  uint64_t inserted;
  std::vector<Pair> evictions;
  int consistent = 0;
  void Evicted(uint64_t key, uint64_t value) {
    evictions.emplace_back(key, value);
    if (cache->Lookup(inserted) != nullptr && cache->Lookup(key) == nullptr) ++consistent;
  }
};

TEST_CASE("with capacity 1 each new key evicts the last, reported after the new one is in place") {
  Cache cache(1);
  Witness witness{&cache, 0, {}};
  cache.set_eviction_callback(NewPermanentCallback(&witness, &Witness::Evicted));
  for (uint64_t k = 1; k <= 4; ++k) {
    witness.inserted = k;
    cache.Insert(k, k * 10);
  }
  EXPECT_EQ(witness.evictions, (std::vector<Pair>{{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(witness.consistent, 3);
  EXPECT_EQ(*cache.Lookup(4), 40u);
}

TEST_CASE("inserting a present key replaces the value and reports the old pair") {
  Recorder recorder;
  Cache cache(4);
  Listen(&cache, &recorder);
  cache.Insert(1, 10);
  cache.Insert(2, 20);
  cache.Insert(1, 11);
  EXPECT_EQ(recorder.evictions, std::vector<Pair>{{1, 10}});
  EXPECT_EQ(*cache.Lookup(1), 11u);
  EXPECT_EQ(*cache.Lookup(2), 20u);
}

TEST_CASE("under the refresh policy a lookup saves an entry from the next eviction; otherwise not") {
  struct Case {
    SmallLRUCachePolicy policy;
    uint64_t evicted;
  };
  const Case cases[] = {{SMALL_LRU_CACHE_LOOKUPS_REFRESH, 2}, {SMALL_LRU_CACHE_INSERTION_ORDER, 1}};
  for (const Case& c : cases) {
    CAPTURE(c.policy);
    Recorder recorder;
    Cache cache(2, c.policy, std::hash<uint64_t>(), std::equal_to<uint64_t>());
    Listen(&cache, &recorder);
    cache.Insert(1, 10);
    cache.Insert(2, 20);
    EXPECT_EQ(*cache.Lookup(1), 10u);
    cache.Insert(3, 30);
    REQUIRE_EQ(recorder.evictions.size(), 1u);
    EXPECT_EQ(recorder.evictions[0].first, c.evicted);
  }
}

TEST_CASE("an evicted value's element is reused by the same insert; the callback gets its own copy") {
  std::vector<std::pair<std::string, std::string>> reported;
  struct Strings {
    std::vector<std::pair<std::string, std::string>>* out;
    void Evicted(std::string key, std::string value) { out->emplace_back(key, value); }
  } strings{&reported};
  SmallLRUCache<std::string, std::string> cache(2);
  cache.set_eviction_callback(NewPermanentCallback(&strings, &Strings::Evicted));
  cache.Insert("a", std::string(100, 'x'));
  cache.Insert("b", "bee");
  std::string* b = cache.Lookup("b");
  cache.Insert("c", "sea");  // evicts "a", whose element now holds "c"
  EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{{"a", std::string(100, 'x')}}));
  EXPECT_EQ(*cache.Lookup("c"), "sea");
  EXPECT(cache.Lookup("b") == b);
}

// Inserts again from inside the callback.
struct Reinserter {
  Cache* cache;
  std::vector<Pair> evictions;
  void Evicted(uint64_t key, uint64_t value) {
    evictions.emplace_back(key, value);
    if (key == 1) cache->Insert(100, 1000);
  }
};

TEST_CASE("reports go out in eviction order, a nested insert's after the ones before it") {
  Cache cache(2);
  Reinserter r{&cache, {}};
  cache.set_eviction_callback(NewPermanentCallback(&r, &Reinserter::Evicted));
  cache.Insert(1, 10);
  cache.Insert(2, 20);
  cache.Insert(3, 30);  // evicts 1; the callback's insert of 100 evicts 2
  EXPECT_EQ(r.evictions, (std::vector<Pair>{{1, 10}, {2, 20}}));
  EXPECT_EQ(*cache.Lookup(3), 30u);
  EXPECT_EQ(*cache.Lookup(100), 1000u);
}

TEST_CASE("a warm cache inserts, evicts, reports and looks up without allocating") {
  Recorder recorder;
  recorder.evictions.reserve(100000);
  Cache cache(64);
  Listen(&cache, &recorder);
  for (uint64_t k = 0; k < 256; ++k) cache.Insert(k, k);
  const int64_t before = testing::AllocationCount();
  uint64_t found = 0;
  for (uint64_t i = 0; i < 10000; ++i) {
    const uint64_t k = (i * 7919) % 256;
    cache.Insert(k, i);
    if (const uint64_t* v = cache.Lookup((k * 31) % 256)) found += *v;
  }
  EXPECT_EQ(testing::AllocationCount() - before, 0);
  EXPECT_GT(found, 0u);
}

TEST_CASE("set_eviction_callback takes only a repeatable callback and replaces the one it held") {
  Recorder first, second;
  Cache cache(1);
  Listen(&cache, &first);
  cache.Insert(1, 1);
  cache.Insert(2, 2);
  Listen(&cache, &second);
  cache.Insert(3, 3);
  cache.set_eviction_callback(nullptr);
  cache.Insert(4, 4);
  EXPECT_EQ(first.evictions, std::vector<Pair>{{1, 1}});
  EXPECT_EQ(second.evictions, std::vector<Pair>{{2, 2}});
  EXPECT_DEATH(cache.set_eviction_callback(NewCallback(&first, &Recorder::Evicted)),
               "made with NewCallback() is not a repeatable callback!");
}

TEST_CASE("a negative capacity fails at the first insert") {
  EXPECT_DEATH(
      {
        Cache cache(-1);
        cache.Insert(1, 1);
      },
      "Check failed: 0 == max_elements_ (0 vs. -1)");
}

}  // namespace
