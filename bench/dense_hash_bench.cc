// The dense hash tables beside the standard unordered containers, with the
// same hasher on both sides: 1M-entry tables of 64-bit integers (identity
// hash), of short strings (held inside the string object) and of long ones
// (held on the heap). Cases: building a whole table, finds that hit, miss
// or do both half the time, and erase/reinsert churn at a steady size. It
// also counts the heap allocations made while the dense tables run their
// finds (there must be none).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"

namespace {

using bench::Values;

int64_t g_allocations = 0;

}  // namespace

// Out of line, so the compiler does not pair the malloc and free inside
// them with the new and delete expressions of the code it inlines them into.
__attribute__((noinline)) void* operator new(size_t size) {
  ++g_allocations;
  void* p = malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept { free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept {
  free(p);
}

namespace {

// A million entries; a smoke run, which only goes through the cases, takes
// ten thousand.
const size_t kEntries = bench::SmokeMode() ? 10000 : 1000000;
const char* const kEntriesText = bench::SmokeMode() ? "10k" : "1M";
// Lookups are drawn at random, so neither side walks its entries in the
// order they were allocated.
const size_t kLookups = 2 * kEntries;

struct IdentityHash {
  size_t operator()(uint64_t k) const { return k; }
};

// Distinct keys, none of them a reserved key of the dense tables.
std::vector<uint64_t> DistinctKeys(size_t n, uint64_t seed) {
  Values v(seed);
  std::vector<uint64_t> keys;
  keys.reserve(n + n / 8);
  while (keys.size() < n + n / 16) {
    const uint64_t k = v.Next();
    if (k != 0 && k != ~uint64_t{0}) keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  keys.resize(n);
  // Back into a random order.
  for (size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[v.Next() % i]);
  return keys;
}

// A distinct text for each index, of a length drawn from [min, max]:
// random hex digits, 'k', the index.
std::string KeyText(size_t index, uint64_t k, int min, int max) {
  static const char kHex[] = "0123456789abcdef";
  const std::string suffix = "k" + std::to_string(index);
  const int length = min + static_cast<int>(k % static_cast<uint64_t>(max - min + 1));
  const int hex_digits = std::max(1, length - static_cast<int>(suffix.size()));
  std::string s;
  for (int i = 0; i < hex_digits; ++i) s.push_back(kHex[(k >> (4 * (i % 16))) & 15]);
  return s + suffix;
}

// Lookups in random order: each one hits with probability hits/2 (0, 1 or
// 2 halves), drawn from present, else misses, drawn from absent.
template <class T>
std::vector<T> Lookups(const std::vector<T>& present,
                       const std::vector<T>& absent, int hit_halves) {
  std::vector<T> lookups;
  lookups.reserve(kLookups);
  Values v(99 + hit_halves);
  for (size_t i = 0; i < kLookups; ++i) {
    const bool hit = hit_halves == 2 || (hit_halves == 1 && i % 2 == 0);
    const std::vector<T>& from = hit ? present : absent;
    lookups.push_back(from[v.Next() % from.size()]);
  }
  return lookups;
}

// One repetition builds whole tables; the median of several evens out the
// page faults of fresh bucket arrays.
bench::Options BuildOptions() {
  bench::Options o;
  o.repetitions = 9;
  o.min_repetition_ms = 1;
  return o;
}

// Long enough that each repetition sees its share of the rebuilds that
// purge deleted buckets.
bench::Options ChurnOptions() {
  bench::Options o;
  o.repetitions = 7;
  o.min_repetition_ms = 1000;
  return o;
}

typedef dense_hash_map<uint64_t, uint64_t, IdentityHash, std::equal_to<uint64_t>>
    DenseMap;
typedef std::unordered_map<uint64_t, uint64_t, IdentityHash> StdMap;
typedef dense_hash_set<std::string, std::hash<std::string>, std::equal_to<std::string>>
    DenseSet;
typedef std::unordered_set<std::string, std::hash<std::string>> StdSet;

void Prepare(DenseMap* m) {
  m->set_empty_key(0);
  m->set_deleted_key(~uint64_t{0});
}
void Prepare(DenseSet* s) {
  s->set_empty_key(std::string());
  s->set_deleted_key(std::string(1, '\x7f'));
}
void Prepare(StdMap*) {}
void Prepare(StdSet*) {}

void Insert(DenseMap* m, uint64_t k) { m->insert(DenseMap::value_type(k, k)); }
void Insert(StdMap* m, uint64_t k) { m->insert(StdMap::value_type(k, k)); }
void Insert(DenseSet* s, const std::string& k) { s->insert(k); }
void Insert(StdSet* s, const std::string& k) { s->insert(k); }

// Builds n fresh tables of all the keys.
template <class Table, class Key>
void BuildRun(const std::vector<Key>& keys, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    Table table;
    Prepare(&table);
    for (const Key& k : keys) Insert(&table, k);
    bench::DoNotOptimize(table.size());
  }
}

template <class Table, class Key>
void FindRun(const Table& table, const std::vector<Key>& lookups, int64_t n) {
  size_t found = 0;
  size_t j = 0;
  for (int64_t i = 0; i < n; ++i) {
    found += table.find(lookups[j]) != table.end();
    if (++j == lookups.size()) j = 0;
  }
  bench::DoNotOptimize(found);
}

// Erases the oldest key and inserts a new one: the table keeps kEntries
// keys, a window sliding over ring.
template <class Table, class Key>
void ChurnRun(Table* table, const std::vector<Key>& ring, size_t* next,
              int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const size_t j = *next;
    table->erase(ring[j]);
    Insert(table, ring[(j + kEntries) % ring.size()]);
    *next = (j + 1) % ring.size();
  }
}

template <class DenseTable, class StdTable, class Key>
void RunCases(const std::string& label, const std::vector<Key>& keys,
              const std::vector<Key>& absent) {
  bench::Compare(
      label + " build of " + kEntriesText + " (ns per table)", 0,
      [&](int64_t n) { BuildRun<DenseTable>(keys, n); },
      [&](int64_t n) { BuildRun<StdTable>(keys, n); }, BuildOptions());

  DenseTable dense;
  Prepare(&dense);
  StdTable baseline;
  for (const Key& k : keys) {
    Insert(&dense, k);
    Insert(&baseline, k);
  }
  const std::vector<Key> hits = Lookups(keys, absent, 2);
  const std::vector<Key> misses = Lookups(keys, absent, 0);
  const std::vector<Key> mixed = Lookups(keys, absent, 1);

  bench::Compare(
      label + " find hit", 0, [&](int64_t n) { FindRun(dense, hits, n); },
      [&](int64_t n) { FindRun(baseline, hits, n); });
  bench::Compare(
      label + " find miss", 0, [&](int64_t n) { FindRun(dense, misses, n); },
      [&](int64_t n) { FindRun(baseline, misses, n); });
  bench::Compare(
      label + " find 50% hit", 0, [&](int64_t n) { FindRun(dense, mixed, n); },
      [&](int64_t n) { FindRun(baseline, mixed, n); });

  const int64_t before = g_allocations;
  FindRun(dense, mixed, static_cast<int64_t>(mixed.size()));
  printf("%-44s %lld heap allocations in %zu finds\n",
         (label + " dense find").c_str(),
         static_cast<long long>(g_allocations - before), mixed.size());

  std::vector<Key> ring = keys;
  ring.insert(ring.end(), absent.begin(), absent.begin() + kEntries);
  size_t dense_next = 0;
  size_t std_next = 0;
  bench::Compare(
      label + " erase+insert churn", 0,
      [&](int64_t n) { ChurnRun(&dense, ring, &dense_next, n); },
      [&](int64_t n) { ChurnRun(&baseline, ring, &std_next, n); },
      ChurnOptions());
}

}  // namespace

int main() {
  const std::vector<uint64_t> all = DistinctKeys(2 * kEntries, 1);
  {
    const std::vector<uint64_t> keys(all.begin(), all.begin() + kEntries);
    const std::vector<uint64_t> absent(all.begin() + kEntries, all.end());
    RunCases<DenseMap, StdMap>("map<uint64,uint64>", keys, absent);
  }
  // Texts that fit inside the string object, and texts held on the heap.
  const struct {
    const char* label;
    int min;
    int max;
  } kStringCases[] = {{"set<string> 8-15 bytes", 8, 15},
                      {"set<string> 24-40 bytes", 24, 40}};
  for (const auto& c : kStringCases) {
    std::vector<std::string> keys, absent;
    for (size_t i = 0; i < kEntries; ++i) keys.push_back(KeyText(i, all[i], c.min, c.max));
    for (size_t i = kEntries; i < all.size(); ++i) {
      absent.push_back(KeyText(i, all[i], c.min, c.max));
    }
    RunCases<DenseSet, StdSet>(c.label, keys, absent);
  }
  return 0;
}
