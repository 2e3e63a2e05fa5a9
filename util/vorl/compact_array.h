// compact_array<T, A>: a vector of plain, trivially copyable records whose
// own footprint is 16 bytes: a 32-bit header packs the size (at most
// 16777215) and a capacity code, and a pointer holds the element block.
// Below 64 elements the capacity is exactly the size (every insertion
// reallocates, often in place); from 64 on it is a power of two.
//
//   compact_array<DiskRec, libc_allocator_with_realloc<DiskRec>> recs;
//   recs.push_back(rec);
//   recs.erase(recs.begin(), recs.begin() + 2);
//
// Elements move by memmove. A is a reallocating allocator (reallocate(p,
// n)). Not thread-safe: the owner serialises access.
#ifndef UTIL_VORL_COMPACT_ARRAY_H_
#define UTIL_VORL_COMPACT_ARRAY_H_

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "base/integral_types.h"
#include "base/log_message.h"
#include "base/log_severity.h"
#include "base/logging.h"

template <class T, class A>
class compact_array_base {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved by memmove");

 public:
  typedef T value_type;
  typedef uint32 size_type;
  typedef T* iterator;
  typedef const T* const_iterator;

  // The largest size the header can hold.
  static constexpr size_type kMaxSize = 16777215;
  // Elements held in the pointer slot itself: inline storage is not used.
  static constexpr size_type kInlined = 0;

  // The empty state: size 0, capacity 0, no block.
  void Init() {
    header_ = 0;
    inlined_ = 0;
    array_ = nullptr;
  }

  size_type size() const { return header_ & kSizeMask; }
  size_type capacity() const {
    const uint32 code = (header_ >> 24) & 63;
    return (header_ & kExponentBit) != 0 ? (uint32{1} << code) : code;
  }
  bool empty() const { return size() == 0; }

  T& operator[](size_type n) {
    const size_type size_ = size();
    CHECK_LT(n, size_);
    return Array()[n];
  }
  const T& operator[](size_type n) const {
    const size_type size_ = size();
    CHECK_LT(n, size_);
    return ConstArray()[n];
  }

  iterator begin() { return Array(); }
  iterator end() { return Array() + size(); }
  const_iterator begin() const { return ConstArray(); }
  const_iterator end() const { return ConstArray() + size(); }
  T& back() { return Array()[size() - 1]; }
  const T& back() const { return ConstArray()[size() - 1]; }
  T* Array() { return array_; }
  const T* ConstArray() const { return array_; }

  // Appends a copy; at the size limit it is rejected as insert() rejects
  // it (logged, end() returned).
  T* push_back(const T& value) { return insert(end(), value); }

  // Inserts a copy before position; end() when the array is full.
  T* insert(T* position, const T& value) {
    if (size() >= kMaxSize) {
      base_logging::LogMessage(__FILE__, __LINE__, base_logging::FATAL).stream()
          << "compact_array size cannot excced " << kMaxSize;
      return end();
    }
    const T copy = value;  // value may live in this array
    T* hole = make_hole(position, 1);
    *hole = copy;
    return hole;
  }

  // Inserts copies of [first, last) before position, or nothing when the
  // size limit would be passed.
  template <class ForwardIterator>
  void insert(T* position, ForwardIterator first, ForwardIterator last) {
    const size_type n = static_cast<size_type>(std::distance(first, last));
    if (uint64{n} + size() > kMaxSize) {
      base_logging::LogMessage(__FILE__, __LINE__, base_logging::FATAL).stream()
          << "compact_array size cannot exceed " << kMaxSize;
      return;
    }
    T* hole = make_hole(position, n);
    std::copy(first, last, hole);
  }

  // Removes [first, last); returns the address of the element now at
  // first's index.
  T* erase(T* first, T* last) {
    const size_type index = static_cast<size_type>(first - begin());
    erase_aux(first, static_cast<size_type>(last - first));
    return begin() + index;
  }

  void clear() { set_size(0); }
  void reserve(size_type n) { reallocate(n); }

  void AssignFrom(const compact_array_base& other) {
    if (&other == this) return;
    if (size() < other.size()) {
      reserve(other.size());
      const size_type mine = size();
      std::copy(other.begin(), other.begin() + mine, begin());
      insert(end(), other.begin() + mine, other.end());
    } else {
      erase(begin() + other.size(), end());
      std::copy(other.begin(), other.end(), begin());
    }
  }

  // Frees the block and returns to the empty state.
  void Destruct() {
    if (array_ != nullptr) alloc_impl().deallocate(array_, capacity());
    Init();
  }

 protected:
  // A with do_realloc.
  class alloc_impl : public A {
   public:
    T* do_realloc(T* block, size_type /*old_capacity*/, size_type new_capacity) {
      return this->reallocate(block, new_capacity);
    }
  };

  void set_size(size_type n) {
    CHECK(n <= capacity());
    header_ = (header_ & ~kSizeMask) | n;
  }

  void set_capacity(size_type n) {
    CHECK(size() <= n);
    header_ &= ~(kCodeMask | kExponentBit);
    if (n < 64) {
      header_ |= n << 24;
    } else {
      uint32 e = 6;
      while ((uint32{1} << e) < n) ++e;
      header_ |= kExponentBit | (e << 24);
    }
    CHECK(n == capacity() || n > kInlined);
  }

  void reallocate(size_type n) {
    if (n <= capacity()) return;
    const size_type old_capacity = capacity();
    set_capacity(n);
    T* block = alloc_impl().do_realloc(array_, old_capacity, capacity());
    CHECK(block != NULL);
    SetArray(block);
  }

  T* make_hole(T* position, size_type n) {
    if (n == 0) return position;
    const size_type index = static_cast<size_type>(position - begin());
    const size_type old_size = size();
    reallocate(old_size + n);
    position = begin() + index;
    move(position, begin() + old_size, position + n);
    set_size(old_size + n);
    return position;
  }

  void erase_aux(T* position, size_type n) {
    move(position + n, end(), position);
    reallocate(size() - n);
    set_size(size() - n);
  }

  static void move(const T* first, const T* last, T* destination) {
    memmove(static_cast<void*>(destination), first, (last - first) * sizeof(T));
  }

  void SetArray(T* block) {
    array_ = block;
    inlined_ = 0;
  }

 private:
  static constexpr uint32 kSizeMask = 0xFFFFFF;
  static constexpr uint32 kCodeMask = uint32{63} << 24;
  static constexpr uint32 kExponentBit = uint32{1} << 30;

  uint32 header_;   // size, capacity code, exponent flag
  uint8 inlined_;   // never set: inline storage is not used
  T* array_;
};

// The owning array: empty on construction, frees its block on destruction.
template <class T, class A>
class compact_array : public compact_array_base<T, A> {
 public:
  compact_array() { this->Init(); }
  compact_array(const compact_array& other) {
    this->Init();
    this->AssignFrom(other);
  }
  ~compact_array() { this->Destruct(); }
  compact_array& operator=(const compact_array& other) {
    this->AssignFrom(other);
    return *this;
  }
};

#endif  // UTIL_VORL_COMPACT_ARRAY_H_
