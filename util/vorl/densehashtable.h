// dense_hashtable: the open-addressing hash table beneath dense_hash_map
// and dense_hash_set. Users declare those front ends; nothing else names
// this class.
//
// All values live in one array of buckets, a power of two long, and every
// bucket always holds a constructed value. A bucket's state is read off its
// key alone: it is free when the key equals the empty key, erased when it
// equals the deleted key, and live otherwise. Both reserved keys are chosen
// by the user: set_empty_key must be called once before the table is used
// (it allocates the bucket array) and set_deleted_key before anything is
// erased; neither key may ever be inserted. Collisions are resolved by
// triangular probing (offsets 0, 1, 3, 6, 10, ... from the hash's bucket),
// which visits every bucket of a power-of-two array once. Erasure writes the
// deleted key into the bucket; the next insertion on that probe path reuses
// it, and rebuilds drop it. Growth and shrinking follow the policy of
// sh_hashtable_settings (util/vorl/hashtable_common.h); a shrink made due by
// erasure waits for the next insertion.
//
// A table admits lookups and erasure by a key of another type K (a string
// view for string keys, say) when its hasher and its key equality both
// declare `is_transparent` and accept K, the equality always with the
// stored key first. Such a lookup builds no key.
//
// Any insertion, resize, set_deleted_key, clear, assignment or swap may
// rebuild the bucket array and invalidates every iterator, bucket index and
// reference taken before it; lookups, iteration and erasure move nothing.
//
// Not thread-safe: one thread modifies a table at a time, and readers may
// share it only while nobody modifies it. Misuse (a reserved key inserted,
// erasure without a deleted key, a full table) stops the process.
#ifndef UTIL_VORL_DENSEHASHTABLE_H_
#define UTIL_VORL_DENSEHASHTABLE_H_

#include <stddef.h>

#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "base/integral_types.h"
#include "base/macros.h"
#include "util/vorl/hashtable_common.h"
#include "util/vorl/libc_allocator_with_realloc.h"

#define VORL_DENSEHASHTABLE_ASSERT(line, cond, text) \
  VORL_HASHTABLE_ASSERT("util/vorl/densehashtable", line, cond, text)

namespace hashtable_internal {

// Fatal ends of the dense table, out of line to keep the templates small.
// Each writes one FATAL log line attributed to util/vorl/densehashtable.
[[noreturn]] ATTRIBUTE_COLD void DenseFatal(int line, const char* text);
[[noreturn]] ATTRIBUTE_COLD void DenseDistanceOverflows(uint64 distance);
[[noreturn]] ATTRIBUTE_COLD void DenseDeletedKeyUnset(const char* caller);
[[noreturn]] ATTRIBUTE_COLD void DenseReallocFailed(uint64 n, const void* ptr);
[[noreturn]] ATTRIBUTE_COLD void DenseAllocationFailed(uint64 n,
                                                       uint64 bucket_size);

// Alloc::rebind<V>::other where the allocator has it, else the allocator's
// own template over V.
template <class A, class V, class = void>
struct HasRebind : std::false_type {};
template <class A, class V>
struct HasRebind<A, V, std::void_t<typename A::template rebind<V>::other>>
    : std::true_type {};
template <class A, class V, bool = HasRebind<A, V>::value>
struct RebindAlloc;
template <class A, class V>
struct RebindAlloc<A, V, true> {
  typedef typename A::template rebind<V>::other type;
};
template <template <class, class...> class A, class T, class... Rest, class V>
struct RebindAlloc<A<T, Rest...>, V, false> {
  typedef A<V, Rest...> type;
};

template <class A, class = void>
struct HasMaxSize : std::false_type {};
template <class A>
struct HasMaxSize<A, std::void_t<decltype(std::declval<const A&>().max_size())>>
    : std::true_type {};

template <class T, class = void>
struct IsTransparent : std::false_type {};
template <class T>
struct IsTransparent<T, std::void_t<typename T::is_transparent>>
    : std::true_type {};

}  // namespace hashtable_internal

template <class Value, class Key, class HashFcn, class ExtractKey, class SetKey,
          class EqualKey, class Alloc>
class dense_hashtable;

// Iterator over the live buckets, in bucket order. Three pointers; it owns
// nothing and is valid until the table's next rebuild.
template <class V, class K, class HF, class ExK, class SetK, class EqK, class A>
struct dense_hashtable_iterator {
  typedef dense_hashtable<V, K, HF, ExK, SetK, EqK, A> hashtable_type;
  typedef dense_hashtable_iterator<V, K, HF, ExK, SetK, EqK, A> iterator;

  typedef std::forward_iterator_tag iterator_category;
  typedef V value_type;
  typedef ptrdiff_t difference_type;
  typedef V* pointer;
  typedef V& reference;

  dense_hashtable_iterator(const hashtable_type* h, pointer it,
                           pointer it_end, bool advance)
      : ht(h), pos(it), end(it_end) {
    if (advance) advance_past_empty_and_deleted();
  }
  // Leaves the fields unset; such an iterator may only be assigned to.
  dense_hashtable_iterator() {}

  reference operator*() const { return *pos; }
  pointer operator->() const { return &(operator*()); }

  void advance_past_empty_and_deleted() {
    while (pos != end && (ht->test_empty(*this) || ht->test_deleted(*this))) {
      ++pos;
    }
  }
  iterator& operator++() {
    VORL_DENSEHASHTABLE_ASSERT(170, pos != end, "pos != end");
    ++pos;
    advance_past_empty_and_deleted();
    return *this;
  }

