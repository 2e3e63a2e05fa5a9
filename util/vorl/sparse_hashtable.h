// sparse_hashtable: the memory-frugal open-addressing hash table. Its
// buckets are a sparsetable, so an unoccupied bucket costs a few bits; a
// bucket is empty when its position is unoccupied (no empty key is needed).
// Probing is triangular over power-of-two bucket counts, and the resize
// policy is that of sh_hashtable_settings (grow above 0.8, shrink below
// 0.32). Erased entries stay in their buckets, overwritten with the deleted
// key (set_deleted_key must come first), until the next rebuild.
//
// Only tables keyed by C strings log the resizes of tables of 1,048,576
// buckets or more. Not thread-safe: the owner serialises every call. Any
// insertion, resize or set_deleted_key may rebuild the buckets and ends the
// use of earlier iterators.
#ifndef UTIL_VORL_SPARSE_HASHTABLE_H_
#define UTIL_VORL_SPARSE_HASHTABLE_H_

#include <stddef.h>

#include <limits>
#include <type_traits>
#include <utility>

#include "base/integral_types.h"
#include "util/vorl/hashtable_common.h"
#include "util/vorl/sparsetable.h"

#define VORL_SPARSE_HASHTABLE_ASSERT(line, cond, text) \
  VORL_HASHTABLE_ASSERT("util/vorl/sparse_hashtable", line, cond, text)

namespace hashtable_internal {

// Fatal lines of the sparse table, out of line.
[[noreturn]] ATTRIBUTE_COLD void SparseFatal(int line, const char* text);
[[noreturn]] ATTRIBUTE_COLD void SparseDeletedKeyUnset(const char* caller);
// The large-table resize lines; each flushes the log files.
void SparseLogResizing(uint64 from, uint64 to);
void SparseLogDoneResizing(uint64 to);
void SparseLogShrinking(uint64 from, uint64 to);

}  // namespace hashtable_internal

// Whether tables of Key log the resizes of large tables: only the tables
// of C strings do.
template <class Key>
struct sparse_hashtable_logs_resizes : std::is_same<Key, const char*> {};

template <class Value, class Key, class HashFcn, class ExtractKey, class SetKey, class EqualKey,
          class Alloc>
class sparse_hashtable;

// Iterators over the live entries; deleted entries are skipped.
template <class Table, class TwoD>
class sparse_hashtable_iterator_base {
 public:
  typedef std::remove_reference_t<decltype(*std::declval<TwoD>())> value_type;

  sparse_hashtable_iterator_base(Table* h, TwoD it, TwoD it_end) : ht(h), pos(it), end(it_end) {
    advance_past_deleted();
  }
  // A read-only iterator from a plain one.
  template <class OtherTable, class OtherTwoD>
  sparse_hashtable_iterator_base(const sparse_hashtable_iterator_base<OtherTable, OtherTwoD>& it)
      : ht(it.ht), pos(it.pos), end(it.end) {}

  value_type& operator*() const { return *pos; }
  value_type* operator->() const { return &*pos; }
  sparse_hashtable_iterator_base& operator++() {
    VORL_SPARSE_HASHTABLE_ASSERT(342, pos != end, "pos != end");
    ++pos;
    advance_past_deleted();
    return *this;
  }
  bool operator==(const sparse_hashtable_iterator_base& it) const { return pos == it.pos; }
  bool operator!=(const sparse_hashtable_iterator_base& it) const { return pos != it.pos; }

  void advance_past_deleted() {
    while (pos != end && ht->test_deleted(*this)) ++pos;
  }

  Table* ht;
  TwoD pos;
  TwoD end;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class SetKey, class EqualKey,
          class Alloc>
class sparse_hashtable {
 public:
  typedef Key key_type;
  typedef Value value_type;
  typedef HashFcn hasher;
  typedef EqualKey key_equal;
  typedef size_t size_type;
  typedef typename std::allocator_traits<Alloc>::template rebind_alloc<Value> value_alloc_type;
  typedef sparsetable<Value, 48, value_alloc_type> Table;

  typedef sparse_hashtable_iterator_base<sparse_hashtable, typename Table::nonempty_iterator>
      iterator;
  typedef sparse_hashtable_iterator_base<const sparse_hashtable,
                                         typename Table::const_nonempty_iterator>
      const_iterator;
  typedef sparse_hashtable_iterator_base<sparse_hashtable, typename Table::destructive_iterator>
      destructive_iterator;

  static constexpr size_type HT_MIN_BUCKETS = 4;
  static constexpr size_type HT_DEFAULT_STARTING_BUCKETS = 32;
  static constexpr size_type ILLEGAL_BUCKET = size_type(-1);

