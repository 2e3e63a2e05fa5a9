// sparsetable: an array of fixed logical length whose unoccupied positions
// cost almost nothing. Positions are cut into groups of GROUP_SIZE (48);
// each sparsegroup keeps an occupancy bitmap and a packed array holding only
// the occupied positions' values, in position order, resized by exactly one
// element on every insertion and removal (no spare capacity: memory is the
// point). It is the bucket array of sparse_hashtable.
//
//   sparsetable<uint64, 48, libc_allocator_with_realloc<uint64>> t(100);
//   t.set(40, 7);
//   if (t.test(40)) Use(t.unsafe_get(40));
//
// The values are moved with byte copies around realloc, so T must survive
// a byte copy (integers and pointers do). Not thread-safe: the owning table
// serialises access.
#ifndef UTIL_VORL_SPARSETABLE_H_
#define UTIL_VORL_SPARSETABLE_H_

#include <stddef.h>
#include <string.h>

#include <type_traits>
#include <vector>

#include "base/integral_types.h"
#include "util/vorl/hashtable_common.h"
#include "util/vorl/libc_allocator_with_realloc.h"

#define VORL_SPARSETABLE_ASSERT(line, cond, text) \
  VORL_HASHTABLE_ASSERT("util/vorl/sparsetable", line, cond, text)

namespace hashtable_internal {

// Fatal ends of the sparse groups' allocations, out of line.
[[noreturn]] ATTRIBUTE_COLD void SparseAllocateGroupFailed(uint64 n);
[[noreturn]] ATTRIBUTE_COLD void SparseReallocFailed(uint64 n, const void* ptr);

// Entry c is the number of set bits of byte c.
extern const uint8 bits_in[256];

}  // namespace hashtable_internal

// Walks every position of one group, occupied or not.
template <class tabletype>
class table_iterator {
 public:
  table_iterator(tabletype* tb, uint16 p) : table(tb), pos(p) { check(); }
  table_iterator& operator++() {
    ++pos;
    check();
    return *this;
  }
  table_iterator& operator+=(uint16 n) {
    pos += n;
    check();
    return *this;
  }
  table_iterator operator+(int16 n) const {
    table_iterator copy(*this);
    copy += static_cast<uint16>(n);
    return copy;
  }
  bool operator==(const table_iterator& it) const { return table == it.table && pos == it.pos; }
  bool operator!=(const table_iterator& it) const { return !(*this == it); }

  void check() const {
    VORL_SPARSETABLE_ASSERT(421, table, "table");
    VORL_SPARSETABLE_ASSERT(422, pos <= table->size(), "pos <= table->size()");
  }

  tabletype* table;
  uint16 pos;
};

// The table-wide walk over occupied positions. kDestructive frees each
// group's packed array once the walk has left it; kConst is the read-only
// form.
template <class containertype, bool kConst, bool kDestructive, int kLine>
class sparse_two_d_iterator {
  typedef std::conditional_t<kConst, typename containertype::const_iterator,
                             typename containertype::iterator>
      row_iterator;
  typedef typename containertype::value_type group_type;
  typedef std::conditional_t<kConst, const typename group_type::value_type,
                             typename group_type::value_type>
      value_type;

 public:
  sparse_two_d_iterator(row_iterator begin, row_iterator end, row_iterator curr)
      : row_begin(begin), row_end(end), row_current(curr), col_current(nullptr) {
    if (row_current != row_end) {
      col_current = row_current->nonempty_begin();
      advance_past_end();
    }
  }
  sparse_two_d_iterator(row_iterator begin, row_iterator end, row_iterator curr,
                        value_type* col)
      : row_begin(begin), row_end(end), row_current(curr), col_current(col) {
    advance_past_end();
  }
  // A read-only iterator from a plain one.
  template <bool kOtherConst, int kOtherLine,
            typename = std::enable_if_t<kConst && !kOtherConst && !kDestructive>>
  sparse_two_d_iterator(
      const sparse_two_d_iterator<containertype, kOtherConst, false, kOtherLine>& it)
      : row_begin(it.row_begin),
        row_end(it.row_end),
        row_current(it.row_current),
        col_current(it.col_current) {}