  bool operator==(const iterator& it) const { return pos == it.pos; }
  bool operator!=(const iterator& it) const { return pos != it.pos; }

  const hashtable_type* ht;
  pointer pos;
  pointer end;
};

template <class V, class K, class HF, class ExK, class SetK, class EqK, class A>
struct dense_hashtable_const_iterator {
  typedef dense_hashtable<V, K, HF, ExK, SetK, EqK, A> hashtable_type;
  typedef dense_hashtable_iterator<V, K, HF, ExK, SetK, EqK, A> iterator;
  typedef dense_hashtable_const_iterator<V, K, HF, ExK, SetK, EqK, A>
      const_iterator;

  typedef std::forward_iterator_tag iterator_category;
  typedef V value_type;
  typedef ptrdiff_t difference_type;
  typedef const V* pointer;
  typedef const V& reference;

  dense_hashtable_const_iterator(const hashtable_type* h, pointer it,
                                 pointer it_end, bool advance)
      : ht(h), pos(it), end(it_end) {
    if (advance) advance_past_empty_and_deleted();
  }
  dense_hashtable_const_iterator() : ht(nullptr), pos(nullptr), end(nullptr) {}
  dense_hashtable_const_iterator(const iterator& it)
      : ht(it.ht), pos(it.pos), end(it.end) {}

  reference operator*() const { return *pos; }
  pointer operator->() const { return &(operator*()); }

  void advance_past_empty_and_deleted() {
    while (pos != end && (ht->test_empty(*this) || ht->test_deleted(*this))) {
      ++pos;
    }
  }
  const_iterator& operator++() {
    VORL_DENSEHASHTABLE_ASSERT(263, pos != end, "pos != end");
    ++pos;
    advance_past_empty_and_deleted();
    return *this;
  }

  bool operator==(const const_iterator& it) const { return pos == it.pos; }
  bool operator!=(const const_iterator& it) const { return pos != it.pos; }

  const hashtable_type* ht;
  pointer pos;
  pointer end;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class SetKey,
          class EqualKey, class Alloc>
class dense_hashtable {
 private:
  typedef typename hashtable_internal::RebindAlloc<Alloc, Value>::type
      value_alloc_type;

 public:
  typedef Key key_type;
  typedef Value value_type;
  typedef HashFcn hasher;
  typedef EqualKey key_equal;
  typedef Alloc allocator_type;

  typedef size_t size_type;
  typedef ptrdiff_t difference_type;
  typedef value_type& reference;
  typedef const value_type& const_reference;
  typedef value_type* pointer;
  typedef const value_type* const_pointer;
  typedef dense_hashtable_iterator<Value, Key, HashFcn, ExtractKey, SetKey,
                                   EqualKey, Alloc>
      iterator;
  typedef dense_hashtable_const_iterator<Value, Key, HashFcn, ExtractKey,
                                         SetKey, EqualKey, Alloc>
      const_iterator;

  // The smallest bucket count a table has.
  static constexpr size_type HT_MIN_BUCKETS = 4;
  // The bucket count of a table built without an expected size, and the
  // floor below which shrinking never goes.
  static constexpr size_type HT_DEFAULT_STARTING_BUCKETS = 32;
  // "No bucket" in the results of find_position_using_hash.
  static constexpr size_type ILLEGAL_BUCKET = size_type(-1);

  // The nested type exists when the table admits lookups by K.
  template <class K, class R>
  struct IfHetLookup
      : std::enable_if<
            !std::is_same_v<K, key_type> &&
                hashtable_internal::IsTransparent<HashFcn>::value &&
                hashtable_internal::IsTransparent<EqualKey>::value &&
                std::is_invocable_v<const HashFcn&, const K&> &&
                std::is_invocable_r_v<bool, const EqualKey&, const key_type&,
                                      const K&>,
            R> {};

 private:
  // Allocator adapter: the allocator plus, for the reallocating allocator,
  // realloc_or_die.
  template <class A>
  class alloc_impl : public A {
   public:
    explicit alloc_impl(const A& a) : A(a) {}
    alloc_impl(const alloc_impl& a) : A(a) {}
    ~alloc_impl() {}
  };
  template <class T>
  class alloc_impl<libc_allocator_with_realloc<T>>
      : public libc_allocator_with_realloc<T> {
   public:
    typedef libc_allocator_with_realloc<T> base_type;
    explicit alloc_impl(const base_type& a) : base_type(a) {}
    alloc_impl(const alloc_impl& a) : base_type(a) {}
    ~alloc_impl() {}

    // Resizes the block to n values; stops the process when the C library
    // cannot.
    T* realloc_or_die(T* ptr, size_type n) {
      T* retval = this->reallocate(ptr, n);
      if (PREDICT_FALSE(retval == nullptr)) {
        hashtable_internal::DenseReallocFailed(n, ptr);
      }
      return retval;
    }
  };

  typedef std::is_same<value_alloc_type, libc_allocator_with_realloc<Value>>
      realloc_ok;

  // The resize policy with the table's factors, 0.8 and 0.32.
  class Settings
      : public sh_hashtable_settings<key_type, hasher, size_type,
                                     HT_MIN_BUCKETS> {
   public:
    explicit Settings(const hasher& hf)
        : sh_hashtable_settings<key_type, hasher, size_type, HT_MIN_BUCKETS>(
              hf, 0.8f, 0.32f) {}
  };

