// Test support for the hash-table tests of util/vorl: the peer through
// which tests read a dense table's counters and settings, hashers that put
// keys into chosen buckets, and the check of an assertion's stop.
#ifndef UTIL_VORL_HASHTABLE_TEST_UTIL_H_
#define UTIL_VORL_HASHTABLE_TEST_UTIL_H_

#include <stddef.h>

#include <functional>
#include <string>

#include "base/integral_types.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"
#include "util/vorl/densehashtable.h"

// Reads the private state of a dense table, or of the table inside a map or
// set front end.
class DenseHashtableTestPeer {
 public:
  template <class... A>
  static const dense_hashtable<A...>& table(const dense_hashtable<A...>& t) {
    return t;
  }
  template <class... A>
  static dense_hashtable<A...>& table(dense_hashtable<A...>& t) {
    return t;
  }
  template <class FrontEnd>
  static const auto& table(const FrontEnd& f) {
    return f.impl;
  }
  template <class FrontEnd>
  static auto& table(FrontEnd& f) {
    return f.impl;
  }

  template <class T>
  static size_t num_deleted(const T& t) {
    return table(t).num_deleted;
  }
  template <class T>
  static size_t num_elements(const T& t) {
    return table(t).num_elements;
  }
  template <class T>
  static size_t enlarge_threshold(const T& t) {
    return table(t).settings.enlarge_threshold();
  }
  template <class T>
  static size_t shrink_threshold(const T& t) {
    return table(t).settings.shrink_threshold();
  }
  template <class T>
  static bool consider_shrink(const T& t) {
    return table(t).settings.consider_shrink();
  }
  template <class T>
  static uint32 num_ht_copies(const T& t) {
    return table(t).settings.num_ht_copies();
  }
  template <class T>
  static bool has_bucket_array(const T& t) {
    return table(t).table != nullptr;
  }
  template <class T>
  static const void* bucket_array(const T& t) {
    return table(t).table;
  }
  // The bucket index of the entry an iterator designates.
  template <class T, class It>
  static size_t bucket_of(const T& t, const It& it) {
    return static_cast<size_t>(it.pos - table(t).table);
  }
};

// Hashes a 64-bit integer to itself, so a key's first bucket is the key
// masked by the bucket count.
struct IdentityHash {
  size_t operator()(uint64 k) const { return k; }
};

typedef dense_hash_map<uint64, int, IdentityHash, std::equal_to<uint64>> IdMap;
typedef dense_hash_set<uint64, IdentityHash, std::equal_to<uint64>> IdSet;

// A map of the identity hash with empty key 0 and deleted key all ones.
inline void SetIdMapKeys(IdMap* m) {
  m->set_empty_key(0);
  m->set_deleted_key(~uint64{0});
}

// Expects body to stop the process through a failed table assertion at
// file:line whose condition text is text.
inline void ExpectAssertionStop(const std::function<void()>& body,
                                const char* file, int line,
                                const std::string& text) {
  const testing::ChildResult r = testing::RunInChild(body);
  const std::string where = std::string("assert.h assertion failed at ") +
                            file + ":" + std::to_string(line) + " in ";
  DOCTEST_CHECK_MESSAGE(r.died(), r.Describe());
  DOCTEST_CHECK_MESSAGE(r.err.find(where) != std::string::npos,
                        "missing \"" << where << "\"; " << r.Describe());
  DOCTEST_CHECK_MESSAGE(r.err.find(": " + text) != std::string::npos,
                        "missing \"" << text << "\"; " << r.Describe());
}

inline void ExpectDenseAssertionStop(const std::function<void()>& body,
                                     int line, const std::string& text) {
  ExpectAssertionStop(body, "util/vorl/densehashtable", line, text);
}

#endif  // UTIL_VORL_HASHTABLE_TEST_UTIL_H_