  enum MoveDontCopyT { MoveToFit, MoveSameSize };

  explicit sparse_hashtable(size_type expected_max_items_in_table = 0,
                            const HashFcn& hf = HashFcn(), const EqualKey& eql = EqualKey(),
                            const ExtractKey& ext = ExtractKey(), const SetKey& set = SetKey(),
                            const Alloc& alloc = Alloc())
      : settings(hf),
        key_info(ext, set, eql),
        num_deleted(0),
        table(expected_max_items_in_table == 0
                  ? HT_DEFAULT_STARTING_BUCKETS
                  : settings.min_buckets(expected_max_items_in_table, 0),
              value_alloc_type(alloc)) {
    settings.reset_thresholds(bucket_count());
  }

  // Builds a table from ht's live entries and leaves ht's groups emptied.
  sparse_hashtable(MoveDontCopyT mover, sparse_hashtable& ht,
                   size_type min_buckets_wanted = HT_DEFAULT_STARTING_BUCKETS)
      : settings(ht.settings),
        key_info(ht.key_info),
        num_deleted(0),
        table(0, ht.table.get_allocator()) {
    settings.reset_thresholds(bucket_count());
    move_from(mover, ht, min_buckets_wanted);
  }

  sparse_hashtable(const sparse_hashtable&) = delete;
  sparse_hashtable& operator=(const sparse_hashtable&) = delete;

  void swap(sparse_hashtable& ht) {
    std::swap(settings, ht.settings);
    std::swap(key_info, ht.key_info);
    std::swap(num_deleted, ht.num_deleted);
    table.swap(ht.table);
    settings.reset_thresholds(bucket_count());
    ht.settings.reset_thresholds(ht.bucket_count());
  }

  size_type size() const { return table.num_nonempty() - num_deleted; }
  bool empty() const { return size() == 0; }
  size_type bucket_count() const { return table.size(); }
  size_type max_size() const { return table.max_size(); }
  size_type num_deleted_entries() const { return num_deleted; }
  const Table& buckets() const { return table; }
  // The thresholds and factors, for tests and tuning.
  size_type enlarge_threshold() const { return settings.enlarge_threshold(); }
  size_type shrink_threshold() const { return settings.shrink_threshold(); }

  iterator end() { return iterator(this, table.nonempty_end(), table.nonempty_end()); }
  const_iterator end() const {
    return const_iterator(this, table.nonempty_end(), table.nonempty_end());
  }
  destructive_iterator destructive_begin() {
    return destructive_iterator(this, table.destructive_begin(), table.destructive_end());
  }
  destructive_iterator destructive_end() {
    return destructive_iterator(this, table.destructive_end(), table.destructive_end());
  }

  void set_deleted_key(const key_type& key) {
    squash_deleted();
    settings.set_use_deleted(true);
    key_info.delkey = key;
  }

  bool test_deleted(size_type bucknum) const {
    VORL_SPARSE_HASHTABLE_ASSERT(537, settings.use_deleted() || num_deleted == 0,
                                "settings.use_deleted() || num_deleted == 0");
    return num_deleted > 0 && table.test(bucknum) &&
           test_deleted_key(get_key(table.unsafe_get(bucknum)));
  }
  template <class It>
  bool test_deleted(const It& it) const {
    VORL_SPARSE_HASHTABLE_ASSERT(543, settings.use_deleted() || num_deleted == 0,
                                "settings.use_deleted() || num_deleted == 0");
    return num_deleted > 0 && test_deleted_key(get_key(*it.pos));
  }

  const_iterator find(const key_type& key) const {
    if (size() == 0) return end();
    const std::pair<size_type, size_type> pos = find_position(key);
    if (pos.first == ILLEGAL_BUCKET) return end();
    return const_iterator(this, table.get_iter(pos.first), table.nonempty_end());
  }
  size_type count(const key_type& key) const {
    return find_position(key).first == ILLEGAL_BUCKET ? 0 : 1;
  }

  std::pair<iterator, bool> insert(const value_type& obj) {
    resize_delta(1);
    return insert_noresize(obj);
  }

  void erase(const const_iterator& pos) {
    // Against the const end, so that one comparison operator applies.
    if (pos == std::as_const(*this).end()) return;
    if (set_deleted(pos)) {
      ++num_deleted;
      settings.set_consider_shrink(true);
    }
  }

  void resize(size_type req_elements) {
    if (settings.consider_shrink() || req_elements == 0) maybe_shrink();
    if (req_elements > table.num_nonempty()) resize_delta(req_elements - table.num_nonempty());
  }

