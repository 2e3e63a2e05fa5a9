// Smoke tests of the dense tables the system declares, each with its key,
// data, functors and allocator, driving the operations its user relies on.
// The functors are stand-ins written here: they keep the properties the
// tables depend on (transparency, which lookups they accept, how they treat
// the reserved keys), not the owners' hash values.
#include <malloc.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/integral_types.h"
#include "strings/stringpiece.h"
#include "testing/allocation_counter.h"
#include "testing/test.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"
#include "util/vorl/hashtable_test_util.h"

namespace {

typedef DenseHashtableTestPeer Peer;

// ---- Stand-ins for the hash library's functors.

uint64 Mix(uint64 h) {
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  return h ^ (h >> 32);
}

uint64 BytesHash(StringPiece s) {
  uint64 h = static_cast<uint64>(s.size());
  for (char c : s) h = h * 131 + static_cast<unsigned char>(c);
  return Mix(h);
}

// The integer hasher returns the value; the string one a 32-bit value.
template <class T>
struct GnuHash {
  size_t operator()(T v) const { return static_cast<size_t>(v); }
};
template <>
struct GnuHash<std::string> {
  size_t operator()(const std::string& s) const {
    return static_cast<uint32>(BytesHash(s));
  }
};

// Transparent: a string and a view of the same bytes hash alike.
struct StringHash {
  typedef void is_transparent;
  size_t operator()(StringPiece s) const { return BytesHash(s); }
};
struct StringEq {
  typedef void is_transparent;
  bool operator()(const std::string& a, const std::string& b) const {
    return a == b;
  }
  bool operator()(const std::string& a, StringPiece b) const {
    return StringPiece(a) == b;
  }
};

template <class T>
struct GoodFastHash;
template <>
struct GoodFastHash<StringPiece> {
  size_t operator()(StringPiece s) const { return BytesHash(s); }
};
// h1 times a constant, rotated left by 21, plus h2.
inline size_t CombinePair(uint64 h1, uint64 h2) {
  const uint64 m = h1 * 0xc6a4a7935bd1e995ULL;
  return ((m << 21) | (m >> 43)) + h2;
}
template <>
struct GoodFastHash<std::pair<std::pair<unsigned short, unsigned short>, int>> {
  size_t operator()(
      const std::pair<std::pair<unsigned short, unsigned short>, int>& p) const {
    return CombinePair(CombinePair(p.first.first, p.first.second),
                       static_cast<uint64>(p.second));
  }
};

// ---- Row 1: usage records by (id, resource).

enum ResourceId : int {};
enum MeasureId : int {};

struct GoodFastHashWithResourceId {
  size_t operator()(const std::pair<unsigned long long, ResourceId>& k) const {
    return CombinePair(k.first, static_cast<uint64>(static_cast<int>(k.second)));
  }
};
struct RavlinIDAndMeasures {
  uint64 id = 0;
  std::vector<int64> measures;
};

TEST_CASE("row 1: usage records by id and resource") {
  typedef std::pair<unsigned long long, ResourceId> Key;
  typedef dense_hash_map<Key, RavlinIDAndMeasures, GoodFastHashWithResourceId,
                         std::equal_to<Key>,
                         libc_allocator_with_realloc<std::pair<const Key, RavlinIDAndMeasures>>>
      Map;
  Map records;
  records.set_empty_key(Key(0, ResourceId(-1)));
  EXPECT(records.empty());
  for (unsigned long long id = 1; id <= 40; ++id) {
    RavlinIDAndMeasures& r = records[Key(id, ResourceId(id % 3))];
    r.id = id;
    r.measures.push_back(static_cast<int64>(id) * 10);
  }
  EXPECT_FALSE(records.insert(Map::value_type(Key(1, ResourceId(1)), {})).second);
  EXPECT(records.insert(Map::value_type(Key(1, ResourceId(2)), {})).second);
  Map other;
  other.set_empty_key(Key(0, ResourceId(-1)));
  other.swap(records);
  EXPECT(records.empty());
  EXPECT_EQ(other.size(), 41u);
  const Map& c = other;
  int64 total = 0;
  for (Map::const_iterator it = c.begin(); it != c.end(); ++it) {
    for (int64 m : it->second.measures) total += m;
  }
  EXPECT_EQ(total, 8200);
}

// ---- Row 2: sample buckets by service, method and latency bucket.

struct SampleBucket {
  int samples = 0;
};

TEST_CASE("row 2: sample buckets by service, method and bucket index") {
  typedef std::pair<std::pair<unsigned short, unsigned short>, int> Key;
  typedef dense_hash_map<Key, SampleBucket*, GoodFastHash<Key>, std::equal_to<Key>,
                         libc_allocator_with_realloc<std::pair<const Key, SampleBucket*>>>
      Map;
  Map buckets(100, GoodFastHash<Key>(), std::equal_to<Key>());
  EXPECT_EQ(buckets.bucket_count(), 128u);
  buckets.set_empty_key(Key({0, 0}, -1));
  buckets.set_deleted_key(Key({0, 0}, -2));
  SampleBucket storage[12];
  for (int i = 0; i < 12; ++i) {
    const Key k({static_cast<unsigned short>(i % 3), static_cast<unsigned short>(i)}, i);
    EXPECT(buckets.insert(Map::value_type(k, &storage[i])).second);
  }
  EXPECT_EQ(buckets.erase(Key({1, 4}, 4)), 1u);
  EXPECT_EQ(buckets.size(), 11u);
  int seen = 0;
  for (Map::iterator it = buckets.begin(); it != buckets.end(); ++it) {
    it->second->samples++;
    ++seen;
  }
  EXPECT_EQ(seen, 11);
  EXPECT_EQ(storage[4].samples, 0);
  buckets.clear();
  EXPECT_EQ(buckets.size(), 0u);
  EXPECT(buckets.begin() == buckets.end());
}

// ---- Row 3: pending alarms by id.

struct Alarm {
  int id;
};

TEST_CASE("row 3: pending alarms by id") {
  typedef dense_hash_map<int, Alarm*, GnuHash<int>, std::equal_to<int>,
                         libc_allocator_with_realloc<std::pair<const int, Alarm*>>>
      Map;
  Map alarms(0, GnuHash<int>(), std::equal_to<int>());
  alarms.set_empty_key(-1);
  alarms.set_deleted_key(-2);
  Alarm a[30];
  for (int i = 0; i < 30; ++i) {
    a[i].id = i;
    alarms.insert(Map::value_type(i, &a[i]));
  }
  EXPECT_EQ(alarms.erase(7), 1u);
  alarms.erase(alarms.find(8));
  EXPECT_EQ(alarms.size(), 28u);
  EXPECT_EQ(alarms.begin()->second->id, alarms.begin()->first);
  EXPECT_FALSE(alarms.empty());
  alarms.clear();
  EXPECT(alarms.empty());
}

// ---- Rows 4 and 5: quota limits and active handles by 64-bit value.

struct Entry {
  int refs = 0;
};

TEST_CASE("rows 4 and 5: quota limits and active handles by 64-bit value") {
  typedef dense_hash_map<unsigned long long, int, GnuHash<unsigned long long>,
                         std::equal_to<unsigned long long>,
                         libc_allocator_with_realloc<std::pair<const unsigned long long, int>>>
      Quota;
  Quota quota;
  quota.set_empty_key(0);
  quota[0x1234] = 5;
  EXPECT(quota.insert(Quota::value_type(0x5678, 9)).second);
  EXPECT_EQ(quota[0x5678], 9);
  EXPECT_EQ(quota.size(), 2u);

  typedef dense_hash_map<unsigned long long, Entry*, GnuHash<unsigned long long>,
                         std::equal_to<unsigned long long>,
                         libc_allocator_with_realloc<std::pair<const unsigned long long, Entry*>>>
      Handles;
  Handles handles;
  handles.set_empty_key(0);
  handles.set_deleted_key(~0ULL);
  handles.set_resizing_parameters(0.2f, 0.8f);
  Entry entries[100];
  for (unsigned long long h = 1; h <= 100; ++h) handles[h * 977] = &entries[h - 1];
  EXPECT_EQ(handles.bucket_count(), 128u);
  for (unsigned long long h = 1; h <= 85; ++h) handles.erase(handles.find(h * 977));
  EXPECT_EQ(handles.size(), 15u);
  // The lower shrink factor keeps the table larger: 15 entries are not
  // below 0.2 of 64 buckets, so the next insertion stops at 64 (the
  // default factor would go on to 32).
  handles[1] = &entries[0];
  EXPECT_EQ(handles.bucket_count(), 64u);
  EXPECT(handles[100 * 977] == &entries[99]);
}

// ---- Rows 6, 7, 14 and 9: string-keyed tables.

TEST_CASE("rows 6 and 7: ids by name, found by a view without building a string") {
  typedef dense_hash_map<std::string, ResourceId, StringHash, StringEq,
                         libc_allocator_with_realloc<std::pair<const std::string, ResourceId>>>
      Resources;
  typedef dense_hash_map<std::string, MeasureId, StringHash, StringEq,
                         libc_allocator_with_realloc<std::pair<const std::string, MeasureId>>>
      Measures;
  Resources resources;
  resources.set_empty_key("");
  resources.set_deleted_key("<deleted>");
  Measures measures;
  measures.set_empty_key("");
  for (int i = 0; i < 50; ++i) {
    const std::string name = "a resource name longer than inline storage " + std::to_string(i);
    resources[name] = ResourceId(i);
    measures[name] = MeasureId(2 * i);
  }
  resources.erase("a resource name longer than inline storage 3");

  const std::string text = "a resource name longer than inline storage 17";
  const StringPiece view(text);
  const int64 before = testing::AllocationCount();
  const Resources::iterator r = resources.find(view);
  const Measures::const_iterator m = static_cast<const Measures&>(measures).find(view);
  const bool absent = resources.find(StringPiece("a resource name longer than inline storage 3")) ==
                      resources.end();
  EXPECT_EQ(testing::AllocationCount(), before);
  REQUIRE(r != resources.end());
  EXPECT_EQ(r->second, ResourceId(17));
  REQUIRE(m != measures.end());
  EXPECT_EQ(m->second, MeasureId(34));
  EXPECT(absent);
}

TEST_CASE("row 14: a whitelist filled from a vector and found by a view") {
  typedef dense_hash_set<std::string, StringHash, StringEq,
                         libc_allocator_with_realloc<std::string>>
      Whitelist;
  Whitelist whitelist;
  whitelist.set_empty_key("");
  whitelist.set_deleted_key(std::string(1, '\0'));
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("tag key number " + std::to_string(i) + " of the list");
  names.push_back(names[0]);
  whitelist.insert(names.begin(), names.end());
  EXPECT_EQ(whitelist.size(), 40u);
  EXPECT_EQ(whitelist.bucket_count(), 64u);
  whitelist.erase(StringPiece("tag key number 5 of the list"));

  const int64 before = testing::AllocationCount();
  const bool found = whitelist.find(StringPiece(names[12])) != whitelist.end();
  const bool erased_found = whitelist.find(StringPiece(names[5])) != whitelist.end();
  const bool other = whitelist.find(StringPiece("no such tag key, long enough to allocate")) !=
                     whitelist.end();
  EXPECT_EQ(testing::AllocationCount(), before);
  EXPECT(found);
  EXPECT_FALSE(erased_found);
  EXPECT_FALSE(other);
}

TEST_CASE("rows 8 and 9: an index by name and by view") {
  typedef dense_hash_map<std::string, int, GnuHash<std::string>, std::equal_to<std::string>,
                         libc_allocator_with_realloc<std::pair<const std::string, int>>>
      TagIndex;
  TagIndex tags;
  tags.set_empty_key("");
  const char* const names[] = {"a", "abbr", "address", "b", "body", "br", "table"};
  for (int i = 0; i < 7; ++i) tags[names[i]] = i + 1;
  EXPECT_EQ(tags["body"], 5);
  EXPECT_EQ(tags["unknown"], 0);
  EXPECT_EQ(tags.size(), 8u);

  typedef dense_hash_map<StringPiece, int, GoodFastHash<StringPiece>, std::equal_to<StringPiece>,
                         libc_allocator_with_realloc<std::pair<const StringPiece, int>>>
      Domains;
  Domains domains;
  domains.set_empty_key(StringPiece());
  const std::string co_uk = std::string("co.") + "uk";
  domains["co.uk"] = 2;
  domains["com.au"] = 3;
  EXPECT_EQ(domains[co_uk], 2);  // views compare by their bytes
  EXPECT_EQ(domains.size(), 2u);
}

// ---- Rows 10 and 11: interned strings, one set per length.

// The two functors carry the length of the strings in their set.
struct SizedSetHash {
  explicit SizedSetHash(size_t s = 0) : size(s) {}
  size_t operator()(const char* p) const { return BytesHash(StringPiece(p, size)); }
  size_t size;
};
struct SizedSetEqual {
  explicit SizedSetEqual(size_t s = 0) : size(s) {}
  bool operator()(const char* a, const char* b) const {
    if (a == nullptr || b == nullptr) return a == b;
    return StringPiece(a, size) == StringPiece(b, size);
  }
  size_t size;
};

TEST_CASE("rows 10 and 11: one interned-string set per length") {
  typedef dense_hash_set<const char*, SizedSetHash, SizedSetEqual,
                         libc_allocator_with_realloc<const char*>>
      SizedSet;
  typedef dense_hash_map<unsigned long, SizedSet*, GnuHash<unsigned long>,
                         std::equal_to<unsigned long>,
                         libc_allocator_with_realloc<std::pair<const unsigned long, SizedSet*>>>
      ByLength;
  ByLength by_length;
  by_length.set_empty_key(0);
  std::vector<std::unique_ptr<SizedSet>> owned;
  const char* const words[] = {"net", "web", "dns", "host", "port", "net"};
  const char* interned_net = nullptr;
  for (const char* w : words) {
    const size_t n = strlen(w);
    SizedSet*& set = by_length[n];
    if (set == nullptr) {
      owned.push_back(std::make_unique<SizedSet>(0, SizedSetHash(n), SizedSetEqual(n)));
      set = owned.back().get();
      set->set_empty_key(nullptr);
    }
    EXPECT_EQ(set->hash_funct().size, n);
    EXPECT_EQ(set->key_eq().size, n);
    const char* copy = w;
    const auto r = set->insert(std::move(copy));
    if (strcmp(w, "net") == 0) {
      if (interned_net == nullptr) interned_net = *r.first;
      EXPECT_EQ(*r.first, interned_net);
    }
  }
  EXPECT_EQ(by_length.size(), 2u);
  EXPECT_EQ(by_length[3]->size(), 3u);
  EXPECT_EQ(by_length[4]->size(), 2u);
  const std::string probe = "dns";
  EXPECT_EQ(by_length[3]->count(probe.c_str()), 1u);
}

// ---- Rows 12 and 13: sets of 64-bit handles and hashes.

TEST_CASE("rows 12 and 13: sets of handles and of hashes") {
  typedef dense_hash_set<unsigned long, GnuHash<unsigned long>, std::equal_to<unsigned long>,
                         libc_allocator_with_realloc<unsigned long>>
      Pinned;
  Pinned pinned;
  pinned.set_empty_key(0);
  for (unsigned long h = 1; h <= 100; ++h) pinned.insert(h * 1000003);
  EXPECT_EQ(pinned.size(), 100u);
  EXPECT_EQ(pinned.count(7 * 1000003ul), 1u);

  typedef dense_hash_set<unsigned long long, GnuHash<unsigned long long>,
                         std::equal_to<unsigned long long>,
                         libc_allocator_with_realloc<unsigned long long>>
      Hashes;
  Hashes hashes(1000, GnuHash<unsigned long long>(), std::equal_to<unsigned long long>());
  EXPECT_EQ(hashes.bucket_count(), 2048u);
  hashes.set_empty_key(0);
  const unsigned long long copied = 0xfeedULL;
  hashes.insert(copied);
  hashes.insert(0xbeefULL);
  EXPECT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes.count(0xfeedULL), 1u);
}