  // The key functors and the allocator (all bases, so empty ones take no
  // room), then the two reserved keys.
  class KeyInfo : public ExtractKey,
                  public SetKey,
                  public EqualKey,
                  public alloc_impl<value_alloc_type> {
   public:
    KeyInfo(const ExtractKey& ek, const SetKey& sk, const EqualKey& eq,
            const alloc_impl<value_alloc_type>& a)
        : ExtractKey(ek),
          SetKey(sk),
          EqualKey(eq),
          alloc_impl<value_alloc_type>(a),
          delkey(),
          empty() {}

    // Takes the other's functors and keys; the allocator stays this one's.
    KeyInfo& operator=(const KeyInfo& other) {
      static_cast<ExtractKey&>(*this) = other;
      static_cast<SetKey&>(*this) = other;
      static_cast<EqualKey&>(*this) = other;
      delkey = other.delkey;
      empty = other.empty;
      return *this;
    }
    KeyInfo(const KeyInfo&) = default;

    // Exchanges functors and keys; each side keeps its allocator.
    void swap_keys(KeyInfo& other) {
      using std::swap;
      swap(static_cast<ExtractKey&>(*this), static_cast<ExtractKey&>(other));
      swap(static_cast<SetKey&>(*this), static_cast<SetKey&>(other));
      swap(static_cast<EqualKey&>(*this), static_cast<EqualKey&>(other));
      swap(delkey, other.delkey);
      swap(empty, other.empty);
    }

    decltype(auto) get_key(const_reference v) const {
      return static_cast<const ExtractKey&>(*this)(v);
    }
    void set_key(pointer v, const key_type& k) const {
      static_cast<const SetKey&>(*this)(v, k);
    }
    template <class K>
    bool equals(const key_type& a, const K& b) const {
      return static_cast<const EqualKey&>(*this)(a, b);
    }

    key_type delkey;
    key_type empty;
  };

 public:
  // ---- Construction, copying and destruction.

  // Plans 32 buckets, or as many as expected_max_items_in_table needs, and
  // allocates nothing: set_empty_key allocates the array.
  explicit dense_hashtable(size_type expected_max_items_in_table = 0,
                           const HashFcn& hf = HashFcn(),
                           const EqualKey& eql = EqualKey(),
                           const ExtractKey& ext = ExtractKey(),
                           const SetKey& set = SetKey(),
                           const Alloc& alloc = Alloc())
      : settings(hf),
        key_info(ext, set, eql,
                 alloc_impl<value_alloc_type>(value_alloc_type(alloc))),
        num_deleted(0),
        num_elements(0),
        num_buckets(expected_max_items_in_table == 0
                        ? HT_DEFAULT_STARTING_BUCKETS
                        : settings.min_buckets(expected_max_items_in_table, 0)),
        table(nullptr) {
    settings.reset_thresholds(bucket_count());
  }

  // Copies ht's settings, keys and live values; the copy has at least
  // min_buckets_wanted buckets and no deleted ones.
  dense_hashtable(const dense_hashtable& ht,
                  size_type min_buckets_wanted = HT_DEFAULT_STARTING_BUCKETS)
      : settings(ht.settings),
        key_info(ht.key_info),
        num_deleted(0),
        num_elements(0),
        num_buckets(0),
        table(nullptr) {
    if (!ht.settings.use_empty()) {
      VORL_DENSEHASHTABLE_ASSERT(864, ht.empty(), "ht.empty()");
      num_buckets = settings.min_buckets(ht.size(), min_buckets_wanted);
      settings.reset_thresholds(bucket_count());
      return;
    }
    settings.reset_thresholds(bucket_count());
    copy_from(ht, min_buckets_wanted);
  }

  // Makes this table a copy of ht, as small as ht's contents allow. The
  // allocator stays this table's.
  dense_hashtable& operator=(const dense_hashtable& ht) {
    if (&ht == this) return *this;
    if (!ht.settings.use_empty()) {
      VORL_DENSEHASHTABLE_ASSERT(919, ht.empty(), "ht.empty()");
      dense_hashtable empty_table(ht);
      this->swap(empty_table);
      return *this;
    }
    settings = ht.settings;
    key_info = ht.key_info;
    copy_from(ht, HT_MIN_BUCKETS);
    return *this;
  }

  ~dense_hashtable() {
    if (table != nullptr) {
      destroy_buckets(0, num_buckets);
      get_internal_allocator().deallocate(table, num_buckets);
    }
  }

  // Exchanges everything but the allocators, then resets both tables'
  // thresholds.
  void swap(dense_hashtable& ht) {
    if (this == &ht) return;
    std::swap(settings, ht.settings);
    key_info.swap_keys(ht.key_info);
    std::swap(num_deleted, ht.num_deleted);
    std::swap(num_elements, ht.num_elements);
    std::swap(num_buckets, ht.num_buckets);
    std::swap(table, ht.table);
    settings.reset_thresholds(bucket_count());
    ht.settings.reset_thresholds(ht.bucket_count());
  }

  // ---- Reserved keys.

  // Sets the empty key (for a map, the key of val) and allocates the bucket
  // array. Exactly once, before anything is inserted or iterated.
  void set_empty_key(const_reference val) {
    VORL_DENSEHASHTABLE_ASSERT(
        1060, !settings.use_empty(),
        "!settings.use_empty() && \"Calling set_empty_key multiple times\"");
    const key_type& key = get_key(val);
    VORL_DENSEHASHTABLE_ASSERT(
        1064, !settings.use_deleted() || !equals(key, key_info.delkey),
        "(!settings.use_deleted() || !equals(key, key_info.delkey)) && "
        "\"Setting the empty key the same as the deleted key\"");
    settings.set_use_empty(true);
    key_info.empty.~key_type();
    new (&key_info.empty) key_type(key);
    VORL_DENSEHASHTABLE_ASSERT(1069, !table, "!table");
    table = allocate_buckets(num_buckets);
    fill_range_with_empty(table, table + num_buckets);
  }

