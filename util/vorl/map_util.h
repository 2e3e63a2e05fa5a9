// Look-up and insertion helpers over associative containers (ordered and
// hashed maps and sets, the dense tables, small maps), so that callers name
// what they mean instead of spelling out find-and-compare-with-end:
//
//   if (!InsertIfNotPresent(&ports, name, port)) ...   // keeps the old value
//   InsertOrDie(&handlers, method, handler);           // a duplicate is fatal
//   const Handler* h = FindOrNull(handlers, method);   // null when absent
//   int limit = FindWithDefault(limits, user, kDefaultLimit);
//
// A helper needs only find, end, insert (returning an iterator and an
// inserted flag) and value_type. None takes a lock: the caller serialises
// access as it does for the container itself.
#ifndef UTIL_VORL_MAP_UTIL_H_
#define UTIL_VORL_MAP_UTIL_H_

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

#endif  // UTIL_VORL_MAP_UTIL_H_
