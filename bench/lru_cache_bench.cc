// The LRU caches beside the standard library on their hot paths:
//   - SimpleLRUCache: a hit Lookup + Release on a warm cache of 1000 entries
//     (64-bit and string keys), against std::unordered_map::find on the
//     same keys;
//   - SmallLRUCache<uint64, uint64> of 64 entries: an Insert and a Lookup
//     per operation over 256 keys (so most inserts evict), against an
//     std::unordered_map plus an std::list kept in recency order.
// Each case also reports the heap allocations per operation of both sides.
#include <stdint.h>
#include <stdio.h>

#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "bench/inputs.h"
#include "util/cache/simple_lru_cache.h"
#include "util/cache/small_lru_cache.h"

namespace {

using bench::CompareWithAllocations;
using bench::Values;

struct Payload {
  uint64_t data[4];
};

constexpr int kEntries = 1000;
constexpr int kProbes = 4096;

// A hit Lookup + Release per operation, keys in a fixed random order.
template <typename Key>
void SimpleLookupRelease(const char* name, const std::vector<Key>& keys) {
  SimpleLRUCache<Key, Payload> cache(kEntries);
  std::unordered_map<Key, Payload*> map;
  std::vector<Payload> payloads(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    cache.Insert(keys[i], new Payload(), 1);
    map[keys[i]] = &payloads[i];
  }
  std::vector<Key> probes;
  Values values(7);
  for (int i = 0; i < kProbes; ++i) probes.push_back(keys[values.Next() % keys.size()]);

  CompareWithAllocations(
      name,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const Key& k = probes[i & (kProbes - 1)];
          Payload* p = cache.Lookup(k);
          bench::DoNotOptimize(p);
          cache.Release(k, p);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          auto it = map.find(probes[i & (kProbes - 1)]);
          bench::DoNotOptimize(it->second);
        }
      },
      100000);
  cache.Clear();
}

// The textbook LRU map: a list in recency order and a hash map into it.
class ListLRU {
 public:
  explicit ListLRU(size_t capacity) : capacity_(capacity) {}
  void Insert(uint64_t key, uint64_t value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      order_.erase(it->second);
      index_.erase(it);
    } else if (index_.size() == capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, value);
    index_[key] = order_.begin();
  }
  uint64_t* Lookup(uint64_t key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

 private:
  size_t capacity_;
  std::list<std::pair<uint64_t, uint64_t>> order_;
  std::unordered_map<uint64_t, std::list<std::pair<uint64_t, uint64_t>>::iterator> index_;
};

// An Insert and a Lookup per operation over 256 keys in a fixed random
// order, on warm caches of 64 entries.
void SmallInsertLookup() {
  constexpr int kKeys = 256;
  std::vector<uint64_t> keys;
  Values values(11);
  for (int i = 0; i < kProbes; ++i) keys.push_back(values.Next() % kKeys);
  SmallLRUCache<uint64_t, uint64_t> small(64);
  ListLRU list(64);
  for (int k = 0; k < kKeys; ++k) {
    small.Insert(k, k);
    list.Insert(k, k);
  }
  CompareWithAllocations(
      "SmallLRUCache<uint64, uint64>(64) Insert+Lookup",
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const uint64_t k = keys[i & (kProbes - 1)];
          small.Insert(k, i);
          bench::DoNotOptimize(small.Lookup(keys[(i + 17) & (kProbes - 1)]));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          const uint64_t k = keys[i & (kProbes - 1)];
          list.Insert(k, i);
          bench::DoNotOptimize(list.Lookup(keys[(i + 17) & (kProbes - 1)]));
        }
      },
      100000);
}

}  // namespace

int main() {
  Values values(1);
  std::vector<uint64_t> numbers;
  std::vector<std::string> names;
  for (int i = 0; i < kEntries; ++i) {
    numbers.push_back(values.Next());
    names.push_back("host-" + std::to_string(values.Next() % 100000000) + ".example:443");
  }
  SimpleLookupRelease("SimpleLRUCache<uint64> hit Lookup+Release", numbers);
  SimpleLookupRelease("SimpleLRUCache<string> hit Lookup+Release", names);
  SmallInsertLookup();
  return 0;
}