  // Sets or replaces the deleted key; buckets erased under an earlier
  // deleted key are purged first.
  void set_deleted_key(const key_type& key) {
    VORL_DENSEHASHTABLE_ASSERT(
        1029, !settings.use_empty() || !equals(key, key_info.empty),
        "(!settings.use_empty() || !equals(key, key_info.empty)) && "
        "\"Passed the empty-key to set_deleted_key\"");
    squash_deleted();
    settings.set_use_deleted(true);
    key_info.delkey = key;
  }

  key_type deleted_key() const {
    VORL_DENSEHASHTABLE_ASSERT(
        1044, settings.use_deleted(),
        "settings.use_deleted() && "
        "\"Must set deleted key before calling deleted_key\"");
    return key_info.delkey;
  }

  // ---- Sizes and parameters.

  size_type size() const { return num_elements - num_deleted; }
  bool empty() const { return size() == 0; }
  size_type bucket_count() const { return num_buckets; }
  // The allocator's limit, or the largest count whose byte size fits.
  size_type max_size() const {
    if constexpr (hashtable_internal::HasMaxSize<value_alloc_type>::value) {
      return get_internal_allocator().max_size();
    } else {
      return std::numeric_limits<size_type>::max() / sizeof(value_type);
    }
  }

  // Whether the bucket array exists.
  bool initialized() const {
    VORL_DENSEHASHTABLE_ASSERT(1215, table != nullptr || size() == 0,
                               "table != __null || size() == 0");
    return table != nullptr;
  }

  allocator_type get_allocator() const {
    return allocator_type(get_internal_allocator());
  }
  hasher hash_funct() const { return settings; }
  key_equal key_eq() const { return key_info; }

  // Checks and stores new factors (see sh_hashtable_settings), then
  // recomputes the thresholds for the current bucket count.
  void set_resizing_parameters(float shrink, float grow) {
    settings.set_resizing_parameters(shrink, grow);
    settings.reset_thresholds(bucket_count());
  }
  void get_resizing_parameters(float* shrink, float* grow) const {
    *shrink = settings.shrink_factor();
    *grow = settings.enlarge_factor();
  }

  // ---- Iteration.

  iterator begin() {
    if (PREDICT_FALSE(table == nullptr)) assert_use_empty();
    return iterator(this, table, table + num_buckets, true);
  }
  iterator end() { return iterator(this, table_end(), table_end(), true); }
  const_iterator begin() const {
    if (PREDICT_FALSE(table == nullptr)) assert_use_empty();
    return const_iterator(this, table, table + num_buckets, true);
  }
  const_iterator end() const {
    return const_iterator(this, table_end(), table_end(), true);
  }

  // ---- Forwarding to the functors.

  size_type hash(const key_type& v) const { return settings.hash(v); }
  template <class K>
  typename IfHetLookup<K, size_type>::type hash(const K& v) const {
    return settings.hash(v);
  }
  bool equals(const key_type& a, const key_type& b) const {
    return key_info.equals(a, b);
  }
  template <class K>
  typename IfHetLookup<K, bool>::type equals(const key_type& a,
                                             const K& b) const {
    return key_info.equals(a, b);
  }
  // The equality always sees the stored key first.
  template <class K>
  typename IfHetLookup<K, bool>::type equals(const K& a,
                                             const key_type& b) const {
    return key_info.equals(b, a);
  }
  decltype(auto) get_key(const_reference v) const {
    return key_info.get_key(v);
  }
  void set_key(pointer v, const key_type& k) const { key_info.set_key(v, k); }

  // ---- Bucket states.

  bool test_deleted_key(const key_type& key) const {
    VORL_DENSEHASHTABLE_ASSERT(515, num_deleted > 0, "num_deleted > 0");
    return equals(key_info.delkey, key);
  }
  bool test_deleted(size_type bucknum) const {
    VORL_DENSEHASHTABLE_ASSERT(521,
                               settings.use_deleted() || num_deleted == 0,
                               "settings.use_deleted() || num_deleted == 0");
    return num_deleted > 0 && test_deleted_key(get_key(table[bucknum]));
  }
  bool test_deleted(const iterator& it) const {
    VORL_DENSEHASHTABLE_ASSERT(528,
                               settings.use_deleted() || num_deleted == 0,
                               "settings.use_deleted() || num_deleted == 0");
    return num_deleted > 0 && test_deleted_key(get_key(*it));
  }
  bool test_deleted(const const_iterator& it) const {
    VORL_DENSEHASHTABLE_ASSERT(535,
                               settings.use_deleted() || num_deleted == 0,
                               "settings.use_deleted() || num_deleted == 0");
    return num_deleted > 0 && test_deleted_key(get_key(*it));
  }
  bool test_empty(size_type bucknum) const {
    VORL_DENSEHASHTABLE_ASSERT(542, settings.use_empty(),
                               "settings.use_empty()");
    return equals(key_info.empty, get_key(table[bucknum]));
  }
  // The empty test on a bucket of another array.
  bool test_empty(size_type bucknum, const_pointer ptable) const {
    VORL_DENSEHASHTABLE_ASSERT(547, settings.use_empty(),
                               "settings.use_empty()");
    return equals(key_info.empty, get_key(ptable[bucknum]));
  }
  bool test_empty(const iterator& it) const {
    VORL_DENSEHASHTABLE_ASSERT(552, settings.use_empty(),
                               "settings.use_empty()");
    return equals(key_info.empty, get_key(*it));
  }
  bool test_empty(const const_iterator& it) const {
    VORL_DENSEHASHTABLE_ASSERT(557, settings.use_empty(),
                               "settings.use_empty()");
    return equals(key_info.empty, get_key(*it));
  }