  void clear() {
    if (!empty() || num_deleted != 0) table.clear();
    settings.reset_thresholds(bucket_count());
    num_deleted = 0;
  }

 private:
  struct Settings : public sh_hashtable_settings<Key, HashFcn, size_type, HT_MIN_BUCKETS> {
    explicit Settings(const HashFcn& hf)
        : sh_hashtable_settings<Key, HashFcn, size_type, HT_MIN_BUCKETS>(hf, 0.8f, 0.32f) {}
  };
  struct KeyInfo : public ExtractKey, public SetKey, public EqualKey {
    KeyInfo(const ExtractKey& ek, const SetKey& sk, const EqualKey& eq)
        : ExtractKey(ek), SetKey(sk), EqualKey(eq), delkey() {}
    key_type delkey;
  };

  size_type hash(const key_type& v) const { return settings.hash(v); }
  bool equals(const key_type& a, const key_type& b) const {
    return static_cast<const EqualKey&>(key_info)(a, b);
  }
  key_type get_key(const value_type& v) const {
    return static_cast<const ExtractKey&>(key_info)(v);
  }
  void set_key(value_type* v, const key_type& k) const {
    static_cast<const SetKey&>(key_info)(v, k);
  }

  bool test_deleted_key(const key_type& key) const {
    VORL_SPARSE_HASHTABLE_ASSERT(512, num_deleted > 0, "num_deleted > 0");
    return equals(key_info.delkey, key);
  }

  void squash_deleted() {
    if (num_deleted) {
      sparse_hashtable tmp(MoveSameSize, *this, bucket_count());
      swap(tmp);
    }
    VORL_SPARSE_HASHTABLE_ASSERT(505, num_deleted == 0, "num_deleted == 0");
  }

  void check_use_deleted(const char* caller) const {
    if (!settings.use_deleted()) hashtable_internal::SparseDeletedKeyUnset(caller);
  }

  bool set_deleted(const const_iterator& it) {
    check_use_deleted("set_deleted()");
    const bool was_deleted = test_deleted(it);
    set_key(const_cast<value_type*>(&*it), key_info.delkey);
    return !was_deleted;
  }

  std::pair<size_type, size_type> find_position(const key_type& key) const {
    size_type num_probes = 0;
    const size_type bucket_count_minus_one = bucket_count() - 1;
    size_type bucknum = hash(key) & bucket_count_minus_one;
    size_type insert_pos = ILLEGAL_BUCKET;
    while (table.test(bucknum)) {
      if (test_deleted(bucknum)) {
        if (insert_pos == ILLEGAL_BUCKET) insert_pos = bucknum;
      } else if (equals(key, get_key(table.unsafe_get(bucknum)))) {
        return std::pair<size_type, size_type>(bucknum, ILLEGAL_BUCKET);
      }
      ++num_probes;
      bucknum = (bucknum + num_probes) & bucket_count_minus_one;
      VORL_SPARSE_HASHTABLE_ASSERT(
          942, num_probes < bucket_count(),
          "num_probes < bucket_count() && \"Hashtable is full: an error in key_equal<> or "
          "hash<>\"");
    }
    return std::pair<size_type, size_type>(ILLEGAL_BUCKET,
                                           insert_pos == ILLEGAL_BUCKET ? bucknum : insert_pos);
  }

  iterator insert_at(const value_type& obj, size_type pos) {
    if (size() >= max_size()) hashtable_internal::SparseFatal(1045, "size will exceed max_size");
    if (test_deleted(pos)) {
      VORL_SPARSE_HASHTABLE_ASSERT(1052, num_deleted > 0, "num_deleted > 0");
      --num_deleted;
    }
    table.set(pos, obj);
    return iterator(this, table.get_iter(pos), table.nonempty_end());
  }

  std::pair<iterator, bool> insert_noresize(const value_type& obj) {
    VORL_SPARSE_HASHTABLE_ASSERT(
        1063, (!settings.use_deleted() || !equals(get_key(obj), key_info.delkey)),
        "(!settings.use_deleted() || !equals(get_key(obj), key_info.delkey)) && \"Inserting "
        "the deleted key\"");
    const std::pair<size_type, size_type> pos = find_position(get_key(obj));
    if (pos.first != ILLEGAL_BUCKET) {
      return std::pair<iterator, bool>(
          iterator(this, table.get_iter(pos.first), table.nonempty_end()), false);
    }
    return std::pair<iterator, bool>(insert_at(obj, pos.second), true);
  }