  value_type& operator*() const { return *col_current; }
  value_type* operator->() const { return col_current; }

  sparse_two_d_iterator& operator++() {
    VORL_SPARSETABLE_ASSERT(kLine, row_current != row_end, "row_current != row_end");
    ++col_current;
    advance_past_end();
    return *this;
  }

  bool operator==(const sparse_two_d_iterator& it) const {
    return row_begin == it.row_begin && row_end == it.row_end &&
           row_current == it.row_current &&
           (row_current == row_end || col_current == it.col_current);
  }
  bool operator!=(const sparse_two_d_iterator& it) const { return !(*this == it); }

  row_iterator row_begin;
  row_iterator row_end;
  row_iterator row_current;
  value_type* col_current;

 private:
  void advance_past_end() {
    while (row_current != row_end && col_current == row_current->nonempty_end()) {
      if constexpr (kDestructive) row_current->clear();
      ++row_current;
      if (row_current == row_end) return;
      col_current = row_current->nonempty_begin();
    }
  }
};

template <class containertype>
using two_d_iterator = sparse_two_d_iterator<containertype, false, false, 639>;
template <class containertype>
using const_two_d_iterator = sparse_two_d_iterator<containertype, true, false, 730>;
template <class containertype>
using destructive_two_d_iterator = sparse_two_d_iterator<containertype, false, true, 816>;

// GROUP_SIZE positions: a bitmap and a packed array of the occupied ones.
template <class T, uint16 GROUP_SIZE, class Alloc>
class sparsegroup {
  static_assert(std::is_trivially_copyable_v<T>,
                "values are moved by byte copies around realloc");

 public:
  typedef T value_type;
  typedef uint16 size_type;
  typedef table_iterator<sparsegroup> iterator;
  typedef table_iterator<const sparsegroup> const_iterator;

  explicit sparsegroup(const Alloc& a = Alloc()) : group(nullptr), settings(a) {
    memset(bitmap, 0, sizeof(bitmap));
  }
  sparsegroup(const sparsegroup& x) : group(nullptr), settings(x.settings) {
    if (settings.num_buckets != 0) {
      group = allocate_group(x.settings.num_buckets);
      for (size_type i = 0; i < x.settings.num_buckets; ++i) new (group + i) T(x.group[i]);
    }
    memcpy(bitmap, x.bitmap, sizeof(bitmap));
  }
  sparsegroup& operator=(const sparsegroup& x) {
    if (&x == this) return *this;
    if (x.settings.num_buckets == 0) {
      free_group();
    } else {
      T* p = allocate_group(x.settings.num_buckets);
      for (size_type i = 0; i < x.settings.num_buckets; ++i) new (p + i) T(x.group[i]);
      free_group();
      group = p;
    }
    memcpy(bitmap, x.bitmap, sizeof(bitmap));
    settings.num_buckets = x.settings.num_buckets;
    return *this;
  }
  ~sparsegroup() { free_group(); }