  // ---- Lookup.

  // The insertion probe: (bucket holding key, ILLEGAL_BUCKET), or
  // (ILLEGAL_BUCKET, the first deleted bucket on the path or else the empty
  // bucket that ended it).
  template <class K>
  std::pair<size_type, size_type> find_position_using_hash(
      const size_type key_hash, const K& key) const {
    size_type num_probes = 0;
    const size_type bucket_count_minus_one = bucket_count() - 1;
    size_type bucknum = key_hash & bucket_count_minus_one;
    size_type insert_pos = ILLEGAL_BUCKET;
    while (true) {
      if (test_empty(bucknum)) {
        if (insert_pos == ILLEGAL_BUCKET) {
          return std::pair<size_type, size_type>(ILLEGAL_BUCKET, bucknum);
        }
        return std::pair<size_type, size_type>(ILLEGAL_BUCKET, insert_pos);
      } else if (test_deleted(bucknum)) {
        if (insert_pos == ILLEGAL_BUCKET) insert_pos = bucknum;
      } else if (equals(key, get_key(table[bucknum]))) {
        return std::pair<size_type, size_type>(bucknum, ILLEGAL_BUCKET);
      }
      ++num_probes;
      bucknum = (bucknum + num_probes) & bucket_count_minus_one;
      VORL_DENSEHASHTABLE_ASSERT(
          1258, num_probes < bucket_count(),
          "num_probes < bucket_count() && \"Hashtable is full: an error in "
          "key_equal<> or hash<>\"");
    }
  }

  // The lookup probe: (bucket, true), or (0, false) when key is absent.
  template <class K>
  std::pair<size_type, bool> find_if_present_using_hash(
      const size_type key_hash, const K& key) const {
    // The deleted key is compared where it is stored: copying it would
    // allocate for keys that own memory.
    VORL_DENSEHASHTABLE_ASSERT(
        1271, !settings.use_deleted() || !equals(key_info.delkey, key),
        "!settings.use_deleted() || !equals(deleted_key(), key)");
    if (!initialized() || equals(key_info.empty, key)) {
      return std::pair<size_type, bool>(0, false);
    }
    size_type num_probes = 0;
    const size_type bucket_count_minus_one = bucket_count() - 1;
    size_type bucknum = key_hash & bucket_count_minus_one;
    while (true) {
      if (equals(key, get_key(table[bucknum]))) {
        return std::pair<size_type, bool>(bucknum, true);
      } else if (test_empty(bucknum)) {
        return std::pair<size_type, bool>(0, false);
      }
      ++num_probes;
      bucknum = (bucknum + num_probes) & bucket_count_minus_one;
      VORL_DENSEHASHTABLE_ASSERT(
          1290, num_probes < bucket_count(),
          "num_probes < bucket_count() && \"Hashtable is full: an error in "
          "key_equal<> or hash<>\"");
    }
  }

  template <class K>
  std::pair<size_type, bool> find_if_present(const K& key) const {
    return find_if_present_using_hash(hash(key), key);
  }

  template <class K>
  iterator find_impl(const K& key) {
    const std::pair<size_type, bool> pos = find_if_present(key);
    if (!pos.second) return end();
    return iterator(this, table + pos.first, table + num_buckets, false);
  }
  template <class K>
  const_iterator find_impl(const K& key) const {
    const std::pair<size_type, bool> pos = find_if_present(key);
    if (!pos.second) return end();
    return const_iterator(this, table + pos.first, table + num_buckets, false);
  }

  iterator find(const key_type& key) { return find_impl(key); }
  const_iterator find(const key_type& key) const { return find_impl(key); }
  template <class K>
  typename IfHetLookup<K, iterator>::type find(const K& key) {
    return find_impl(key);
  }
  template <class K>
  typename IfHetLookup<K, const_iterator>::type find(const K& key) const {
    return find_impl(key);
  }

  size_type count(const key_type& key) const { return count_impl(key); }
  template <class K>
  typename IfHetLookup<K, size_type>::type count(const K& key) const {
    return count_impl(key);
  }
  template <class K>
  size_type count_impl(const K& key) const {
    return find_if_present(key).second ? 1 : 0;
  }

  // ---- Insertion.

  // Inserts obj unless its key is present; the iterator designates the
  // key's entry either way. Runs the size check first, so it may rebuild
  // the table even when the key is present.
  std::pair<iterator, bool> insert(const value_type& obj) {
    resize_delta(1);
    return insert_noresize(obj);
  }
  std::pair<iterator, bool> insert(value_type&& obj) {
    resize_delta(1);
    return insert_noresize(std::move(obj));
  }

  // Sizes the table once for the whole run, counting every value as new,
  // then inserts each; of repeated keys the first value stays.
  template <class ForwardIterator>
  void insert(ForwardIterator f, ForwardIterator l) {
    insert(f, l,
           typename std::iterator_traits<ForwardIterator>::iterator_category());
  }

