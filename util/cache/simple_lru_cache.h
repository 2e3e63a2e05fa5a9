// SimpleLRUCache<Key, Value>: a bounded cache of heap values that the cache
// owns, filled in units the caller assigns to each entry. A value returned
// by a lookup is pinned until it is released, so eviction never deletes a
// value in use; an entry removed or replaced while pinned is set aside
// ("deferred") and deleted at its own last release.
//
//   SimpleLRUCache<std::string, Entry> cache(1000);   // at most 1000 units
//   cache.Insert(name, new Entry(...), 1);            // the cache owns it
//   if (Entry* e = cache.Lookup(name)) {
//     Use(*e);
//     cache.Release(name, e);                         // every lookup, once
//   }
//   cache.Clear();                                    // before destruction
//
// Eviction takes the least recently released unpinned entries (or, after
// SetAgeBasedEviction, the oldest inserted ones) while the units exceed the
// limit. Optional expiry drops entries idle (or old) for longer than a limit
// measured on CycleClock; it runs at lookups and when the limit is set.
//
// No lock: the owner serialises every call, the destruction of ScopedLookup
// objects included. Values are deleted on the calling thread, inside the
// call that discards them. Misuse (releasing what was not looked up,
// clearing with handles out, destroying without Clear) is a fatal check.
#ifndef UTIL_CACHE_SIMPLE_LRU_CACHE_H_
#define UTIL_CACHE_SIMPLE_LRU_CACHE_H_

#include <math.h>
#include <stddef.h>

#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/cycleclock.h"
#include "base/cycletimer.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "util/hash/hash.h"

// Per-call choices of a lookup and its release.
struct SimpleLRUCacheOptions {
  // False: the lookup and the release leave the entry's place in the
  // eviction order and its last-use stamp alone.
  bool update_eviction_order = true;
};

// One entry. Its links put it on the eviction list or, once deferred, on the
// ring of its key's deferred elements; both are null when it is on neither.
template <typename Key, typename Value>
struct SimpleLRUCacheElem {
  SimpleLRUCacheElem(const Key& k, Value* v, int p, uint64 u, int64 last_use)
      : key(k), value(v), pin(p), units(u), next(nullptr), prev(nullptr), last_use_(last_use) {}

  bool IsLinked() const {
    CHECK(static_cast<bool>(next == nullptr) == static_cast<bool>(prev == nullptr));
    return next != nullptr;
  }

  // Inserts this unlinked element directly after x.
  void Link(SimpleLRUCacheElem* x) {
    next = x->next;
    prev = x;
    next->prev = this;
    x->next = this;
  }

  void Unlink() {
    if (!IsLinked()) return;
    prev->next = next;
    next->prev = prev;
    next = nullptr;
    prev = nullptr;
  }

  Key key;
  Value* value;  // owned by the cache
  int pin;       // handles not yet released
  uint64 units;
  SimpleLRUCacheElem* next;  // towards the more recent end
  SimpleLRUCacheElem* prev;  // towards the older end
  int64 last_use_;           // cycle reading at creation and at updating releases
};

// All the state and the whole algorithm; it does not know how to delete a
// value (RemoveElement). MapType maps a key to its element pointer.
template <typename Key, typename Value, typename MapType, typename EQ>
class SimpleLRUCacheBase {
 public:
  typedef SimpleLRUCacheElem<Key, Value> Elem;

  // Cycle readings taken on different processors may be this far out of
  // order before expiry treats them as a broken clock.
  static constexpr int64 kAcceptableClockSynchronizationDriftCycles = 5000;

  // A lookup that releases itself when it ends (same key, same options).
  class ScopedLookup {
   public:
    ScopedLookup(SimpleLRUCacheBase* cache, const Key& key)
        : cache_(cache), key_(key), value_(cache_->LookupWithOptions(key_, options_)) {}
    ScopedLookup(const ScopedLookup&) = delete;
    ScopedLookup& operator=(const ScopedLookup&) = delete;
    ~ScopedLookup() {
      if (value_ != nullptr) cache_->ReleaseWithOptions(key_, value_, options_);
    }

    bool Found() const { return value_ != nullptr; }
    Value* value() const { return value_; }

   private:
    SimpleLRUCacheBase* const cache_;
    const Key key_;
    const SimpleLRUCacheOptions options_;
    Value* const value_;
  };

  // An empty cache of at most total_units, least-recently-used, no expiry.
  explicit SimpleLRUCacheBase(int64 total_units)
      : units_(0), max_units_(total_units), pinned_units_(0), head_(Key(), nullptr, 0, 0, -1),
        max_idle_(-1), lru_(true), last_lookup_(nullptr) {
    head_.next = &head_;
    head_.prev = &head_;
  }
  SimpleLRUCacheBase(const SimpleLRUCacheBase&) = delete;
  SimpleLRUCacheBase& operator=(const SimpleLRUCacheBase&) = delete;