  size_type size() const { return GROUP_SIZE; }
  size_type num_nonempty() const { return settings.num_buckets; }
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size()); }
  T* nonempty_begin() { return group; }
  T* nonempty_end() { return group + settings.num_buckets; }
  const T* nonempty_begin() const { return group; }
  const T* nonempty_end() const { return group + settings.num_buckets; }

  static size_type charbit(size_type i) { return i >> 3; }
  static size_type modbit(size_type i) { return 1 << (i & 7); }
  int bmtest(size_type i) const { return bitmap[charbit(i)] & modbit(i); }
  void bmset(size_type i) { bitmap[charbit(i)] |= modbit(i); }
  void bmclear(size_type i) { bitmap[charbit(i)] &= ~modbit(i); }

  static size_type bits_in_char(unsigned char c) { return hashtable_internal::bits_in[c]; }

  // The index in group of position pos: the occupied positions below it.
  static size_type pos_to_offset(const unsigned char* bm, size_type pos) {
    size_type retval = 0;
    for (; pos > 8; pos -= 8) retval += bits_in_char(*bm++);
    return retval + bits_in_char(*bm & ((1 << pos) - 1));
  }
  size_type pos_to_offset(size_type pos) const { return pos_to_offset(bitmap, pos); }

  bool test(size_type i) const { return bmtest(i) != 0; }

  const T& unsafe_get(size_type i) const {
    VORL_SPARSETABLE_ASSERT(1138, bmtest(i), "bmtest(i)");
    return group[pos_to_offset(bitmap, i)];
  }

  T& set(size_type i, const T& val) {
    const size_type offset = pos_to_offset(bitmap, i);
    if (!bmtest(i)) {
      set_aux(offset);
      ++settings.num_buckets;
      bmset(i);
    }
    group[offset] = val;
    return group[offset];
  }

  void erase(size_type i) {
    if (!bmtest(i)) return;
    const size_type offset = pos_to_offset(bitmap, i);
    if (settings.num_buckets == 1) {
      free_group();
    } else {
      erase_aux(offset);
    }
    --settings.num_buckets;
    bmclear(i);
  }
  void erase(iterator pos) { erase(pos.pos); }
  void erase(iterator start_it, iterator end_it) {
    for (; start_it != end_it; ++start_it) erase(start_it);
  }

  void clear() {
    free_group();
    memset(bitmap, 0, sizeof(bitmap));
    settings.num_buckets = 0;
  }

  // The allocator plus realloc_or_die.
  class alloc_impl : public Alloc {
   public:
    explicit alloc_impl(const Alloc& a) : Alloc(a) {}
    T* realloc_or_die(T* ptr, size_t n) {
      T* retval = this->reallocate(ptr, n);
      if (PREDICT_FALSE(retval == nullptr)) hashtable_internal::SparseReallocFailed(n, ptr);
      return retval;
    }
  };

 private:
  T* allocate_group(size_type n) {
    T* retval = settings.allocate(n);
    if (PREDICT_FALSE(retval == nullptr)) hashtable_internal::SparseAllocateGroupFailed(n);
    return retval;
  }
  void free_group() {
    if (group == nullptr) return;
    for (size_type i = 0; i < settings.num_buckets; ++i) group[i].~T();
    settings.deallocate(group, settings.num_buckets);
    group = nullptr;
  }
  void set_aux(size_type offset) {
    group = settings.realloc_or_die(group, settings.num_buckets + 1);
    for (size_type i = settings.num_buckets; i > offset; --i) {
      memcpy(static_cast<void*>(group + i), group + i - 1, sizeof(T));
    }
  }
  void erase_aux(size_type offset) {
    VORL_SPARSETABLE_ASSERT(1237, settings.num_buckets > 0, "settings.num_buckets > 0");
    for (size_type i = offset; i + 1 < settings.num_buckets; ++i) {
      memcpy(static_cast<void*>(group + i), group + i + 1, sizeof(T));
    }
    group = settings.realloc_or_die(group, settings.num_buckets - 1);
  }

  struct Settings : public alloc_impl {
    explicit Settings(const Alloc& a) : alloc_impl(a), num_buckets(0) {}
    size_type num_buckets;
  };

  T* group;
  Settings settings;
  unsigned char bitmap[(GROUP_SIZE - 1) / 8 + 1];
};

// A fixed-length array of positions, stored as groups of GROUP_SIZE.
template <class T, uint16 GROUP_SIZE, class Alloc>
class sparsetable {
 public:
  typedef T value_type;
  typedef size_t size_type;
  typedef sparsegroup<T, GROUP_SIZE, Alloc> group_type;
  typedef typename std::allocator_traits<Alloc>::template rebind_alloc<group_type>
      group_alloc_type;
  typedef std::vector<group_type, group_alloc_type> group_vector_type;
  typedef two_d_iterator<group_vector_type> nonempty_iterator;
  typedef const_two_d_iterator<group_vector_type> const_nonempty_iterator;
  typedef destructive_two_d_iterator<group_vector_type> destructive_iterator;

  explicit sparsetable(size_type sz = 0, const Alloc& a = Alloc())
      : groups(group_alloc_type(a)), settings(a, sz) {
    groups.resize(num_groups(sz), group_type(a));
  }

