// The container templates beside the standard library on their hot paths:
//   - InlinedVector<int, 8>: push 8 ints and destroy, against std::vector;
//   - IntrusiveHashMap<uint64>: 1M inserts (then destruction) and finds,
//     against std::unordered_map from the key to the element pointer;
//   - LockFreeHashMap: finds from reader threads while one writer inserts
//     and erases, against std::unordered_map under std::shared_mutex;
//   - FreeList: New/Delete of 64-byte objects, against new/delete;
//   - chunked_queue<uint64, 64, 64>: steady push_back/pop_front, one at a
//     time and in bursts of 32, against std::deque;
//   - sparse_hash_set<uint64> of 1M keys: bytes per entry (the sum of
//     malloc_usable_size) and lookups, against std::unordered_set;
//   - CompactTrie::LongestMatch of 1M paths over 1,000 prefixes, against a
//     longest-prefix search on std::map<std::string>.
// Each case also reports the heap allocations per operation of both sides.
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "bench/inputs.h"
#include "util/freelist/freelist.h"
#include "util/vorl/chunked_queue.h"
#include "util/vorl/compacttrie.h"
#include "util/vorl/inlined_vector.h"
#include "util/vorl/intrusive_hash_map.h"
#include "util/vorl/lockfree_hashmap.h"
#include "util/vorl/sparse_hash_set.h"

namespace {

using bench::CompareWithAllocations;
using bench::Values;

// ---- InlinedVector.

void InlinedVectorPush8() {
  CompareWithAllocations(
      "InlinedVector<int, 8> push 8 + destroy",
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          vorl::InlinedVector<int, 8> v;
          for (int k = 0; k < 8; ++k) v.push_back(k);
          bench::DoNotOptimize(v.data());
          bench::ClobberMemory();
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          std::vector<int> v;
          for (int k = 0; k < 8; ++k) v.push_back(k);
          bench::DoNotOptimize(v.data());
          bench::ClobberMemory();
        }
      },
      10000);
}

// ---- IntrusiveHashMap.

struct Element {
  uint64_t GetKey() const { return key; }
  Element* GetHashLink() const { return next; }
  void SetHashLink(Element* n) { next = n; }
  uint64_t key;
  Element* next;
};

typedef vorl::IntrusiveHashMap<uint64_t, Element> Intrusive;
typedef std::unordered_map<uint64_t, Element*> Unordered;

constexpr size_t kEntries = 1000000;

void IntrusiveMap() {
  std::vector<Element> elements(kEntries);
  Values values(42);
  for (Element& e : elements) e.key = values.Next();
  std::vector<uint64_t> probes(kEntries);
  for (size_t i = 0; i < kEntries; ++i) probes[i] = elements[values.Next() % kEntries].key;

  // One operation inserts the whole set into a fresh map, which is then
  // destroyed. Both maps start at their default sizes.
  CompareWithAllocations(
      "IntrusiveHashMap<uint64> 1M inserts (+ destroy), per 1M",
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Intrusive map(4);
          for (Element& e : elements) map.insert(&e);
          bench::DoNotOptimize(map.size());
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Unordered map;
          for (Element& e : elements) map.emplace(e.key, &e);
          bench::DoNotOptimize(map.size());
        }
      },
      1);

  Intrusive intrusive(4);
  Unordered unordered;
  for (Element& e : elements) {
    intrusive.insert(&e);
    unordered.emplace(e.key, &e);
  }
  CompareWithAllocations(
      "IntrusiveHashMap<uint64> find hit, 1M entries",
      [&](int64_t n) {
        size_t p = 0;
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(&*intrusive.find(probes[p]));
          if (++p == kEntries) p = 0;
        }
      },
      [&](int64_t n) {
        size_t p = 0;
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(unordered.find(probes[p])->second);
          if (++p == kEntries) p = 0;
        }
      },
      100000);
}

// ---- LockFreeHashMap.

constexpr int kReaders = 4;
constexpr uint64_t kRegistryKeys = 10000;