// ---- Rows 15 and 16: the stats context's interned tag sets and shared
// strings, over a counting allocator.

// Counts the bytes the memory allocator reports for the blocks it hands
// out; every copy, for any element type, shares the count.
template <class T>
class CountingAllocator : public std::allocator<T> {
 public:
  typedef T value_type;
  template <class U>
  struct rebind {
    typedef CountingAllocator<U> other;
  };

  CountingAllocator() : bytes_(std::make_shared<int64>(0)) {}
  template <class U>
  CountingAllocator(const CountingAllocator<U>& other) : bytes_(other.bytes_) {}

  T* allocate(size_t n, const void* = nullptr) {
    T* p = static_cast<T*>(malloc(n * sizeof(T)));
    *bytes_ += static_cast<int64>(malloc_usable_size(p));
    return p;
  }
  void deallocate(T* p, size_t) {
    *bytes_ -= static_cast<int64>(malloc_usable_size(p));
    free(p);
  }
  int64 bytes_used() const { return *bytes_; }

  std::shared_ptr<int64> bytes_;
};

typedef std::pair<StringPiece, StringPiece> PiecePair;

struct PreHashedStringPiece {
  StringPiece piece;
  uint64 hash64;
};
typedef std::pair<PreHashedStringPiece, PreHashedStringPiece> PreHashedPair;

