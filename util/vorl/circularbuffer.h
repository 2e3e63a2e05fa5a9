// CircularBuffer<T>: a ring of a fixed number of slots, chosen at
// construction. Elements are added at either end; once the ring is full,
// adding at the back overwrites the front (oldest) element and adding at
// the front overwrites the back one, so the buffer always holds the most
// recent capacity() values:
//
//   CircularBuffer<IPAddress> recent(8);
//   recent.push_back(peer);               // drops the oldest beyond 8
//   for (const IPAddress& a : recent) ... // oldest first
//
// The storage is allocated once, at construction; pushes and pops never
// allocate. A buffer of capacity 0 drops every push. Positions outside the
// elements are fatal CHECKs; front() is unchecked. Not thread-safe: the
// owner serialises every call.
#ifndef UTIL_VORL_CIRCULARBUFFER_H_
#define UTIL_VORL_CIRCULARBUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <new>
#include <type_traits>
#include <utility>

#include "base/logging.h"

template <typename T>
class CircularBuffer {
 public:
  // Walks the elements oldest first; kConst makes it a const iterator.
  template <bool kConst>
  class Iterator {
    using Buffer = std::conditional_t<kConst, const CircularBuffer, CircularBuffer>;
    using Value = std::conditional_t<kConst, const T, T>;

   public:
    // The end iterator.
    explicit Iterator(Buffer* cb) : cb_(cb), pos_(-1) {}
    // At an absolute position; the end iterator on an empty buffer.
    Iterator(Buffer* cb, size_t absolute)
        : cb_(cb), pos_(cb->empty() ? -1 : static_cast<int64_t>(absolute)) {}

    Value& operator*() const { return Deref(); }
    Value* operator->() const { return &Deref(); }
    Iterator& operator++() {
      Incr(1);
      return *this;
    }
    Iterator& operator+=(int64_t n) {
      Incr(n);
      return *this;
    }
    Iterator& operator-=(int64_t n) {
      Incr(-n);
      return *this;
    }
    Iterator operator-(int64_t n) const {
      Iterator copy = *this;
      copy.Incr(-n);
      return copy;
    }
    bool operator==(const Iterator& other) const { return pos_ == other.pos_; }
    bool operator!=(const Iterator& other) const { return pos_ != other.pos_; }

    // Counted from the front; size() for the end iterator.
    size_t logical_pos() const {
      return pos_ == -1 ? cb_->size() : cb_->absolute_to_logical(static_cast<size_t>(pos_));
    }

   private:
    Value& Deref() const { return cb_->at_absolute(static_cast<size_t>(pos_)); }

    // Moves n elements on (back when negative); before the front or past
    // the end is fatal.
    void Incr(int64_t n) {
      const int64_t old_logical = static_cast<int64_t>(logical_pos());
      const size_t logical = static_cast<size_t>(old_logical + n);
      CHECK_LE(logical, cb_->size()) << "bad Incr by n=" << n << " from " << old_logical;
      pos_ = logical == cb_->size() ? -1 : static_cast<int64_t>(cb_->logical_to_absolute(logical));
    }

    Buffer* cb_;
    int64_t pos_;  // absolute position; -1 at the end
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  explicit CircularBuffer(size_t capacity = 0)
      : capacity_(capacity), start_(0), size_(0), storage_(Allocate(capacity)) {}
  CircularBuffer(const CircularBuffer&) = delete;
  CircularBuffer& operator=(const CircularBuffer&) = delete;
  ~CircularBuffer() {
    clear();
    Deallocate(storage_);
  }

  size_t capacity() const { return capacity_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == capacity_; }

  // At the back; a full buffer overwrites its front element.
  void push_back(T value) {
    if (capacity_ == 0) return;
    if (full()) {
      at_absolute(start_) = std::move(value);
      start_ = nextpos(start_);
    } else {
      ++size_;
      new (&storage_[logical_to_absolute(size_ - 1)]) T(std::move(value));
    }
  }
  // At the front; a full buffer overwrites its back element.
  void push_front(T value) {
    if (capacity_ == 0) return;
    start_ = prevpos(start_);
    if (full()) {
      at_absolute(start_) = std::move(value);
    } else {
      ++size_;
      new (&storage_[start_]) T(std::move(value));
    }
  }
  T pop_front() {
    CHECK_GT(size_, 0);
    T result = std::move(at_absolute(start_));
    at_absolute(start_).~T();
    start_ = nextpos(start_);
    --size_;
    return result;
  }
  // Unchecked: the buffer must not be empty.
  T& front() { return at_absolute(start_); }
  const T& front() const { return at_absolute(start_); }

  // Destroys the elements; the storage stays.
  void clear() {
    for (size_t i = 0; i < size_; ++i) at_absolute(logical_to_absolute(i)).~T();
    start_ = 0;
    size_ = 0;
  }
  void swap(CircularBuffer& other) {
    std::swap(capacity_, other.capacity_);
    std::swap(start_, other.start_);
    std::swap(size_, other.size_);
    std::swap(storage_, other.storage_);
  }

  iterator begin() { return iterator(this, start_); }
  iterator end() { return iterator(this); }
  const_iterator begin() const { return const_iterator(this, start_); }
  const_iterator end() const { return const_iterator(this); }

  size_t logical_to_absolute(size_t logical) const {
    CHECK_LT(logical, size_);
    size_t absolute = start_ + logical;
    if (absolute >= capacity_) absolute -= capacity_;
    CHECK_LT(absolute, capacity_);
    return absolute;
  }
  size_t absolute_to_logical(size_t absolute) const {
    CHECK_LT(absolute, capacity_);
    size_t logical = capacity_ + absolute - start_;
    if (logical >= capacity_) logical -= capacity_;
    CHECK_LE(logical, capacity_);
    return logical;
  }
  size_t nextpos(size_t absolute) const {
    CHECK_LT(absolute, capacity_);
    return absolute + 1 == capacity_ ? 0 : absolute + 1;
  }
  size_t prevpos(size_t absolute) const {
    CHECK_LT(absolute, capacity_);
    return absolute == 0 ? capacity_ - 1 : absolute - 1;
  }
  T& at_absolute(size_t absolute) { return storage_[absolute]; }
  const T& at_absolute(size_t absolute) const { return storage_[absolute]; }

 private:
  // Raw storage for n elements, null for none.
  static T* Allocate(size_t n) {
    return n == 0 ? nullptr : static_cast<T*>(::operator new[](n * sizeof(T)));
  }
  static void Deallocate(T* storage) {
    if (storage != nullptr) ::operator delete[](storage);
  }

  size_t capacity_;
  size_t start_;  // the front element's slot
  size_t size_;
  T* storage_;
};

#endif  // UTIL_VORL_CIRCULARBUFFER_H_
