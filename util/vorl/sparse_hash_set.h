// sparse_hash_set: a set over sparse_hashtable, for memory-frugal sets of
// integers and strings (a few bits per empty bucket, one value per entry).
//
//   sparse_hash_set<uint64> ids;
//   ids.insert(id);
//   if (ids.count(parent)) ...
//
// Erasing needs set_deleted_key first. Not thread-safe; an insertion may
// rebuild the table and ends the use of earlier iterators.
#ifndef UTIL_VORL_SPARSE_HASH_SET_H_
#define UTIL_VORL_SPARSE_HASH_SET_H_

#include <stddef.h>

#include <functional>
#include <utility>

#include "util/hash/hash_functors.h"
#include "util/vorl/libc_allocator_with_realloc.h"
#include "util/vorl/sparse_hashtable.h"

template <class Value, class HashFcn = __gnu_cxx::hash<Value>,
          class EqualKey = std::equal_to<Value>,
          class Alloc = libc_allocator_with_realloc<Value>>
class sparse_hash_set {
  // The key of a value is the value itself.
  struct Identity {
    const Value& operator()(const Value& v) const { return v; }
  };
  struct SetKey {
    void operator()(Value* value, const Value& new_key) const { *value = new_key; }
  };

 public:
  typedef sparse_hashtable<Value, Value, HashFcn, Identity, SetKey, EqualKey, Alloc> ht;
  typedef typename ht::key_type key_type;
  typedef typename ht::value_type value_type;
  typedef typename ht::size_type size_type;
  typedef typename ht::const_iterator iterator;
  typedef typename ht::const_iterator const_iterator;

  sparse_hash_set() : rep(0) {}

  std::pair<iterator, bool> insert(const value_type& obj) {
    std::pair<typename ht::iterator, bool> p = rep.insert(obj);
    return std::pair<iterator, bool>(p.first, p.second);
  }
  size_type size() const { return rep.size(); }
  bool empty() const { return rep.empty(); }
  size_type bucket_count() const { return rep.bucket_count(); }
  size_type count(const key_type& key) const { return rep.count(key); }
  iterator find(const key_type& key) const { return rep.find(key); }
  iterator end() const { return rep.end(); }
  void erase(iterator it) { rep.erase(it); }
  void resize(size_type hint) { rep.resize(hint); }
  void clear() { rep.clear(); }
  void set_deleted_key(const key_type& key) { rep.set_deleted_key(key); }
  // The underlying table, for tests and memory accounting.
  const ht& table() const { return rep; }

 private:
  ht rep;
};

#endif  // UTIL_VORL_SPARSE_HASH_SET_H_
