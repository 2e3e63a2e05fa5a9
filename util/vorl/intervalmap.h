// vorl::IntervalMap<K, V>: maps disjoint half-open key ranges [start, end)
// to values. Setting a range overwrites what it covered and cuts partly
// covered neighbours back to their parts outside it; adjacent ranges are
// never merged, even with equal values:
//
//   vorl::IntervalMap<uint32, const Domain*> by_address;
//   by_address.Set(first, last + 1, domain);
//   const Domain* d;
//   if (by_address.Lookup(address, &d)) ...
//
// Values are held as they are (pointers are not deleted). An empty or
// reversed range given to Set or Erase is a fatal CHECK. Not thread-safe:
// the owner serialises every call.
#ifndef UTIL_VORL_INTERVALMAP_H_
#define UTIL_VORL_INTERVALMAP_H_

#include <set>

#include "base/logging.h"

namespace vorl {

template <typename K, typename V>
class IntervalMap {
 public:
  IntervalMap() = default;
  IntervalMap(const IntervalMap&) = delete;
  IntervalMap& operator=(const IntervalMap&) = delete;

  // Every key of [start, end) maps to value.
  void Set(const K& start, const K& end, const V& value) {
    CHECK(start < end);
    Erase(start, end);
    InsertEntry(start, end, value);
  }
  // Every key of [start, end) becomes unmapped.
  void Erase(const K& start, const K& end) { EraseInternal(start, end); }
  // Stores the key's value and returns true; false (value untouched) when
  // the key is unmapped.
  bool Lookup(const K& key, V* value) const {
    auto it = LookupKey(key);
    if (it == entries_.end() || key < it->start) return false;
    *value = it->value;
    return true;
  }

  // True when no stored range overlaps [start, end).
  bool IsEmptyInterval(const K& start, const K& end) const {
    auto it = LookupKey(start);
    return it == entries_.end() || !(it->start < end);
  }

 private:
  // One range, ordered by its end alone (the ranges are disjoint, so that
  // orders the starts too).
  struct Entry {
    K end;
    mutable K start;  // not part of the ordering: may change in place
    V value;
  };
  struct EntryLess {
    using is_transparent = void;
    bool operator()(const Entry& a, const Entry& b) const { return a.end < b.end; }
    bool operator()(const K& key, const Entry& e) const { return key < e.end; }
    bool operator()(const Entry& e, const K& key) const { return e.end < key; }
  };
  using EntrySet = std::set<Entry, EntryLess>;
  using iterator = typename EntrySet::iterator;

  // The first entry that ends after key.
  typename EntrySet::const_iterator LookupKey(const K& key) const {
    return entries_.upper_bound(key);
  }


  void InsertEntry(const K& start, const K& end, const V& value) {
    CHECK(IsEmptyInterval(start, end));
    entries_.insert(Entry{end, start, value});
  }

  // Makes key a boundary; returns the first entry that ends after it.
  iterator SplitAt(const K& key) {
    iterator it = entries_.upper_bound(key);
    if (it == entries_.end()) return it;
    if (it->start < key) {
      entries_.insert(it, Entry{key, it->start, it->value});
      it->start = key;
    }
    return it;
  }

  // Removes [start, end) from every range; returns the position after.
  iterator EraseInternal(const K& start, const K& end) {
    CHECK(start < end);
    iterator last = SplitAt(end);
    iterator it = SplitAt(start);
    while (it != last && it->start < end) it = entries_.erase(it);
    return it;
  }

  EntrySet entries_;
};

}  // namespace vorl

#endif  // UTIL_VORL_INTERVALMAP_H_