  // Clear() must have emptied the cache.
  virtual ~SimpleLRUCacheBase() {
    CHECK_EQ(table_.size(), 0) << "Need to call Clear() before destructing";
    CHECK_EQ(defer_.size(), 0) << "Need to call Clear() before destructing";
  }

  // The key's live value, pinned once more, or null. Expires idle entries
  // first when expiry is on.
  Value* Lookup(const Key& key) { return LookupWithOptions(key, SimpleLRUCacheOptions()); }
  Value* LookupWithOptions(const Key& key, const SimpleLRUCacheOptions& options);

  // Gives back one handle of a value returned by a lookup or InsertPinned.
  void Release(const Key& key, Value* value) {
    ReleaseWithOptions(key, value, SimpleLRUCacheOptions());
  }
  void ReleaseWithOptions(const Key& key, Value* value, const SimpleLRUCacheOptions& options);

  // The cache takes value and makes it the key's live entry, pinned once
  // for the caller, who must release it. A live entry of the key is
  // discarded, or deferred while pinned.
  void InsertPinned(const Key& key, Value* value, uint64 units);

  // InsertPinned and Release: the caller keeps no handle, and an entry that
  // does not fit is gone (its value deleted) when Insert returns.
  void Insert(const Key& key, Value* value, uint64 units) {
    InsertPinned(key, value, units);
    Release(key, value);
  }

  // Removes the key's live entry (deferred while pinned); an absent key is
  // no error.
  void Remove(const Key& key) {
    typename MapType::iterator iter = table_.find(key);
    if (iter == table_.end()) return;
    Elem* e = iter->second;
    table_.erase(iter);
    Forget(e);
    Remove(e);
  }

  // Removes every live entry; pinned ones are deferred.
  void RemoveAll();

  // Discards every entry; every handle must have been released.
  void Clear();

  // The units of every entry not yet discarded, deferred ones included.
  int64 Size() const { return units_; }
  int64 MaxSize() const { return max_units_; }
  // The units of the live entries that are pinned.
  int64 PinnedSize() const { return pinned_units_; }

  // A sizing hint: room for at least buckets keys.
  void ResizeTable(size_t buckets) { table_.rehash(buckets); }

  // Expiry of entries not used for that long (least-recently-used mode);
  // negative or infinite turns expiry off.
  void SetMaxIdleSeconds(double seconds) { SetTimeout(seconds, true); }
  // Expiry of entries inserted that long ago (age mode, in which lookups do
  // not change the order); negative or infinite turns expiry off. Switching
  // between the two while expiry is on is a FATAL error.
  void SetAgeBasedEviction(double seconds) { SetTimeout(seconds, false); }

  // Appends DebugIterator's line for every live and deferred entry.
  void DebugOutput(std::string* output) const;

 protected:
  // Disposes of a value that leaves the cache.
  virtual void RemoveElement(const Key& key, Value* value) = 0;

  // One line per entry for DebugOutput.
  virtual void DebugIterator(const Key& key, const Value* value, int pin, int64 last_use,
                             bool is_deferred, std::string* output) const {
    (void)key;
    (void)last_use;
    StringAppendF(output, "0x%p: pin: %d, is_deferred: %d\n", static_cast<const void*>(value), pin,
                  is_deferred);
  }

  // Whether the cache holds more than it should; a subclass may add a
  // limit of its own.
  virtual bool IsOverfull() const { return units_ > max_units_; }

 private:
  bool IsOverfullInternal() const { return units_ > max_units_ || IsOverfull(); }

  // Called for every element that leaves table_.
  void Forget(const Elem* e) {
    if (e == last_lookup_) last_lookup_ = nullptr;
  }

  // The steps of a release once the key's live element is known.
  void ReleaseLive(Elem* e, const SimpleLRUCacheOptions& options);
  // An element already out of table_: discarded if unpinned, else put on
  // its key's ring of deferred elements.
  void Remove(Elem* e);
  // An unpinned element leaves for good; its caller has unlinked it.
  void Discard(Elem* e);
  // Evicts the oldest unpinned elements while the cache is over-full.
  void GarbageCollect();
  void SetTimeout(double seconds, bool lru);
  // Removes the elements on the list last used more than limit cycles ago.
  void DiscardIdle(int64 limit);