  bool maybe_shrink() {
    VORL_SPARSE_HASHTABLE_ASSERT(623, table.num_nonempty() >= num_deleted,
                                "table.num_nonempty() >= num_deleted");
    VORL_SPARSE_HASHTABLE_ASSERT(624, (bucket_count() & (bucket_count() - 1)) == 0,
                                "(bucket_count() & (bucket_count()-1)) == 0");
    VORL_SPARSE_HASHTABLE_ASSERT(625, bucket_count() >= HT_MIN_BUCKETS,
                                "bucket_count() >= HT_MIN_BUCKETS");
    bool retval = false;
    const size_type num_remain = table.num_nonempty() - num_deleted;
    const size_type shrink_threshold = settings.shrink_threshold();
    if (shrink_threshold > 0 && num_remain < shrink_threshold &&
        bucket_count() > HT_DEFAULT_STARTING_BUCKETS) {
      size_type sz = bucket_count() / 2;
      while (sz > HT_DEFAULT_STARTING_BUCKETS && num_remain < settings.shrink_size(sz)) sz /= 2;
      if (kLogsResizes && bucket_count() >= kLogResizesFrom) {
        hashtable_internal::SparseLogShrinking(bucket_count(), sz);
      }
      sparse_hashtable tmp(MoveToFit, *this, sz);
      swap(tmp);
      retval = true;
    }
    settings.set_consider_shrink(false);
    return retval;
  }

  bool resize_delta(size_type delta) {
    bool did_resize = false;
    if (settings.consider_shrink() && maybe_shrink()) did_resize = true;
    if (table.num_nonempty() >= std::numeric_limits<size_type>::max() - delta) {
      hashtable_internal::SparseFatal(673, "Growing hashtable overflows size_type");
    }
    if (bucket_count() >= HT_MIN_BUCKETS &&
        (table.num_nonempty() + delta) <= settings.enlarge_threshold()) {
      return did_resize;
    }
    const size_type needed_size = settings.min_buckets(table.num_nonempty() + delta, 0);
    if (needed_size <= bucket_count()) return did_resize;
    size_type resize_to =
        settings.min_buckets(table.num_nonempty() - num_deleted + delta, bucket_count());
    if (resize_to < needed_size && resize_to < std::numeric_limits<size_type>::max() / 2) {
      const size_type target = settings.shrink_size(resize_to * 2);
      if (table.num_nonempty() - num_deleted + delta >= target) resize_to *= 2;
    }
    if (kLogsResizes && bucket_count() >= kLogResizesFrom) {
      hashtable_internal::SparseLogResizing(bucket_count(), resize_to);
    }
    sparse_hashtable tmp(MoveToFit, *this, resize_to);
    swap(tmp);
    if (kLogsResizes && bucket_count() >= kLogResizesFrom) {
      hashtable_internal::SparseLogDoneResizing(bucket_count());
    }
    return true;
  }

  void move_from(MoveDontCopyT mover, sparse_hashtable& ht, size_type min_buckets_wanted) {
    clear();
    const size_type resize_to = mover == MoveSameSize
                                    ? ht.bucket_count()
                                    : settings.min_buckets(ht.size(), min_buckets_wanted);
    if (resize_to > bucket_count()) {
      table.resize(resize_to);
      settings.reset_thresholds(bucket_count());
    }
    VORL_SPARSE_HASHTABLE_ASSERT(790, (bucket_count() & (bucket_count() - 1)) == 0,
                                "(bucket_count() & (bucket_count()-1)) == 0");
    const size_type bucket_count_minus_one = bucket_count() - 1;
    for (destructive_iterator it = ht.destructive_begin(); it != ht.destructive_end(); ++it) {
      size_type num_probes = 0;
      size_type bucknum = hash(get_key(*it)) & bucket_count_minus_one;
      while (table.test(bucknum)) {
        ++num_probes;
        VORL_SPARSE_HASHTABLE_ASSERT(
            802, num_probes < bucket_count(),
            "num_probes < bucket_count() && \"Hashtable is full: an error in key_equal<> or "
            "hash<>\"");
        bucknum = (bucknum + num_probes) & bucket_count_minus_one;
      }
      table.set(bucknum, *it);
    }
    settings.inc_num_ht_copies();
  }

  static constexpr bool kLogsResizes = sparse_hashtable_logs_resizes<Key>::value;
  static constexpr size_type kLogResizesFrom = 1048576;

  template <class T, class TwoD>
  friend class sparse_hashtable_iterator_base;

  Settings settings;
  KeyInfo key_info;
  size_type num_deleted;
  Table table;
};

#endif  // UTIL_VORL_SPARSE_HASHTABLE_H_
