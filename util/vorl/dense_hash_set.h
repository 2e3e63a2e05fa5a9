// dense_hash_set: an open-addressing hash set that keeps its values in one
// flat bucket array (see util/vorl/densehashtable.h for the table itself).
//
//   dense_hash_set<std::string, StringHash, StringEq> names;
//   names.set_empty_key("");           // once, before anything else
//   names.set_deleted_key("\x7f");     // before the first erase
//   names.insert(name);
//   if (names.find(StringPiece(text)) != names.end()) ...
//
// Two values are reserved by the user and may never be inserted: the empty
// key, which marks free buckets, and the deleted key, which marks erased
// ones. Values cannot change in place: both iterator types are constant.
//
// Any insertion, set_deleted_key, clear or assignment may move every value:
// iterators taken before it are invalid. Copying and constructing from a
// temporary both copy. Not thread-safe: the owner serialises writers, and
// readers may share a set nobody modifies.
#ifndef UTIL_VORL_DENSE_HASH_SET_H_
#define UTIL_VORL_DENSE_HASH_SET_H_

#include <stddef.h>

#include <utility>

#include "util/vorl/densehashtable.h"
#include "util/vorl/libc_allocator_with_realloc.h"

template <class Value, class HashFcn, class EqualKey,
          class Alloc = libc_allocator_with_realloc<Value>>
class dense_hash_set {
 private:
  struct Identity {
    const Value& operator()(const Value& v) const { return v; }
  };
  struct SetKey {
    void operator()(Value* value, const Value& new_key) const {
      *value = new_key;
    }
  };

  typedef dense_hashtable<Value, Value, HashFcn, Identity, SetKey, EqualKey,
                          Alloc>
      ht;

 public:
  typedef typename ht::key_type key_type;
  typedef typename ht::value_type value_type;
  typedef typename ht::hasher hasher;
  typedef typename ht::key_equal key_equal;
  typedef Alloc allocator_type;

  typedef typename ht::size_type size_type;
  typedef typename ht::difference_type difference_type;
  typedef typename ht::const_pointer pointer;
  typedef typename ht::const_pointer const_pointer;
  typedef typename ht::const_reference reference;
  typedef typename ht::const_reference const_reference;

  typedef typename ht::const_iterator iterator;
  typedef typename ht::const_iterator const_iterator;

  // Plans 32 buckets and allocates none until set_empty_key.
  dense_hash_set() {}
  explicit dense_hash_set(size_type expected_max_items_in_table,
                          const hasher& hf = hasher(),
                          const key_equal& eql = key_equal(),
                          const allocator_type& alloc = allocator_type())
      : impl(expected_max_items_in_table, hf, eql, Identity(), SetKey(),
             alloc) {}
  // Both copy, with at least 32 buckets; a temporary keeps its values.
  dense_hash_set(const dense_hash_set& other)
      : impl(other.impl, ht::HT_DEFAULT_STARTING_BUCKETS) {}
  dense_hash_set(dense_hash_set&& other)
      : impl(other.impl, ht::HT_DEFAULT_STARTING_BUCKETS) {}
  dense_hash_set& operator=(const dense_hash_set& other) {
    impl = other.impl;
    return *this;
  }

  void set_empty_key(const value_type& key) { impl.set_empty_key(key); }
  void set_deleted_key(const value_type& key) { impl.set_deleted_key(key); }

  iterator begin() const { return impl.begin(); }
  iterator end() const { return impl.end(); }

  size_type size() const { return impl.size(); }
  bool empty() const { return impl.empty(); }
  size_type bucket_count() const { return impl.bucket_count(); }
  allocator_type get_allocator() const { return impl.get_allocator(); }
  hasher hash_funct() const { return impl.hash_funct(); }
  key_equal key_eq() const { return impl.key_eq(); }

  iterator find(const key_type& key) const { return impl.find(key); }
  // Lookup by another key type, where the hasher and equality admit it.
  template <class K>
  typename ht::template IfHetLookup<K, iterator>::type find(
      const K& key) const {
    return impl.find(key);
  }
  size_type count(const key_type& key) const { return impl.count(key); }

  std::pair<iterator, bool> insert(const value_type& obj) {
    std::pair<typename ht::iterator, bool> p = impl.insert(obj);
    return std::pair<iterator, bool>(p.first, p.second);
  }
  std::pair<iterator, bool> insert(value_type&& obj) {
    std::pair<typename ht::iterator, bool> p = impl.insert(std::move(obj));
    return std::pair<iterator, bool>(p.first, p.second);
  }
  // Sizes once for the whole run, then inserts each value.
  template <class InputIterator>
  void insert(InputIterator f, InputIterator l) {
    impl.insert(f, l);
  }

  size_type erase(const key_type& key) { return impl.erase(key); }
  template <class K>
  typename ht::template IfHetLookup<K, size_type>::type erase(const K& key) {
    return impl.erase(key);
  }
  void erase(iterator it) { impl.erase(it); }

  void clear() { impl.clear(); }
  void clear_no_resize() { impl.clear_no_resize(); }

  void set_resizing_parameters(float shrink, float grow) {
    impl.set_resizing_parameters(shrink, grow);
  }

 private:
  // Tests read the table's state through this peer.
  friend class DenseHashtableTestPeer;

  ht impl;
};

#endif  // UTIL_VORL_DENSE_HASH_SET_H_