  MapType table_;   // key to its live element
  MapType defer_;   // key to one element of its ring of deferred elements
  int64 units_;
  int64 max_units_;
  int64 pinned_units_;
  // Sentinel of the eviction list: its next is the most recent end, its
  // prev the oldest. Holds the unpinned live elements (LRU mode) or every
  // live element in insertion order (age mode).
  Elem head_;
  int64 max_idle_;  // expiry limit in cycles; -1: none
  bool lru_;        // false: age mode
  // The live element a lookup returned last, or null: its release, the
  // common next call, then skips the table search. Cleared when it leaves
  // table_. (A value pointer belongs to one element only, so a match here
  // cannot also be a deferred element of the key.)
  Elem* last_lookup_;
};

template <typename Key, typename Value, typename MapType, typename EQ>
Value* SimpleLRUCacheBase<Key, Value, MapType, EQ>::LookupWithOptions(
    const Key& key, const SimpleLRUCacheOptions& options) {
  if (max_idle_ >= 0) DiscardIdle(max_idle_);
  typename MapType::iterator iter = table_.find(key);
  if (iter == table_.end()) return nullptr;
  Elem* e = iter->second;
  if (e->pin == 0) {
    pinned_units_ += e->units;
    if (lru_ && options.update_eviction_order) e->Unlink();
  }
  e->pin++;
  last_lookup_ = e;
  return e->value;
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::ReleaseWithOptions(
    const Key& key, Value* value, const SimpleLRUCacheOptions& options) {
  Elem* const last = last_lookup_;
  if (last != nullptr && last->value == value && EQ()(last->key, key)) {
    ReleaseLive(last, options);
    return;
  }
  if (!defer_.empty()) {
    typename MapType::iterator iter = defer_.find(key);
    if (iter != defer_.end()) {
      Elem* const entry = iter->second;
      Elem* e = entry->prev;
      while (e != entry && e->value != value) e = e->prev;
      if (e->value == value) {
        CHECK_GT(e->pin, 0);
        if (--e->pin > 0) return;
        if (e == entry) {
          Elem* const next_entry = e->prev;
          defer_.erase(iter);
          if (next_entry != e) defer_.insert(typename MapType::value_type(next_entry->key, next_entry));
        }
        e->Unlink();
        Discard(e);
        return;
      }
    }
  }
  typename MapType::iterator iter = table_.find(key);
  CHECK(iter != table_.end()) << ": Tried to release an element not in the cache: "
                              << static_cast<const void*>(value);
  Elem* const e = iter->second;
  CHECK_EQ(e->value, value);
  ReleaseLive(e, options);
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::ReleaseLive(
    Elem* e, const SimpleLRUCacheOptions& options) {
  CHECK_GT(e->pin, 0);
  const bool update = lru_ && options.update_eviction_order;
  if (update) e->last_use_ = CycleClock::Now();
  if (--e->pin > 0) return;
  if (update) e->Link(&head_);
  pinned_units_ -= e->units;
  // Over-full: the element just released leaves at once (by its key, which
  // it alone holds live).
  if (IsOverfullInternal()) Remove(e->key);
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::InsertPinned(const Key& key, Value* value,
                                                                uint64 units) {
  Remove(key);
  Elem* const e = new Elem(key, value, 1, units, CycleClock::Now());
  units_ += units;
  pinned_units_ += units;
  table_.insert(typename MapType::value_type(key, e));
  if (!lru_) e->Link(&head_);
  GarbageCollect();
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::RemoveAll() {
  for (typename MapType::iterator iter = table_.begin(); iter != table_.end(); ++iter) {
    Remove(iter->second);
  }
  table_.clear();
  last_lookup_ = nullptr;
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::Clear() {
  for (typename MapType::iterator iter = table_.begin(); iter != table_.end(); ++iter) {
    Discard(iter->second);
  }
  CHECK(defer_.empty()) << "Not all entries have been released.";
  table_.clear();
  last_lookup_ = nullptr;
  head_.next = &head_;
  head_.prev = &head_;
  units_ = 0;
  pinned_units_ = 0;
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::DebugOutput(std::string* output) const {
  for (typename MapType::const_iterator iter = table_.begin(); iter != table_.end(); ++iter) {
    const Elem* e = iter->second;
    DebugIterator(e->key, e->value, e->pin, e->last_use_, false, output);
  }
  for (typename MapType::const_iterator iter = defer_.begin(); iter != defer_.end(); ++iter) {
    const Elem* const entry = iter->second;
    const Elem* e = entry;
    do {
      DebugIterator(e->key, e->value, e->pin, e->last_use_, true, output);
      e = e->prev;
    } while (e != entry);
  }
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::Remove(Elem* e) {
  e->Unlink();
  if (e->pin <= 0) {
    Discard(e);
    return;
  }
  pinned_units_ -= e->units;
  typename MapType::iterator iter = defer_.find(e->key);
  if (iter != defer_.end()) {
    e->Link(iter->second);
  } else {
    e->next = e;
    e->prev = e;
    defer_.insert(typename MapType::value_type(e->key, e));
  }
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::Discard(Elem* e) {
  CHECK_EQ(e->pin, 0);
  units_ -= e->units;
  RemoveElement(e->key, e->value);
  delete e;
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::GarbageCollect() {
  Elem* e = head_.prev;
  while (IsOverfullInternal() && e != &head_) {
    Elem* const prev = e->prev;
    if (e->pin == 0) {
      typename MapType::iterator iter = table_.find(e->key);
      CHECK(iter != table_.end());
      CHECK(iter->second == e);
      table_.erase(iter);
      Forget(e);
      e->Unlink();
      Discard(e);
    }
    e = prev;
  }
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::SetTimeout(double seconds, bool lru) {
  // NaN turns expiry off as well: it is no limit at all.
  if (seconds < 0 || isinf(seconds) || isnan(seconds)) {
    lru_ = lru;
    max_idle_ = -1;
    return;
  }
  if (max_idle_ >= 0 && lru != lru_) {
    // Fatal unless FATAL messages have been made non-fatal; then nothing
    // changes.
    base_logging::LogMessage(__FILE__, __LINE__, base_logging::FATAL).stream()
        << "Can't SetMaxIdleSeconds() and SetAgeBasedEviction()";
    return;
  }
  lru_ = lru;
  const double cycles = seconds * static_cast<double>(CycleTimerBase::SecondsToCycles(1.0));
  constexpr int64 kMax = std::numeric_limits<int64>::max();
  max_idle_ = cycles >= static_cast<double>(kMax) ? kMax : static_cast<int64>(cycles);
  DiscardIdle(max_idle_);
}

template <typename Key, typename Value, typename MapType, typename EQ>
void SimpleLRUCacheBase<Key, Value, MapType, EQ>::DiscardIdle(int64 limit) {
  if (limit < 0) return;
  int64 threshold;
  if (__builtin_sub_overflow(CycleClock::Now(), limit, &threshold)) {
    threshold = std::numeric_limits<int64>::min();
  }
  int64 last = 0;
  Elem* e = head_.prev;
  while (e != &head_ && e->last_use_ < threshold) {
    CHECK(last <= e->last_use_ + kAcceptableClockSynchronizationDriftCycles)
        << "Cycle counter readings of this cache run backwards; check whether the time-stamp "
           "counters of all processors are properly synchronized on this machine.";
    last = e->last_use_;
    Elem* const prev = e->prev;
    CHECK(e->pin == 0 || !lru_);
    Remove(e->key);
    e = prev;
  }
}

// The cache with a deleter object for its values.
template <typename Key, typename Value, typename Deleter, typename H, typename EQ>
class SimpleLRUCacheWithDeleter
    : public SimpleLRUCacheBase<Key, Value,
                                std::unordered_map<Key, SimpleLRUCacheElem<Key, Value>*, H, EQ>,
                                EQ> {
  typedef SimpleLRUCacheBase<Key, Value,
                             std::unordered_map<Key, SimpleLRUCacheElem<Key, Value>*, H, EQ>, EQ>
      Base;

 public:
  explicit SimpleLRUCacheWithDeleter(int64 total_units) : Base(total_units) {}

 protected:
  void RemoveElement(const Key& key, Value* value) override {
    (void)key;
    deleter_(value);
  }

 private:
  Deleter deleter_;
};

namespace util {
namespace cache {
namespace internal {

// Hands a value to Cache::DoDelete.
template <typename Cache>
struct ForwardingDeleter {
  template <typename Value>
  void operator()(Value* value) const {
    Cache::DoDelete(value);
  }
};

// The default hash of a cache key: the system's general-purpose hash.
template <typename Key>
struct SimpleLRUHash {
  size_t operator()(const Key& key) const { return util_hash::Hash(key); }
};

}  // namespace internal
}  // namespace cache
}  // namespace util

// The cache users instantiate or derive from: it deletes its values with
// plain delete.
template <typename Key, typename Value, typename H = util::cache::internal::SimpleLRUHash<Key>,
          typename EQ = std::equal_to<Key>>
class SimpleLRUCache
    : public SimpleLRUCacheWithDeleter<
          Key, Value,
          util::cache::internal::ForwardingDeleter<SimpleLRUCache<Key, Value, H, EQ>>, H, EQ> {
 public:
  explicit SimpleLRUCache(int64 total_units)
      : SimpleLRUCacheWithDeleter<
            Key, Value, util::cache::internal::ForwardingDeleter<SimpleLRUCache<Key, Value, H, EQ>>,
            H, EQ>(total_units) {}

  static void DoDelete(Value* value) { delete value; }
};

#endif  // UTIL_CACHE_SIMPLE_LRU_CACHE_H_
