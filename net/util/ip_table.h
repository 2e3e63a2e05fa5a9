// IPTable<Value>: a map from IP ranges to values with longest-prefix lookup,
// both address families in one table (each in a binary trie of its own).
//
//   IPTable<std::string> clusters;
//   clusters.insert(std::make_pair(StringToIPRangeOrDie("10.0.0.0/8"), "a"));
//   auto it = clusters.find_longest(peer_address);   // most specific range
//   if (it != clusters.end()) use(it->first, it->second);
//
// A range is stored at most once and keeps its first value: inserting a
// present range returns its entry and false. Iteration gives every IPv4
// entry, then every IPv6 entry, each family in ascending address order with
// a range before the longer ranges inside it; [af_begin(f), af_end(f))
// covers one family. Erasing an entry invalidates only iterators on that
// entry. Lookups allocate nothing.
//
// No lock: find, find_longest, size, begin, end, af_begin, af_end and
// iteration may run in many threads at once while nothing modifies the
// table; insert, erase, clear and destruction must be serialised by the
// owner against every other use.
#ifndef NET_UTIL_IP_TABLE_H_
#define NET_UTIL_IP_TABLE_H_

#include <stddef.h>
#include <sys/socket.h>

#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "net/util/iptrie.h"
#include "util/vorl/binary_trie.h"

// Equal is an equality predicate on values kept for the table's users; no
// operation of the table consults it.
template <typename Value, typename Equal = std::equal_to<Value>>
class IPTable {
 public:
  typedef std::pair<const IPRange, Value> value_type;

 private:
  typedef BinaryTrie<IPTriePrefix, value_type> Trie4;
  typedef BinaryTrie<IP6TriePrefix, value_type> Trie6;

  template <bool kConst>
  class Iterator {
   public:
    typedef std::forward_iterator_tag iterator_category;
    typedef typename IPTable::value_type value_type;
    typedef ptrdiff_t difference_type;
    typedef std::conditional_t<kConst, const value_type, value_type>* pointer;
    typedef std::conditional_t<kConst, const value_type, value_type>& reference;

    // Bound to no table.
    Iterator() : ip_table_(nullptr), node4_(nullptr), node6_(nullptr) {}
    // An iterator converts to a const_iterator.
    template <bool kOther>
      requires(kConst && !kOther)
    Iterator(const Iterator<kOther>& other)  // NOLINT: implicit by design
        : ip_table_(other.ip_table_), node4_(other.node4_), node6_(other.node6_) {}

    Iterator& operator++() {
      CHECK(ip_table_) << "uninitialized iterator";
      CHECK(node4_ || node6_) << "end() iterator";
      if (node4_ != nullptr) {
        node4_ = ip_table_->trie4_->GetNext(node4_);
        if (node4_ == nullptr) node6_ = ip_table_->trie6_->GetFirst();
      } else {
        node6_ = ip_table_->trie6_->GetNext(node6_);
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator copy = *this;
      ++*this;
      return copy;
    }

    pointer operator->() const {
      CHECK(node4_ || node6_) << "end() iterator";
      return node4_ != nullptr ? &node4_->data() : &node6_->data();
    }
    reference operator*() const { return *operator->(); }

    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.ip_table_ == b.ip_table_ && a.node4_ == b.node4_ && a.node6_ == b.node6_;
    }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return !(a == b); }

   private:
    friend class IPTable;
    template <bool>
    friend class Iterator;
    typedef std::conditional_t<kConst, const IPTable, IPTable> Table;

    Iterator(Table* ip_table, Trie4* node4, Trie6* node6)
        : ip_table_(ip_table), node4_(node4), node6_(node6) {}