// Runs n lookups spread over kReaders threads while one writer thread
// inserts a fresh key and erases it again every 100 microseconds, until the
// readers are done.
template <typename Find, typename Write>
void RunReadersBesideWriter(int64_t n, const Find& find, const Write& write) {
  std::atomic<bool> readers_done{false};
  std::thread writer([&] {
    uint64_t next = kRegistryKeys;
    while (!readers_done.load(std::memory_order_acquire)) {
      write(next);
      ++next;
      // Busy-waits, so that the writer notices the end at once.
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
      while (std::chrono::steady_clock::now() < until &&
             !readers_done.load(std::memory_order_acquire)) {
      }
    }
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      Values values(r + 1);
      const int64_t mine = n / kReaders + (r < n % kReaders ? 1 : 0);
      for (int64_t i = 0; i < mine; ++i) find(values.Next() % kRegistryKeys);
    });
  }
  for (std::thread& t : readers) t.join();
  readers_done.store(true, std::memory_order_release);
  writer.join();
}

void LockFreeMap() {
  vorl::LockFreeHashMap<uint64_t, uint64_t> lockfree;
  Unordered locked;
  std::shared_mutex mu;
  std::vector<Element> targets(kRegistryKeys);
  for (uint64_t k = 0; k < kRegistryKeys; ++k) {
    lockfree.insert(std::make_pair(k, k));
    locked.emplace(k, &targets[k]);
  }
  // Long repetitions, so that starting the threads is not what is timed.
  bench::Options threaded;
  threaded.min_repetition_ms = 200;
  threaded.repetitions = 7;
  CompareWithAllocations(
      "LockFreeHashMap find, 4 readers beside 1 writer (ns per find, all readers)",
      [&](int64_t n) {
        RunReadersBesideWriter(
            n,
            [&](uint64_t key) { bench::DoNotOptimize(lockfree.find(key)->second); },
            [&](uint64_t fresh) {
              lockfree.insert(std::make_pair(fresh, fresh));
              lockfree.erase(fresh);
            });
      },
      [&](int64_t n) {
        RunReadersBesideWriter(
            n,
            [&](uint64_t key) {
              std::shared_lock<std::shared_mutex> l(mu);
              bench::DoNotOptimize(locked.find(key)->second);
            },
            [&](uint64_t fresh) {
              std::unique_lock<std::shared_mutex> l(mu);
              locked.emplace(fresh, nullptr);
              locked.erase(fresh);
            });
      },
      100000, threaded);
}

// ---- FreeList.

struct Object64 {
  char bytes[64];
};

void FreeListNewDelete() {
  FreeList<Object64> list(100);
  CompareWithAllocations(
      "FreeList<64-byte object> New + Delete",
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Object64* p = list.New();
          bench::DoNotOptimize(p);
          list.Delete(p);
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Object64* p = new Object64;
          bench::DoNotOptimize(p);
          delete p;
        }
      },
      10000);
  CompareWithAllocations(
      "FreeList<64-byte object> 16 New, then 16 Delete",
      [&](int64_t n) {
        Object64* held[16];
        for (int64_t i = 0; i < n; i += 16) {
          for (Object64*& p : held) p = list.New();
          bench::DoNotOptimize(&held[0]);
          bench::ClobberMemory();
          for (Object64* p : held) list.Delete(p);
        }
      },
      [](int64_t n) {
        Object64* held[16];
        for (int64_t i = 0; i < n; i += 16) {
          for (Object64*& p : held) p = new Object64;
          bench::DoNotOptimize(&held[0]);
          bench::ClobberMemory();
          for (Object64* p : held) delete p;
        }
      },
      16000);
}

// ---- chunked_queue.