  void swap(sparsetable& other) {
    groups.swap(other.groups);
    std::swap(settings.table_size, other.settings.table_size);
    std::swap(settings.num_buckets, other.settings.num_buckets);
  }

  size_type size() const { return settings.table_size; }
  size_type num_nonempty() const { return settings.num_buckets; }
  size_type max_size() const { return settings.max_size(); }
  Alloc get_allocator() const { return Alloc(settings); }
  // The groups, for memory accounting.
  const group_vector_type& all_groups() const { return groups; }

  static size_type num_groups(size_type num) {
    return num == 0 ? 0 : ((num - 1) / GROUP_SIZE) + 1;
  }
  static size_type group_num(size_type i) { return i / GROUP_SIZE; }
  static uint16 pos_in_group(size_type i) { return static_cast<uint16>(i % GROUP_SIZE); }
  group_type& which_group(size_type i) { return groups[group_num(i)]; }
  const group_type& which_group(size_type i) const { return groups[group_num(i)]; }

  bool test(size_type i) const {
    VORL_SPARSETABLE_ASSERT(1678, i < settings.table_size, "i < settings.table_size");
    return which_group(i).test(pos_in_group(i));
  }
  const T& unsafe_get(size_type i) const {
    VORL_SPARSETABLE_ASSERT(1699, i < settings.table_size, "i < settings.table_size");
    VORL_SPARSETABLE_ASSERT(1700, test(i), "test(i)");
    return which_group(i).unsafe_get(pos_in_group(i));
  }

  T& set(size_type i, const T& val) {
    VORL_SPARSETABLE_ASSERT(1754, i < settings.table_size, "i < settings.table_size");
    group_type& g = which_group(i);
    const uint16 before = g.num_nonempty();
    T& stored = g.set(pos_in_group(i), val);
    settings.num_buckets += g.num_nonempty();
    settings.num_buckets -= before;
    return stored;
  }

  nonempty_iterator get_iter(size_type i) {
    VORL_SPARSETABLE_ASSERT(1733, test(i), "test(i)");
    group_type& g = which_group(i);
    return nonempty_iterator(groups.begin(), groups.end(), groups.begin() + group_num(i),
                             g.nonempty_begin() + g.pos_to_offset(pos_in_group(i)));
  }
  const_nonempty_iterator get_iter(size_type i) const {
    VORL_SPARSETABLE_ASSERT(1724, test(i), "test(i)");
    const group_type& g = which_group(i);
    return const_nonempty_iterator(groups.begin(), groups.end(), groups.begin() + group_num(i),
                                   g.nonempty_begin() + g.pos_to_offset(pos_in_group(i)));
  }
  nonempty_iterator nonempty_begin() {
    return nonempty_iterator(groups.begin(), groups.end(), groups.begin());
  }
  nonempty_iterator nonempty_end() {
    return nonempty_iterator(groups.begin(), groups.end(), groups.end());
  }
  const_nonempty_iterator nonempty_end() const {
    return const_nonempty_iterator(groups.begin(), groups.end(), groups.end());
  }
  destructive_iterator destructive_begin() {
    return destructive_iterator(groups.begin(), groups.end(), groups.begin());
  }
  destructive_iterator destructive_end() {
    return destructive_iterator(groups.begin(), groups.end(), groups.end());
  }

  void resize(size_type new_size) {
    groups.resize(num_groups(new_size), group_type(get_allocator()));
    if (new_size < settings.table_size) {
      if (pos_in_group(new_size) > 0) {
        group_type& last = groups.back();
        last.erase(last.begin() + static_cast<int16>(pos_in_group(new_size)), last.end());
      }
      settings.num_buckets = 0;
      for (const group_type& g : groups) settings.num_buckets += g.num_nonempty();
    }
    settings.table_size = new_size;
  }

  void clear() {
    for (group_type& g : groups) g.clear();
    settings.num_buckets = 0;
  }

 private:
  struct Settings : public Alloc {
    Settings(const Alloc& a, size_type sz) : Alloc(a), table_size(sz), num_buckets(0) {}
    size_type table_size;
    size_type num_buckets;
  };

  group_vector_type groups;
  Settings settings;
};

#endif  // UTIL_VORL_SPARSETABLE_H_
