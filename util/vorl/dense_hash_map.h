// dense_hash_map: an open-addressing hash map that keeps its pairs in one
// flat bucket array (see util/vorl/densehashtable.h for the table itself).
//
//   dense_hash_map<uint64, Entry*, Hash, std::equal_to<uint64>> by_id;
//   by_id.set_empty_key(0);            // once, before anything else
//   by_id.set_deleted_key(~0ULL);      // before the first erase
//   by_id[id] = entry;
//   if (by_id.erase(id) == 0) ...
//
// Two keys are reserved by the user and may never be inserted: the empty
// key, which marks free buckets, and the deleted key, which marks erased
// ones. An erased entry's mapped value is destroyed at once; its bucket
// then holds the deleted key with a value-initialised T.
//
// Any insertion, resize, set_deleted_key, clear, swap or assignment may
// move every entry: iterators and references taken before it are invalid.
// Move assignment copies; swap is the cheap transfer. Not thread-safe: the
// owner serialises writers, and readers may share a map nobody modifies.
#ifndef UTIL_VORL_DENSE_HASH_MAP_H_
#define UTIL_VORL_DENSE_HASH_MAP_H_

#include <stddef.h>

#include <new>
#include <utility>

#include "util/vorl/densehashtable.h"
#include "util/vorl/libc_allocator_with_realloc.h"

template <class Key, class T, class HashFcn, class EqualKey,
          class Alloc = libc_allocator_with_realloc<std::pair<const Key, T>>>
class dense_hash_map {
 private:
  // The key of a stored pair.
  struct SelectKey {
    const Key& operator()(const std::pair<const Key, T>& p) const {
      return p.first;
    }
  };
  // Makes *p the pair of k and a value-initialised T, releasing whatever
  // the old pair owned.
  struct SetKey {
    void operator()(std::pair<const Key, T>* p, const Key& k) const {
      p->~pair();
      new (p) std::pair<const Key, T>(k, T());
    }
  };
  // What operator[] inserts for a missing key.
  struct DefaultValue {
    std::pair<const Key, T> operator()(const Key& key) {
      return std::pair<const Key, T>(key, T());
    }
  };

  typedef dense_hashtable<std::pair<const Key, T>, Key, HashFcn, SelectKey,
                          SetKey, EqualKey, Alloc>
      ht;

 public:
  typedef typename ht::key_type key_type;
  typedef T data_type;
  typedef T mapped_type;
  typedef typename ht::value_type value_type;
  typedef typename ht::hasher hasher;
  typedef typename ht::key_equal key_equal;
  typedef Alloc allocator_type;

  typedef typename ht::size_type size_type;
  typedef typename ht::difference_type difference_type;
  typedef typename ht::pointer pointer;
  typedef typename ht::const_pointer const_pointer;
  typedef typename ht::reference reference;
  typedef typename ht::const_reference const_reference;

  typedef typename ht::iterator iterator;
  typedef typename ht::const_iterator const_iterator;

  // Plans 32 buckets and allocates none until set_empty_key.
  dense_hash_map() {}
  explicit dense_hash_map(size_type expected_max_items_in_table,
                          const hasher& hf = hasher(),
                          const key_equal& eql = key_equal(),
                          const allocator_type& alloc = allocator_type())
      : impl(expected_max_items_in_table, hf, eql, SelectKey(), SetKey(),
             alloc) {}
  dense_hash_map(const dense_hash_map&) = default;
  dense_hash_map& operator=(const dense_hash_map&) = default;
  // Copies: other keeps its entries.
  dense_hash_map& operator=(dense_hash_map&& other) {
    impl = other.impl;
    return *this;
  }

  void set_empty_key(const key_type& key) {
    impl.set_empty_key(value_type(key, data_type()));
  }
  void set_deleted_key(const key_type& key) { impl.set_deleted_key(key); }

  iterator begin() { return impl.begin(); }
  iterator end() { return impl.end(); }
  const_iterator begin() const { return impl.begin(); }
  const_iterator end() const { return impl.end(); }

  size_type size() const { return impl.size(); }
  bool empty() const { return impl.empty(); }
  size_type bucket_count() const { return impl.bucket_count(); }
  allocator_type get_allocator() const { return impl.get_allocator(); }

  iterator find(const key_type& key) { return impl.find(key); }
  const_iterator find(const key_type& key) const { return impl.find(key); }
  // Lookup by another key type, where the hasher and equality admit it.
  template <class K>
  typename ht::template IfHetLookup<K, iterator>::type find(const K& key) {
    return impl.find(key);
  }
  template <class K>
  typename ht::template IfHetLookup<K, const_iterator>::type find(
      const K& key) const {
    return impl.find(key);
  }
  size_type count(const key_type& key) const { return impl.count(key); }

  // The mapped value of key, inserting a value-initialised one when the
  // key is absent. A hit creates no T.
  data_type& operator[](const key_type& key) {
    return impl.template find_or_insert<DefaultValue>(key).second;
  }

  // Inserts obj unless its key is present; the existing entry is left
  // unchanged and false returned.
  std::pair<iterator, bool> insert(value_type&& obj) {
    return impl.insert(std::move(obj));
  }
  std::pair<iterator, bool> insert(const value_type& obj) {
    return impl.insert(obj);
  }

  size_type erase(const key_type& key) { return impl.erase(key); }
  void erase(iterator it) { impl.erase(it); }
  void clear() { impl.clear(); }

  void resize(size_type hint) { impl.resize(hint); }
  void set_resizing_parameters(float shrink, float grow) {
    impl.set_resizing_parameters(shrink, grow);
  }
  // Changes the shrink factor alone.
  void min_load_factor(float new_shrink) {
    float shrink;
    float grow;
    impl.get_resizing_parameters(&shrink, &grow);
    impl.set_resizing_parameters(new_shrink, grow);
  }

  void swap(dense_hash_map& other) { impl.swap(other.impl); }

 private:
  // Tests read the table's state through this peer.
  friend class DenseHashtableTestPeer;

  ht impl;
};

#endif  // UTIL_VORL_DENSE_HASH_MAP_H_
