// The resize policy and hashing settings that every open-addressing hash
// table of util/vorl keeps as its `settings` member.
//
// A table asks its settings how many buckets a number of entries needs
// (min_buckets), at which occupancy it must grow or may shrink for a bucket
// count (reset_thresholds, then enlarge_threshold / shrink_threshold), and
// which hash a key probes with (hash). The factors are single-precision
// floats and every count-times-factor product is taken in single precision:
// the thresholds of large tables depend on it.
//
// The record allocates nothing and takes no lock; the owning table
// serialises every use.
#ifndef UTIL_VORL_HASHTABLE_COMMON_H_
#define UTIL_VORL_HASHTABLE_COMMON_H_

#include <assert.h>
#include <stddef.h>

#include <type_traits>

#include "base/integral_types.h"
#include "base/macros.h"

// Precondition checks of the hash tables. A failed one reports, through the
// C library's assertion hook, the table header's path and a fixed line per
// check rather than this file's position, so that the texts stay the same
// whatever the layout of the source. Never compiled out.
#define VORL_HASHTABLE_ASSERT(file, line, cond, text) \
  (PREDICT_TRUE(cond) ? static_cast<void>(0)          \
                      : __assert_fail(text, file, line, __PRETTY_FUNCTION__))

#define VORL_HASHTABLE_COMMON_ASSERT(line, cond, text) \
  VORL_HASHTABLE_ASSERT("util/vorl/hashtable_common", line, cond, text)

namespace hashtable_internal {

// Fatal ends of the resize policy, kept out of line so the table templates
// carry only a call on their cold paths.
[[noreturn]] ATTRIBUTE_COLD void MinBucketsOverflows(uint64 size,
                                                     uint64 initial,
                                                     uint64 num_elts,
                                                     float enlarge);

}  // namespace hashtable_internal

// Settings of one table. HashFunc is a base, so an empty hasher costs no
// room and a stateful one travels with the settings when they are copied or
// swapped.
template <class Key, class HashFunc, class SizeType, SizeType HT_MIN_BUCKETS>
class sh_hashtable_settings : public HashFunc {
 public:
  typedef Key key_type;
  typedef HashFunc hasher;
  typedef SizeType size_type;

  sh_hashtable_settings(const hasher& hf, float enlarge_factor,
                        float shrink_factor)
      : hasher(hf),
        enlarge_threshold_(0),
        shrink_threshold_(0),
        consider_shrink_(false),
        use_empty_(false),
        use_deleted_(false),
        num_ht_copies_(0) {
    set_enlarge_factor(enlarge_factor);
    set_shrink_factor(shrink_factor);
  }

  // The probe hash of a key, or of a lookup value the hasher also accepts.
  // The munging is always that of the table's own key type.
  template <class K>
  size_type hash(const K& v) const {
    return hash_munger<Key>::MungedHash(
        static_cast<size_type>(static_cast<const hasher&>(*this)(v)));
  }

  float enlarge_factor() const { return enlarge_factor_; }
  void set_enlarge_factor(float f) { enlarge_factor_ = f; }
  float shrink_factor() const { return shrink_factor_; }
  void set_shrink_factor(float f) { shrink_factor_ = f; }

  size_type enlarge_threshold() const { return enlarge_threshold_; }
  void set_enlarge_threshold(size_type t) { enlarge_threshold_ = t; }
  size_type shrink_threshold() const { return shrink_threshold_; }
  void set_shrink_threshold(size_type t) { shrink_threshold_ = t; }

  size_type enlarge_size(size_type x) const {
    return static_cast<size_type>(static_cast<float>(x) * enlarge_factor_);
  }
  size_type shrink_size(size_type x) const {
    return static_cast<size_type>(static_cast<float>(x) * shrink_factor_);
  }

  bool consider_shrink() const { return consider_shrink_; }
  void set_consider_shrink(bool t) { consider_shrink_ = t; }
  bool use_empty() const { return use_empty_; }
  void set_use_empty(bool t) { use_empty_ = t; }
  bool use_deleted() const { return use_deleted_; }
  void set_use_deleted(bool t) { use_deleted_ = t; }

  // How often the table's contents went into a new bucket array; wraps.
  uint32 num_ht_copies() const { return num_ht_copies_; }
  void inc_num_ht_copies() { ++num_ht_copies_; }

  // Recomputes both thresholds for a bucket count and stops considering a
  // shrink.
  void reset_thresholds(size_type num_buckets) {
    set_enlarge_threshold(enlarge_size(num_buckets));
    set_shrink_threshold(shrink_size(num_buckets));
    set_consider_shrink(false);
  }

  // Checks and stores new factors. A shrink factor above half the grow
  // factor is lowered to that half. The thresholds are left to the caller.
  void set_resizing_parameters(float shrink, float grow) {
    VORL_HASHTABLE_COMMON_ASSERT(160, shrink >= 0.0, "shrink >= 0.0");
    VORL_HASHTABLE_COMMON_ASSERT(161, grow <= 1.0, "grow <= 1.0");
    if (shrink > grow / 2.0f) shrink = grow / 2.0f;
    set_shrink_factor(shrink);
    set_enlarge_factor(grow);
  }

  // The smallest power of two, at least HT_MIN_BUCKETS and at least
  // min_buckets_wanted, whose enlarge size exceeds num_elts.
  size_type min_buckets(size_type num_elts, size_type min_buckets_wanted) const {
    const float enlarge = enlarge_factor();
    size_type sz = HT_MIN_BUCKETS;
    while (sz < min_buckets_wanted ||
           num_elts >= static_cast<size_type>(static_cast<float>(sz) * enlarge)) {
      if (static_cast<size_type>(sz * 2) < sz) {
        hashtable_internal::MinBucketsOverflows(sz, HT_MIN_BUCKETS, num_elts,
                                                enlarge);
      }
      sz *= 2;
    }
    return sz;
  }

  // Pointer keys hash to multiples of their alignment far more often than
  // not; dropping the low bits keeps them from piling onto few buckets.
  template <class HashKey>
  struct hash_munger {
    static size_type MungedHash(size_type hash) {
      if constexpr (std::is_pointer_v<HashKey>) {
        return hash / sizeof(void*);
      } else {
        return hash;
      }
    }
  };

 private:
  size_type enlarge_threshold_;  // occupied buckets allowed before growing
  size_type shrink_threshold_;   // live entries below which a shrink is due
  float enlarge_factor_;         // highest occupancy before growing
  float shrink_factor_;          // occupancy below which to shrink
  bool consider_shrink_;         // an erasure happened since the last reset
  bool use_empty_;               // the empty key is set
  bool use_deleted_;             // the deleted key is set
  uint32 num_ht_copies_;         // rebuilds and copies of the table
};

#endif  // UTIL_VORL_HASHTABLE_COMMON_H_