uint64 TagSetHash(const std::vector<PiecePair>& pairs) {
  uint64 h = 0;
  for (const PiecePair& p : pairs) h = CombinePair(CombinePair(h, BytesHash(p.first)), BytesHash(p.second));
  return h;
}

struct RefCountedTagSet {
  explicit RefCountedTagSet(std::vector<std::pair<std::string, std::string>> t)
      : tags(std::move(t)) {
    std::vector<PiecePair> pieces(tags.begin(), tags.end());
    hash64 = TagSetHash(pieces);
  }
  std::vector<std::pair<std::string, std::string>> tags;
  uint64 hash64;
};

struct FilteredTagSet {
  uint64 hash64;
};

// The reserved keys: null is empty, the address 8 deleted.
RefCountedTagSet* const kEmptyTagSet = nullptr;
RefCountedTagSet* const kDeletedTagSet = reinterpret_cast<RefCountedTagSet*>(8);
bool IsEmptyOrDeletedKey(const RefCountedTagSet* s) {
  return s == kEmptyTagSet || s == kDeletedTagSet;
}

// Every lookup form as the list of pairs it stands for.
std::vector<PiecePair> Pairs(std::span<const PiecePair> s) { return {s.begin(), s.end()}; }
std::vector<PiecePair> Pairs(std::span<const PreHashedPair> s) {
  std::vector<PiecePair> out;
  for (const PreHashedPair& p : s) out.emplace_back(p.first.piece, p.second.piece);
  return out;
}
std::vector<PiecePair> Pairs(const std::pair<std::span<const StringPiece>, std::span<const StringPiece>>& kv) {
  REQUIRE_EQ(kv.first.size(), kv.second.size());
  std::vector<PiecePair> out;
  for (size_t i = 0; i < kv.first.size(); ++i) out.emplace_back(kv.first[i], kv.second[i]);
  return out;
}
std::vector<PiecePair> Pairs(const std::vector<std::pair<std::string, std::string>>& v) {
  return {v.begin(), v.end()};
}