  template <class U>
  std::pair<iterator, bool> insert_noresize(U&& obj) {
    return insert_noresize_using_hash(hash(get_key(obj)), std::forward<U>(obj));
  }

  template <class U>
  std::pair<iterator, bool> insert_noresize_using_hash(const size_type key_hash,
                                                       U&& obj) {
    VORL_DENSEHASHTABLE_ASSERT(
        1351, !settings.use_empty() || !equals(get_key(obj), key_info.empty),
        "(!settings.use_empty() || !equals(get_key(obj), key_info.empty)) && "
        "\"Inserting the empty key\"");
    VORL_DENSEHASHTABLE_ASSERT(
        1353,
        !settings.use_deleted() || !equals(get_key(obj), key_info.delkey),
        "(!settings.use_deleted() || !equals(get_key(obj), key_info.delkey)) "
        "&& \"Inserting the deleted key\"");
    const std::pair<size_type, size_type> pos =
        find_position_using_hash(key_hash, get_key(obj));
    if (pos.first == ILLEGAL_BUCKET) {
      return std::pair<iterator, bool>(insert_at(std::forward<U>(obj), pos.second),
                                       true);
    }
    return std::pair<iterator, bool>(
        iterator(this, table + pos.first, table + num_buckets, false), false);
  }

  // Places obj into bucket pos, which must be empty or deleted.
  template <class U>
  iterator insert_at(U&& obj, size_type pos) {
    if (PREDICT_FALSE(size() >= max_size())) {
      hashtable_internal::DenseFatal(1300, "size will exceed max_size");
    }
    if (test_deleted(pos)) {
      const_iterator delpos(this, table + pos, table + num_buckets, false);
      clear_deleted(delpos);
      VORL_DENSEHASHTABLE_ASSERT(1309, num_deleted > 0, "num_deleted > 0");
      --num_deleted;
    } else {
      ++num_elements;
    }
    set_value(&table[pos], std::forward<U>(obj));
    return iterator(this, table + pos, table + num_buckets, false);
  }

  // The entry of key, inserting DefaultValue()(key) when it is absent. Only
  // a miss runs the size check.
  template <class DefaultValue>
  value_type& find_or_insert(const key_type& key) {
    return find_or_insert_using_hash<DefaultValue>(hash(key), key);
  }
  template <class DefaultValue>
  value_type& find_or_insert_using_hash(const size_type key_hash,
                                        const key_type& key) {
    VORL_DENSEHASHTABLE_ASSERT(
        1451, !settings.use_empty() || !equals(key, key_info.empty),
        "(!settings.use_empty() || !equals(key, key_info.empty)) && "
        "\"Inserting the empty key\"");
    VORL_DENSEHASHTABLE_ASSERT(
        1453, !settings.use_deleted() || !equals(key, key_info.delkey),
        "(!settings.use_deleted() || !equals(key, key_info.delkey)) && "
        "\"Inserting the deleted key\"");
    const std::pair<size_type, size_type> pos =
        find_position_using_hash(key_hash, key);
    if (pos.first != ILLEGAL_BUCKET) return table[pos.first];
    DefaultValue default_value;
    if (resize_delta(1)) {
      // The rebuild moved everything: probe again.
      return *insert_noresize(default_value(key)).first;
    }
    return *insert_at(default_value(key), pos.second);
  }

  // ---- Erasure.

  size_type erase(const key_type& key) { return erase_impl(key); }
  template <class K>
  typename IfHetLookup<K, size_type>::type erase(const K& key) {
    return erase_impl(key);
  }
  template <class K>
  size_type erase_impl(const K& key) {
    VORL_DENSEHASHTABLE_ASSERT(
        1488, !settings.use_empty() || !equals(key, key_info.empty),
        "(!settings.use_empty() || !equals(key, key_info.empty)) && "
        "\"Erasing the empty key\"");
    VORL_DENSEHASHTABLE_ASSERT(
        1490, !settings.use_deleted() || !equals(key, key_info.delkey),
        "(!settings.use_deleted() || !equals(key, key_info.delkey)) && "
        "\"Erasing the deleted key\"");
    iterator pos = find(key);
    if (pos == end()) return 0;
    VORL_DENSEHASHTABLE_ASSERT(1495, !test_deleted(pos), "!test_deleted(pos)");
    set_deleted(pos);
    ++num_deleted;
    settings.set_consider_shrink(true);
    return 1;
  }

  void erase(iterator pos) {
    if (pos == end()) return;
    if (set_deleted(pos)) {
      ++num_deleted;
      settings.set_consider_shrink(true);
    }
  }
  void erase(const_iterator pos) {
    if (pos == end()) return;
    if (set_deleted(pos)) {
      ++num_deleted;
      settings.set_consider_shrink(true);
    }
  }

  // Writes the deleted key into the bucket; true when it was not deleted
  // before.
  bool set_deleted(iterator& it) {
    check_use_deleted("set_deleted()");
    const bool retval = !test_deleted(it);
    set_key(&(*it), key_info.delkey);
    return retval;
  }
  bool set_deleted(const_iterator& it) {
    check_use_deleted("set_deleted()");
    const bool retval = !test_deleted(it);
    set_key(const_cast<pointer>(&(*it)), key_info.delkey);
    return retval;
  }
  // Whether the bucket is deleted; the insertion that calls it overwrites
  // the bucket.
  bool clear_deleted(const_iterator& it) {
    check_use_deleted("clear_deleted()");
    return test_deleted(it);
  }