    Table* ip_table_;  // null when bound to no table
    Trie4* node4_;     // the current IPv4 entry, or null
    Trie6* node6_;     // the current IPv6 entry, or null
  };

 public:
  typedef Iterator<false> iterator;
  typedef Iterator<true> const_iterator;

  IPTable() : trie4_(new Trie4), trie6_(new Trie6), size4_(0), size6_(0) {}
  IPTable(const IPTable&) = delete;
  IPTable& operator=(const IPTable&) = delete;
  ~IPTable() {
    clear();
    delete trie6_;
    delete trie4_;
  }

  size_t size() const { return size4_ + size6_; }
  void clear() { erase(begin(), end()); }

  // Stores a copy of value unless its range is present.
  std::pair<iterator, bool> insert(const value_type& value) {
    const IPRange& range = value.first;
    switch (range.host().address_family()) {
      case AF_INET: {
        bool added;
        Trie4* node = trie4_->Add(IPTriePrefix(range), value, &added);
        size4_ += added;
        return std::make_pair(iterator(this, node, nullptr), added);
      }
      case AF_INET6: {
        bool added;
        Trie6* node = trie6_->Add(IP6TriePrefix(range), value, &added);
        size6_ += added;
        return std::make_pair(iterator(this, nullptr, node), added);
      }
      default:
        return UnknownFamily(range);
    }
  }

  // A pair of a range and something the value is built from, moved in
  // only when the range is not present.
  template <typename Pair>
    requires(!std::is_same_v<std::remove_cvref_t<Pair>, value_type>)
  std::pair<iterator, bool> insert(Pair&& pair) {
    const IPRange range = pair.first;
    switch (range.host().address_family()) {
      case AF_INET: {
        const std::pair<Trie4*, bool> r =
            trie4_->Emplace(IPTriePrefix(range), std::forward<Pair>(pair));
        size4_ += r.second;
        return std::make_pair(iterator(this, r.first, nullptr), r.second);
      }
      case AF_INET6: {
        const std::pair<Trie6*, bool> r =
            trie6_->Emplace(IP6TriePrefix(range), std::forward<Pair>(pair));
        size6_ += r.second;
        return std::make_pair(iterator(this, nullptr, r.first), r.second);
      }
      default:
        return UnknownFamily(range);
    }
  }

  void erase(iterator it) {
    CHECK_EQ(it.ip_table_, this) << "not an iterator of this container";
    CHECK(it.node4_ || it.node6_) << "end() iterator";
    if (it.node4_ != nullptr) {
      it.node4_->Delete();
      --size4_;
    } else {
      it.node6_->Delete();
      --size6_;
    }
  }

  void erase(iterator first, iterator last) {
    while (first != last) erase(first++);
  }

  // 1 when an entry with exactly range existed and was removed, else 0.
  size_t erase(const IPRange& range) {
    const iterator it = find(range);
    if (it == end()) return 0;
    erase(it);
    return 1;
  }

  // The entry with exactly range, or end().
  iterator find(const IPRange& range) { return Lookup<iterator>(this, range, false); }
  const_iterator find(const IPRange& range) const {
    return Lookup<const_iterator>(this, range, false);
  }

  // The entry with the longest stored range containing range (an equal one
  // counts), or end().
  iterator find_longest(const IPRange& range) { return Lookup<iterator>(this, range, true); }
  const_iterator find_longest(const IPRange& range) const {
    return Lookup<const_iterator>(this, range, true);
  }
  // The same for the address's /32 or /128; end() for the empty address.
  iterator find_longest(const IPAddress& address) {
    if (!IsInitializedAddress(address)) return end();
    return find_longest(IPRange(address));
  }
  const_iterator find_longest(const IPAddress& address) const {
    if (!IsInitializedAddress(address)) return end();
    return find_longest(IPRange(address));
  }

  iterator begin() {
    if (size4_ != 0) return iterator(this, trie4_->GetFirst(), nullptr);
    return iterator(this, nullptr, trie6_->GetFirst());
  }
  const_iterator begin() const {
    if (size4_ != 0) return const_iterator(this, trie4_->GetFirst(), nullptr);
    return const_iterator(this, nullptr, trie6_->GetFirst());
  }
  iterator end() { return iterator(this, nullptr, nullptr); }
  const_iterator end() const { return const_iterator(this, nullptr, nullptr); }

  // The first entry of the family (AF_INET or AF_INET6), and the position
  // just past its last one.
  const_iterator af_begin(int address_family) const {
    CHECK(address_family == AF_INET || address_family == AF_INET6);
    if (address_family == AF_INET && size4_ != 0) {
      return const_iterator(this, trie4_->GetFirst(), nullptr);
    }
    return const_iterator(this, nullptr, trie6_->GetFirst());
  }
  const_iterator af_end(int address_family) const {
    CHECK(address_family == AF_INET || address_family == AF_INET6);
    return address_family == AF_INET ? af_begin(AF_INET6) : end();
  }

 private:
  std::pair<iterator, bool> UnknownFamily(const IPRange& range) {
    LOG(FATAL) << "Unknown address family " << range.host().address_family();
    return std::make_pair(end(), false);
  }

  template <typename It, typename Table>
  static It Lookup(Table* table, const IPRange& range, bool longest) {
    switch (range.host().address_family()) {
      case AF_INET: {
        const IPTriePrefix key(range);
        return It(table, longest ? table->trie4_->FindLongest(key) : table->trie4_->Find(key),
                  nullptr);
      }
      case AF_INET6: {
        const IP6TriePrefix key(range);
        return It(table, nullptr,
                  longest ? table->trie6_->FindLongest(key) : table->trie6_->Find(key));
      }
      default:
        return It(table, nullptr, nullptr);
    }
  }

  Trie4* const trie4_;  // owned; the IPv4 entries
  Trie6* const trie6_;  // owned; the IPv6 entries
  size_t size4_;        // entries in trie4_
  size_t size6_;        // entries in trie6_
};

#endif  // NET_UTIL_IP_TABLE_H_