struct TagTableHash {
  typedef void is_transparent;
  size_t operator()(const RefCountedTagSet* s) const { return s->hash64; }
  size_t operator()(const FilteredTagSet& f) const { return f.hash64; }
  template <class Lookup>
    requires requires(const Lookup& l) { Pairs(l); }
  size_t operator()(const Lookup& l) const {
    return TagSetHash(Pairs(l));
  }
};

struct TagTableEq {
  typedef void is_transparent;
  bool operator()(const RefCountedTagSet* a, const RefCountedTagSet* b) const {
    if (a == b) return true;
    if (IsEmptyOrDeletedKey(a) || IsEmptyOrDeletedKey(b)) return false;
    return a->tags == b->tags;
  }
  bool operator()(const RefCountedTagSet* s, const FilteredTagSet& f) const {
    return !IsEmptyOrDeletedKey(s) && s->hash64 == f.hash64;
  }
  template <class Lookup>
    requires requires(const Lookup& l) { Pairs(l); }
  bool operator()(const RefCountedTagSet* s, const Lookup& l) const {
    if (IsEmptyOrDeletedKey(s)) return false;
    const std::vector<PiecePair> pairs = Pairs(l);
    if (pairs.size() != s->tags.size()) return false;
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].first != s->tags[i].first || pairs[i].second != s->tags[i].second) {
        return false;
      }
    }
    return true;
  }
};