  // Stops the process unless the deleted key is set.
  void check_use_deleted(const char* caller) {
    if (PREDICT_FALSE(!settings.use_deleted())) {
      hashtable_internal::DenseDeletedKeyUnset(caller);
    }
  }

  // Rebuilds the table without its deleted buckets.
  void squash_deleted() {
    if (num_deleted > 0) rebucket(settings.min_buckets(size(), bucket_count()));
    VORL_DENSEHASHTABLE_ASSERT(1014, num_deleted == 0, "num_deleted == 0");
  }

  // ---- Clearing.

  // Empties the table down to the smallest bucket count (4).
  void clear() {
    const size_type new_num_buckets = settings.min_buckets(0, 0);
    if (num_elements == 0 && new_num_buckets == num_buckets) return;
    clear_to_size(new_num_buckets);
  }

  // Empties the table into exactly new_num_buckets buckets.
  void clear_to_size(size_type new_num_buckets) {
    if (table == nullptr) {
      table = allocate_buckets(new_num_buckets);
    } else {
      destroy_buckets(0, num_buckets);
      if (new_num_buckets != num_buckets) {
        resize_table(num_buckets, new_num_buckets, realloc_ok());
      }
    }
    VORL_DENSEHASHTABLE_ASSERT(1143, table, "table");
    fill_range_with_empty(table, table + new_num_buckets);
    num_elements = 0;
    num_deleted = 0;
    num_buckets = new_num_buckets;
    settings.reset_thresholds(bucket_count());
  }

  // Empties the table and keeps its bucket array.
  void clear_no_resize() {
    if (num_elements > 0) {
      VORL_DENSEHASHTABLE_ASSERT(1171, table, "table");
      destroy_buckets(0, num_buckets);
      fill_range_with_empty(table, table + num_buckets);
    }
    settings.reset_thresholds(bucket_count());
    num_elements = 0;
    num_deleted = 0;
  }

  // ---- Sizing.

  // Makes room for n entries, shrinking first when an erasure made a shrink
  // due or n is 0. Before set_empty_key it only records the bucket count.
  void resize(size_type n) {
    if (settings.consider_shrink() || n == 0) maybe_shrink();
    if (n > num_elements) resize_delta(n - num_elements);
  }

  // The size check before delta entries are added: shrinks when due, then
  // grows, or rebuilds at the same size when deleted buckets rather than
  // live entries fill the table. True when the array was rebuilt.
  bool resize_delta(size_type delta) {
    bool did_resize = false;
    if (settings.consider_shrink()) {
      if (maybe_shrink()) did_resize = true;
    }
    if (PREDICT_FALSE(num_elements >=
                      std::numeric_limits<size_type>::max() - delta)) {
      hashtable_internal::DenseFatal(686, "Growing hashtable overflows size_type");
    }
    if (bucket_count() >= HT_MIN_BUCKETS &&
        num_elements + delta <= settings.enlarge_threshold()) {
      return did_resize;
    }
    return grow_for(delta) || did_resize;
  }

  bool maybe_shrink() {
    VORL_DENSEHASHTABLE_ASSERT(647, num_elements >= num_deleted,
                               "num_elements >= num_deleted");
    VORL_DENSEHASHTABLE_ASSERT(648, (bucket_count() & (bucket_count() - 1)) == 0,
                               "(bucket_count() & (bucket_count()-1)) == 0");
    VORL_DENSEHASHTABLE_ASSERT(649, bucket_count() >= HT_MIN_BUCKETS,
                               "bucket_count() >= HT_MIN_BUCKETS");
    bool retval = false;
    const size_type num_remain = num_elements - num_deleted;
    const size_type shrink_threshold = settings.shrink_threshold();
    if (shrink_threshold > 0 && num_remain < shrink_threshold &&
        bucket_count() > HT_DEFAULT_STARTING_BUCKETS) {
      const float shrink_factor = settings.shrink_factor();
      size_type sz = bucket_count() / 2;
      while (sz > HT_DEFAULT_STARTING_BUCKETS &&
             static_cast<float>(num_remain) <
                 static_cast<float>(sz) * shrink_factor) {
        sz /= 2;
      }
      rebucket(sz);
      retval = true;
    }
    settings.set_consider_shrink(false);
    return retval;
  }

  // Moves the live entries into a new array of new_num_buckets buckets.
  // Before set_empty_key it only records the count.
  void rebucket(size_type new_num_buckets) {
    if (table == nullptr) {
      num_buckets = new_num_buckets;
      return;
    }
    VORL_DENSEHASHTABLE_ASSERT(782, settings.use_empty(),
                               "settings.use_empty()");
    VORL_DENSEHASHTABLE_ASSERT(
        783, (new_num_buckets & (new_num_buckets - 1)) == 0,
        "(new_num_buckets & (new_num_buckets - 1)) == 0");
    pointer new_table = allocate_buckets(new_num_buckets);
    fill_range_with_empty(new_table, new_table + new_num_buckets);
    copy_elements(std::make_move_iterator(begin()),
                  std::make_move_iterator(end()), new_table, new_num_buckets);
    destroy_buckets(0, num_buckets);
    get_internal_allocator().deallocate(table, num_buckets);
    table = new_table;
    num_buckets = new_num_buckets;
    VORL_DENSEHASHTABLE_ASSERT(801, num_elements >= num_deleted,
                               "num_elements >= num_deleted");
    num_elements -= num_deleted;
    num_deleted = 0;
    settings.reset_thresholds(bucket_count());
    settings.inc_num_ht_copies();
  }