void ChunkedQueueSteady() {
  vorl::chunked_queue<uint64_t, 64, 64> queue;
  std::deque<uint64_t> deque;
  // The first block (and the deque's first node) exist before measuring.
  queue.push_back(0);
  queue.pop_front();
  deque.push_back(0);
  deque.pop_front();
  CompareWithAllocations(
      "chunked_queue<uint64, 64, 64> push_back + pop_front",
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          queue.push_back(static_cast<uint64_t>(i));
          bench::DoNotOptimize(queue.front());
          queue.pop_front();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          deque.push_back(static_cast<uint64_t>(i));
          bench::DoNotOptimize(deque.front());
          deque.pop_front();
        }
      },
      100000);
  CompareWithAllocations(
      "chunked_queue<uint64, 64, 64> 32 push_back, then 32 pop_front",
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i += 32) {
          for (int k = 0; k < 32; ++k) queue.push_back(static_cast<uint64_t>(i + k));
          uint64_t sum = 0;
          for (int k = 0; k < 32; ++k) {
            sum += queue.front();
            queue.pop_front();
          }
          bench::DoNotOptimize(sum);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i += 32) {
          for (int k = 0; k < 32; ++k) deque.push_back(static_cast<uint64_t>(i + k));
          uint64_t sum = 0;
          for (int k = 0; k < 32; ++k) {
            sum += deque.front();
            deque.pop_front();
          }
          bench::DoNotOptimize(sum);
        }
      },
      100000);
}

// ---- sparse_hash_set memory: bytes per entry of 1M uint64 keys, counted as
// the sum of malloc_usable_size over every block either set holds.

int64_t g_usable_bytes = 0;

// Allocates with malloc and counts the usable size of each block.
template <typename T>
struct UsableSizeCounter {
  typedef T value_type;
  UsableSizeCounter() = default;
  template <typename U>
  UsableSizeCounter(const UsableSizeCounter<U>&) {}  // NOLINT: converting copy
  T* allocate(size_t n) {
    T* p = static_cast<T*>(malloc(n * sizeof(T)));
    g_usable_bytes += static_cast<int64_t>(malloc_usable_size(p));
    return p;
  }
  void deallocate(T* p, size_t) {
    g_usable_bytes -= static_cast<int64_t>(malloc_usable_size(p));
    free(p);
  }
  template <typename U>
  bool operator==(const UsableSizeCounter<U>&) const { return true; }
  template <typename U>
  bool operator!=(const UsableSizeCounter<U>&) const { return false; }
};

void SparseSetMemory() {
  const int kKeys = 1000000;
  Values values(21);
  std::vector<uint64_t> keys(kKeys);
  for (uint64_t& k : keys) k = values.Next();

  sparse_hash_set<uint64_t> sparse;
  for (uint64_t k : keys) sparse.insert(k);
  const auto& groups = sparse.table().buckets().all_groups();
  int64_t ours = static_cast<int64_t>(malloc_usable_size(const_cast<void*>(
      static_cast<const void*>(groups.data()))));
  for (const auto& g : groups) {
    if (g.nonempty_begin() != nullptr) {
      ours += static_cast<int64_t>(
          malloc_usable_size(const_cast<uint64_t*>(g.nonempty_begin())));
    }
  }

  g_usable_bytes = 0;
  int64_t baseline = 0;
  {
    std::unordered_set<uint64_t, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       UsableSizeCounter<uint64_t>>
        standard;
    for (uint64_t k : keys) standard.insert(k);
    baseline = g_usable_bytes;
  }
  const double ours_per = static_cast<double>(ours) / kKeys;
  const double base_per = static_cast<double>(baseline) / kKeys;
  printf("sparse_hash_set<uint64> 1M keys, bytes/entry: ours %.2f, baseline %.2f, ratio %.2f\n",
         ours_per, base_per, ours_per / base_per);

  const std::unordered_set<uint64_t> standard(keys.begin(), keys.end());
  bench::Compare(
      "sparse_hash_set<uint64> count of 1M keys",
      0,
      [&](int64_t n) {
        uint64_t hits = 0;
        for (int64_t i = 0; i < n; ++i) hits += sparse.count(keys[i % kKeys]);
        bench::DoNotOptimize(hits);
      },
      [&](int64_t n) {
        uint64_t hits = 0;
        for (int64_t i = 0; i < n; ++i) hits += standard.count(keys[i % kKeys]);
        bench::DoNotOptimize(hits);
      },
      bench::Options{5, 50});
}