TEST_CASE("row 15: interned tag sets found by each lookup form") {
  typedef CountingAllocator<RefCountedTagSet*> Alloc;
  typedef dense_hash_set<RefCountedTagSet*, TagTableHash, TagTableEq, Alloc> TagSets;
  Alloc counter;
  {
    TagSets sets(0, TagTableHash(), TagTableEq(), counter);
    sets.set_empty_key(kEmptyTagSet);
    sets.set_deleted_key(kDeletedTagSet);
    EXPECT_EQ(counter.bytes_used(),
              static_cast<int64>(malloc_usable_size(const_cast<void*>(Peer::bucket_array(sets)))));
    std::vector<std::unique_ptr<RefCountedTagSet>> owned;
    for (int i = 0; i < 40; ++i) {
      owned.push_back(std::make_unique<RefCountedTagSet>(
          std::vector<std::pair<std::string, std::string>>{
              {"service", "s" + std::to_string(i)}, {"method", "m" + std::to_string(i % 4)}}));
      EXPECT(sets.insert(owned.back().get()).second);
    }
    EXPECT_EQ(sets.size(), 40u);
    EXPECT_GT(sets.get_allocator().bytes_used(), 0);
    EXPECT_EQ(sets.get_allocator().bytes_used(), counter.bytes_used());

    RefCountedTagSet* const wanted = owned[13].get();
    const PiecePair pairs[] = {{"service", "s13"}, {"method", "m1"}};
    const PreHashedPair prehashed[] = {
        {{"service", BytesHash("service")}, {"s13", BytesHash("s13")}},
        {{"method", BytesHash("method")}, {"m1", BytesHash("m1")}}};
    const StringPiece keys[] = {"service", "method"};
    const StringPiece values[] = {"s13", "m1"};
    const std::vector<std::pair<std::string, std::string>> strings = {{"service", "s13"},
                                                                     {"method", "m1"}};
    const FilteredTagSet filtered{wanted->hash64};

    EXPECT(*sets.find(wanted) == wanted);
    EXPECT(*sets.find(std::span<const PiecePair>(pairs)) == wanted);
    EXPECT(*sets.find(std::span<const PreHashedPair>(prehashed)) == wanted);
    EXPECT(*sets.find(std::make_pair(std::span<const StringPiece>(keys),
                                      std::span<const StringPiece>(values))) == wanted);
    EXPECT(*sets.find(filtered) == wanted);
    EXPECT(*sets.find(strings) == wanted);

    EXPECT_EQ(sets.erase(wanted), 1u);
    EXPECT(sets.find(std::span<const PiecePair>(pairs)) == sets.end());
    EXPECT_EQ(sets.erase(filtered), 0u);
    for (int i = 0; i < 39; ++i) sets.erase(owned[i].get());
    EXPECT_EQ(sets.size(), 1u);
    EXPECT_FALSE(sets.empty());
    sets.clear();
    EXPECT_GT(counter.bytes_used(), 0);
  }
  // The table gave back every block it took.
  EXPECT_EQ(counter.bytes_used(), 0);
}

