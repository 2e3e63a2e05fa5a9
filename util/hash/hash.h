// Generic hashing for hash containers: hashes of any key type and of tuples
// of values, identical in every process.
//
//   size_t h = util_hash::Hash(name, port);        // a tuple
//   dense_hash_map<std::pair<std::string, int>, V,
//                  GoodFastHash<std::pair<std::string, int>>, ...> m;
//   dense_hash_set<std::string, util_hash::StringHash,
//                  util_hash::StringEq> names;     // find(StringPiece(...))
//
// Each value is hashed by util_hash::internal::ChooseHasher: the GoodFastHash
// functor when the type has one (strings, views, C strings and pairs), else
// the container default __gnu_cxx::hash (util/hash/hash_functors.h).
// util_hash::StringHash and util_hash::StringEq are transparent, so a table
// of strings can be probed with a StringPiece without building a string.
// All functors are empty and pure; callable from any thread.
#ifndef UTIL_HASH_HASH_H_
#define UTIL_HASH_HASH_H_

#include <stddef.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <utility>

#include "base/integral_types.h"
#include "strings/stringpiece.h"
#include "util/hash/hash_functors.h"
#include "util/hash/thoroughly.h"

// The fast hash of a key type, where the type has one. Hashes of strings
// are the thorough string hash of their bytes (for a C string, the bytes
// before its NUL); a pair's is rol(h(first) * m, 21) + h(second).
template <typename T>
struct GoodFastHash;

template <>
struct GoodFastHash<std::string> {
  size_t operator()(const std::string& s) const {
    return HashStringThoroughly(s.data(), s.size());
  }
};

template <>
struct GoodFastHash<StringPiece> {
  size_t operator()(StringPiece s) const {
    return HashStringThoroughly(s.data(), s.size());
  }
};

template <>
struct GoodFastHash<const char*> {
  size_t operator()(const char* s) const {
    return HashStringThoroughly(s, strlen(s));
  }
};

namespace util_hash {
namespace internal {

// a + rol(b * m, 21): combines the hash of one value (a) with the hash of
// what follows it (b).
inline size_t Mix(size_t a, size_t b) {
  const uint64 m = static_cast<uint64>(b) * 0xC6A4A7935BD1E995ull;
  return a + ((m << 21) | (m >> 43));
}

template <typename T>
size_t ChooseHasher(const T& x);

}  // namespace internal
}  // namespace util_hash

template <typename A, typename B>
struct GoodFastHash<std::pair<A, B>> {
  size_t operator()(const std::pair<A, B>& p) const {
    return util_hash::internal::Mix(util_hash::internal::ChooseHasher(p.second),
                                    util_hash::internal::ChooseHasher(p.first));
  }
};

namespace util_hash {
namespace internal {

// Chosen (an exact match for the argument 0) whenever T has a GoodFastHash.
template <typename T>
  requires requires(const T& v) { GoodFastHash<T>()(v); }
size_t ChooseHasherImpl(const T& x, int) {
  return GoodFastHash<T>()(x);
}

template <typename T>
size_t ChooseHasherImpl(const T& x, ...) {
  return __gnu_cxx::hash<T>()(x);
}

template <typename T>
size_t ChooseHasher(const T& x) {
  return ChooseHasherImpl(x, 0);
}

}  // namespace internal

// The hash of no values.
inline size_t Hash() { return 113; }

// Mix(h(x1), Mix(h(x2), ... Mix(h(xn), 113))): the order of the values
// matters.
template <typename T, typename... Rest>
size_t Hash(const T& first, const Rest&... rest) {
  return internal::Mix(internal::ChooseHasher(first), Hash(rest...));
}

namespace internal_transparent_hash {

// The bytes of a string or a view.
template <typename T>
  requires std::is_same_v<T, std::string> || std::is_same_v<T, StringPiece>
StringPiece ToString(const T& s) {
  return StringPiece(s.data(), s.size());
}

}  // namespace internal_transparent_hash

// Hashes strings and views alike (the thorough string hash of the bytes).
struct StringHash {
  typedef void is_transparent;

  template <typename T>
  size_t operator()(const T& s) const {
    return HashImpl(internal_transparent_hash::ToString(s));
  }

 private:
  static size_t HashImpl(StringPiece s) {
    return HashStringThoroughly(s.data(), s.size());
  }
};

// Byte-wise equality of any mix of strings and views.
struct StringEq {
  typedef void is_transparent;

  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return EqImpl(internal_transparent_hash::ToString(a),
                  internal_transparent_hash::ToString(b));
  }

 private:
  static bool EqImpl(StringPiece a, StringPiece b) { return a == b; }
};

}  // namespace util_hash

#endif  // UTIL_HASH_HASH_H_
