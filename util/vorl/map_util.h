// Look-up and insertion helpers over associative containers (ordered and
// hashed maps and sets, the dense tables, small maps), so that callers name
// what they mean instead of spelling out find-and-compare-with-end:
//
//   if (!InsertIfNotPresent(&ports, name, port)) ...   // keeps the old value
//   InsertOrDie(&handlers, method, handler);           // a duplicate is fatal
//   const Handler* h = FindOrNull(handlers, method);   // null when absent
//   int limit = FindWithDefault(limits, user, kDefaultLimit);
//   Stats*& s = LookupOrInsertNew(&stats, key, arg);    // built once per key
//
// A helper needs only find, end, insert (returning an iterator and an
// inserted flag) and value_type. None takes a lock: the caller serialises
// access as it does for the container itself.
#ifndef UTIL_VORL_MAP_UTIL_H_
#define UTIL_VORL_MAP_UTIL_H_

#include <stddef.h>

#include <type_traits>
#include <utility>

#include "base/logging.h"

// Whether key is present; maps and sets alike.
template <typename Collection, typename Key>
bool ContainsKey(const Collection& collection, const Key& key) {
  return collection.find(key) != collection.end();
}

// The address of the value stored under key, or null.
template <typename Collection>
const typename Collection::value_type::second_type* FindOrNull(
    const Collection& collection, const typename Collection::value_type::first_type& key) {
  typename Collection::const_iterator it = collection.find(key);
  return it == collection.end() ? nullptr : &it->second;
}
template <typename Collection>
typename Collection::value_type::second_type* FindOrNull(
    Collection& collection, const typename Collection::value_type::first_type& key) {
  typename Collection::iterator it = collection.find(key);
  return it == collection.end() ? nullptr : &it->second;
}

// The pointer stored under key, or null; a stored null looks the same as an
// absent key (ContainsKey tells them apart).
template <typename Collection>
typename Collection::value_type::second_type FindPtrOrNull(
    const Collection& collection, const typename Collection::value_type::first_type& key) {
  typename Collection::const_iterator it = collection.find(key);
  return it == collection.end() ? typename Collection::value_type::second_type() : it->second;
}
template <typename Collection>
typename Collection::value_type::second_type FindPtrOrNull(
    Collection& collection, const typename Collection::value_type::first_type& key) {
  typename Collection::iterator it = collection.find(key);
  return it == collection.end() ? typename Collection::value_type::second_type() : it->second;
}

// True when key is present; its value is then copied to *value unless value
// is null. An absent key leaves *value alone.
template <typename Collection, typename Key, typename Value>
bool FindCopy(const Collection& collection, const Key& key, Value* const value) {
  typename Collection::const_iterator it = collection.find(key);
  if (it == collection.end()) return false;
  if (value != nullptr) *value = it->second;
  return true;
}

// The stored value, or the caller's own default object (so the result lives
// only as long as that object does).
template <typename Collection>
const typename Collection::value_type::second_type& FindWithDefault(
    const Collection& collection, const typename Collection::value_type::first_type& key,
    const typename Collection::value_type::second_type& value) {
  typename Collection::const_iterator it = collection.find(key);
  return it == collection.end() ? value : it->second;
}

// Inserts vt unless its key is present; true when it inserted. An existing
// entry is left as it was (an owning pointer in vt stays the caller's).
template <typename Collection>
bool InsertIfNotPresent(Collection* const collection,
                        const typename Collection::value_type& vt) {
  return collection->insert(vt).second;
}
template <typename Collection>
bool InsertIfNotPresent(Collection* const collection,
                        const typename Collection::value_type::first_type& key,
                        const typename Collection::value_type::second_type& value) {
  return InsertIfNotPresent(collection, typename Collection::value_type(key, value));
}