struct UnsafeSharedStringData {
  std::string text;
  uint64 hash64;
};
UnsafeSharedStringData* const kEmptyString = nullptr;
UnsafeSharedStringData* const kDeletedString = reinterpret_cast<UnsafeSharedStringData*>(8);
bool IsReserved(const UnsafeSharedStringData* s) {
  return s == kEmptyString || s == kDeletedString;
}

struct TableHash {
  typedef void is_transparent;
  size_t operator()(const UnsafeSharedStringData* s) const { return s->hash64; }
  size_t operator()(const PreHashedStringPiece& p) const { return p.hash64; }
};
struct TableEq {
  typedef void is_transparent;
  bool operator()(const UnsafeSharedStringData* a, const UnsafeSharedStringData* b) const {
    if (a == b) return true;
    if (IsReserved(a) || IsReserved(b)) return false;
    return a->text == b->text;
  }
  // Equal hashes are taken as equal strings; the bytes are not compared.
  bool operator()(const UnsafeSharedStringData* a, const PreHashedStringPiece& p) const {
    return !IsReserved(a) && a->hash64 == p.hash64;
  }
};

TEST_CASE("row 16: shared strings found by a pre-hashed view") {
  typedef CountingAllocator<UnsafeSharedStringData*> Alloc;
  typedef dense_hash_set<UnsafeSharedStringData*, TableHash, TableEq, Alloc> Strings;
  Alloc counter;
  {
    Strings strings(0, TableHash(), TableEq(), counter);
    strings.set_empty_key(kEmptyString);
    strings.set_deleted_key(kDeletedString);
    std::vector<UnsafeSharedStringData> data;
    for (int i = 0; i < 30; ++i) {
      const std::string t = "shared " + std::to_string(i);
      data.push_back({t, BytesHash(t)});
    }
    for (UnsafeSharedStringData& d : data) strings.insert(&d);
    // A view with the same hash matches, whatever its bytes.
    const PreHashedStringPiece same_hash{"other bytes", data[9].hash64};
    Strings::iterator it = strings.find(same_hash);
    REQUIRE(it != strings.end());
    EXPECT_EQ((*it)->text, "shared 9");
    EXPECT_EQ(strings.erase(&data[9]), 1u);
    EXPECT(strings.find(same_hash) == strings.end());
    int seen = 0;
    for (Strings::iterator i = strings.begin(); i != strings.end(); ++i) ++seen;
    EXPECT_EQ(seen, 29);
    EXPECT_EQ(strings.get_allocator().bytes_used(), counter.bytes_used());
    // Rebuilds free the old array and allocate the new one through the
    // same count.
    for (int i = 0; i < 29; ++i) strings.erase(&data[i == 9 ? 29 : i]);
    strings.insert(&data[9]);
    EXPECT_EQ(strings.bucket_count(), 32u);
    EXPECT_EQ(counter.bytes_used(),
              static_cast<int64>(malloc_usable_size(const_cast<void*>(Peer::bucket_array(strings)))));
  }
  EXPECT_EQ(counter.bytes_used(), 0);
}

}  // namespace