  // Replaces this table's contents with ht's live values.
  void copy_from(const dense_hashtable& ht, size_type min_buckets_wanted) {
    const size_type ht_size = ht.size();
    clear_to_size(settings.min_buckets(ht_size, min_buckets_wanted));
    copy_elements(ht.begin(), ht.end(), table, bucket_count());
    num_elements = ht_size;
    settings.inc_num_ht_copies();
  }

  // Places each value of [first, last), distinct keys from one table, at the
  // first empty bucket of its probe path in dest, which holds only empty
  // buckets. Copies or moves as the iterators yield.
  template <class Iter>
  void copy_elements(Iter first, Iter last, pointer dest,
                     size_type dest_bucket_count) {
    VORL_DENSEHASHTABLE_ASSERT(
        745, (dest_bucket_count & (dest_bucket_count - 1)) == 0,
        "(dest_bucket_count & (dest_bucket_count - 1)) == 0");
    const size_type mask = dest_bucket_count - 1;
    for (; first != last; ++first) {
      size_type num_probes = 0;
      size_type bucknum = hash(get_key(*first)) & mask;
      while (!test_empty(bucknum, dest)) {
        ++num_probes;
        VORL_DENSEHASHTABLE_ASSERT(
            759, num_probes < dest_bucket_count,
            "num_probes < dest_bucket_count && \"Hashtable is full: an error "
            "in key_equal<> or hash<>\"");
        bucknum = (bucknum + num_probes) & mask;
      }
      set_value(&dest[bucknum], *first);
    }
  }

  // ---- Bucket primitives.

  // Constructs an empty bucket in each slot of raw storage.
  void fill_range_with_empty(pointer first, pointer last) {
    for (; first != last; ++first) {
      new (first) value_type();
      set_key(first, key_info.empty);
    }
  }
  void destroy_buckets(size_type first, size_type last) {
    for (; first != last; ++first) table[first].~value_type();
  }
  static void set_value(pointer dst, const_reference src) {
    dst->~value_type();
    new (dst) value_type(src);
  }
  static void set_value(pointer dst, value_type&& src) {
    dst->~value_type();
    new (dst) value_type(std::move(src));
  }

  // New raw storage for the table; the contents are not kept.
  void resize_table(size_type /*old_size*/, size_type new_size,
                    std::true_type) {
    check_bucket_count(new_size);
    table = get_internal_allocator().realloc_or_die(table, new_size);
  }
  void resize_table(size_type old_size, size_type new_size, std::false_type) {
    get_internal_allocator().deallocate(table, old_size);
    table = allocate_buckets(new_size);
  }

  alloc_impl<value_alloc_type>& get_internal_allocator() { return key_info; }
  const alloc_impl<value_alloc_type>& get_internal_allocator() const {
    return key_info;
  }

 private:
  // Tests read the counters and settings through this peer.
  friend class DenseHashtableTestPeer;

  template <class ForwardIterator>
  void insert(ForwardIterator f, ForwardIterator l, std::forward_iterator_tag) {
    const size_type n = static_cast<size_type>(std::distance(f, l));
    if (PREDICT_FALSE(n >= std::numeric_limits<size_type>::max())) {
      hashtable_internal::DenseDistanceOverflows(n);
    }
    resize_delta(n);
    for (size_type i = n; i > 0; --i, ++f) insert_noresize(*f);
  }

  // Adds the entries of a run to a table whose threshold they pass:
  // min_buckets and the float arithmetic live off the insertion path.
  ATTRIBUTE_NOINLINE bool grow_for(size_type delta) {
    const size_type needed_size = settings.min_buckets(num_elements + delta, 0);
    if (needed_size <= bucket_count()) return false;
    size_type resize_to = settings.min_buckets(
        num_elements - num_deleted + delta, bucket_count());
    if (resize_to < needed_size &&
        resize_to < (std::numeric_limits<size_type>::max() >> 1)) {
      // Purging the deleted buckets alone would leave the table due to grow
      // again soon after.
      const size_type target = settings.shrink_size(resize_to * 2);
      if (num_elements - num_deleted + delta >= target) resize_to *= 2;
    }
    rebucket(resize_to);
    return true;
  }

  // Counts past max_size() would overflow the byte size of the array.
  void check_bucket_count(size_type n) const {
    if (PREDICT_FALSE(n > max_size())) {
      hashtable_internal::DenseAllocationFailed(n, sizeof(value_type));
    }
  }

  pointer allocate_buckets(size_type n) {
    check_bucket_count(n);
    pointer p = get_internal_allocator().allocate(n);
    if (PREDICT_FALSE(p == nullptr)) {
      hashtable_internal::DenseAllocationFailed(n, sizeof(value_type));
    }
    return p;
  }

  // Iterating needs the empty key; a table without its bucket array has
  // none, and says so as the first bucket test would.
  void assert_use_empty() const {
    VORL_DENSEHASHTABLE_ASSERT(552, settings.use_empty(),
                               "settings.use_empty()");
  }

  // One past the last bucket; null while there is no array.
  pointer table_end() const {
    return table == nullptr ? nullptr : table + num_buckets;
  }

  Settings settings;
  KeyInfo key_info;
  size_type num_deleted;   // buckets holding the deleted key
  size_type num_elements;  // live and deleted buckets
  size_type num_buckets;
  pointer table;           // null until set_empty_key
};

#endif  // UTIL_VORL_DENSEHASHTABLE_H_