// ---- CompactTrie::LongestMatch of 1M paths of about 40 bytes over 1,000
// prefixes, against a longest-prefix search on std::map<std::string>.

// The value of the longest key of m that is a prefix of text: the greatest
// key not above text is the answer when it is a prefix; otherwise only a
// prefix of what the two share can match.
const int* MapLongestMatch(const std::map<std::string, int, std::less<>>& m,
                           std::string_view text, size_t* matched_len) {
  for (;;) {
    auto it = m.upper_bound(text);
    if (it == m.begin()) return nullptr;
    --it;
    const std::string& key = it->first;
    size_t common = 0;
    const size_t limit = std::min(key.size(), text.size());
    while (common < limit && key[common] == text[common]) ++common;
    if (common == key.size()) {
      *matched_len = common;
      return &it->second;
    }
    text = text.substr(0, common);
  }
}

void TrieLongestMatch() {
  Values values(33);
  std::vector<std::string> prefixes;
  for (int i = 0; i < 1000; ++i) {
    std::string p = "/srv/" + std::to_string(values.Next() % 20) + "/vol" +
                    std::to_string(values.Next() % 60) + "/";
    for (uint64_t depth = values.Next() % 3; depth > 0; --depth) {
      p += "d" + std::to_string(values.Next() % 1000) + "/";
    }
    prefixes.push_back(p);
  }
  CompactTrie<int, false> trie(-1);
  std::map<std::string, int, std::less<>> map;
  for (size_t i = 0; i < prefixes.size(); ++i) {
    trie.AddKeyValue(prefixes[i], static_cast<int>(i));
    map[prefixes[i]] = static_cast<int>(i);
  }
  trie.Finalize();

  const int kPaths = 1000000;
  std::vector<std::string> paths;
  paths.reserve(kPaths);
  for (int i = 0; i < kPaths; ++i) {
    std::string path = prefixes[values.Next() % prefixes.size()];
    if (values.Next() % 4 == 0) path.resize(path.size() / 2);  // often no full prefix
    while (path.size() < 40) path += "f" + std::to_string(values.Next() % 100000) + "/";
    paths.push_back(path);
  }
  // Both sides must agree.
  for (int i = 0; i < kPaths; i += 997) {
    size_t a = 0, b = 0;
    const int* x = trie.LongestMatch(paths[i].data(), paths[i].size(), &a);
    const int* y = MapLongestMatch(map, paths[i], &b);
    bench::ExpectSame(
        (x == nullptr) == (y == nullptr) && (x == nullptr || (*x == *y && a == b)),
        "LongestMatch of " + paths[i]);
  }
  // Both sides walk the paths in order, wrapping without a division.
  const bench::Body ours = [&](int64_t n) {
    size_t sum = 0;
    for (int64_t i = 0, j = 0; i < n; ++i, j = j + 1 == kPaths ? 0 : j + 1) {
      const std::string& p = paths[j];
      size_t len = 0;
      if (trie.LongestMatch(p.data(), p.size(), &len) != nullptr) sum += len;
    }
    bench::DoNotOptimize(sum);
  };
  const bench::Body baseline = [&](int64_t n) {
    size_t sum = 0;
    for (int64_t i = 0, j = 0; i < n; ++i, j = j + 1 == kPaths ? 0 : j + 1) {
      size_t len = 0;
      if (MapLongestMatch(map, paths[j], &len) != nullptr) sum += len;
    }
    bench::DoNotOptimize(sum);
  };
  CompareWithAllocations("CompactTrie::LongestMatch 1M paths over 1000 prefixes", ours,
                         baseline, kPaths);
}

}  // namespace

int main() {
  InlinedVectorPush8();
  IntrusiveMap();
  LockFreeMap();
  FreeListNewDelete();
  ChunkedQueueSteady();
  SparseSetMemory();
  TrieLongestMatch();
  return 0;
}