// InsertIfNotPresent, with a present key (or set element) a fatal check that
// names it.
template <typename Collection>
void InsertOrDie(Collection* const collection,
                 const typename Collection::value_type::first_type& key,
                 const typename Collection::value_type::second_type& data) {
  CHECK(InsertIfNotPresent(collection, key, data)) << "duplicate key: " << key;
}
template <typename Collection>
void InsertOrDie(Collection* const collection, const typename Collection::value_type& value) {
  CHECK(InsertIfNotPresent(collection, value)) << "duplicate value: " << value;
}

// The key's value; an absent key is a fatal check that names it.
template <typename Collection>
typename Collection::value_type::second_type& FindOrDie(
    Collection& collection, const typename Collection::value_type::first_type& key) {
  auto it = collection.find(key);
  CHECK(it != collection.end()) << "Map key not found: " << key;
  return it->second;
}

// Inserts the pair, overwriting the value of a present key. True when the
// key was new.
template <typename Collection>
bool InsertOrUpdate(Collection* const collection, const typename Collection::value_type& value) {
  auto ret = collection->insert(value);
  if (!ret.second) {
    ret.first->second = value.second;
    return false;
  }
  return true;
}
template <typename Collection>
bool InsertOrUpdate(Collection* const collection,
                    const typename Collection::value_type::first_type& key,
                    const typename Collection::value_type::second_type& data) {
  return InsertOrUpdate(collection, typename Collection::value_type(key, data));
}

// As InsertOrUpdate, but true when a present key's value was replaced; the
// old value is copied to *previous first (unless previous is null).
template <typename Collection>
bool UpdateReturnCopy(Collection* const collection,
                      const typename Collection::value_type::first_type& key,
                      const typename Collection::value_type::second_type& data,
                      typename Collection::value_type::second_type* previous) {
  auto ret = collection->insert(typename Collection::value_type(key, data));
  if (!ret.second) {
    if (previous != nullptr) *previous = ret.first->second;
    ret.first->second = data;
    return true;
  }
  return false;
}

// For maps of owning pointers: inserts the pair, deleting the object a
// present key owned. True when the key was new.
template <typename Collection>
bool InsertAndDeleteExisting(Collection* const collection,
                             const typename Collection::value_type::first_type& key,
                             const typename Collection::value_type::second_type& data) {
  auto ret = collection->insert(typename Collection::value_type(key, data));
  if (!ret.second) {
    delete ret.first->second;
    ret.first->second = data;
    return false;
  }
  return true;
}

// For maps of owning pointers: the key's pointer, storing a new object built
// from arg when the key was absent.
template <typename Collection, typename Arg>
typename Collection::value_type::second_type& LookupOrInsertNew(
    Collection* const collection, const typename Collection::value_type::first_type& key,
    const Arg& arg) {
  using Pointer = typename Collection::value_type::second_type;
  auto ret = collection->insert(typename Collection::value_type(key, Pointer()));
  if (ret.second) {
    ret.first->second = new typename std::remove_pointer<Pointer>::type(arg);
  }
  return ret.first->second;
}

// Removes the key's entry and hands its pointer (and the pointee) to the
// caller; null when absent.
template <typename Collection>
typename Collection::value_type::second_type EraseKeyReturnValuePtr(
    Collection* const collection, const typename Collection::value_type::first_type& key) {
  auto it = collection->find(key);
  if (it == collection->end()) return nullptr;
  typename Collection::value_type::second_type v = it->second;
  collection->erase(it);
  return v;
}

// Appends every key of map, in its order, to *key_container (reserving
// room first when the container starts empty).
template <typename MapContainer, typename KeyContainer>
void AppendKeysFromMap(const MapContainer& map, KeyContainer* key_container) {
  CHECK(key_container != NULL);
  if (key_container->empty()) key_container->reserve(map.size());
  for (auto it = map.begin(); it != map.end(); ++it) key_container->push_back(it->first);
}

#endif  // UTIL_VORL_MAP_UTIL_H_
