// vorl::chunked_queue<T, kFirst, kMax>: a first-in first-out queue whose
// elements live in a singly linked chain of heap blocks. Blocks start with
// kFirst slots and double up to kMax. An element is built in its slot and
// never moves, so the reference push_back returns stays valid until that
// element is popped:
//
//   vorl::chunked_queue<Entry*, 64, 64> pending;
//   pending.push_back(e);
//   while (!pending.empty()) { Handle(pending.front()); pending.pop_front(); }
//
// An empty queue allocates nothing. Memory goes back a block at a time as
// the front passes a block's end; a queue that drains to empty keeps its
// last block and clear() keeps the head block, so a steady push-and-pop
// pattern allocates only its first block. Contents change hands only
// through swap. Misuse (front, back or pop_front on an empty queue) is a
// fatal CHECK. Not thread-safe: the owner serialises every call.
#ifndef UTIL_VORL_CHUNKED_QUEUE_H_
#define UTIL_VORL_CHUNKED_QUEUE_H_

#include <stddef.h>
#include <stdint.h>

#include <new>
#include <utility>

#include "base/logging.h"

namespace vorl {
namespace internal_chunked_queue {

// One allocation: the header, padding that aligns the first slot for T,
// then the slots. Slots are built and destroyed by the queue.
template <typename T>
class Block {
 public:
  static Block* New(size_t n) {
    void* memory = ::operator new(start_offset() + n * sizeof(T));
    Block* b = new (memory) Block;
    b->next_ = nullptr;
    b->limit_ = b->start() + n;
    return b;
  }
  // Frees the memory; runs no element destructor.
  static void Delete(Block* b) { ::operator delete(b); }

  static constexpr size_t padding() {
    return (alignof(T) - sizeof(Block) % alignof(T)) % alignof(T);
  }
  static constexpr size_t start_offset() { return sizeof(Block) + padding(); }

  T* start() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + start_offset()); }
  size_t size() { return static_cast<size_t>(limit_ - start()); }
  Block* next() const { return next_; }
  void set_next(Block* b) { next_ = b; }
  T* limit() const { return limit_; }

 private:
  Block() = default;

  Block* next_;
  T* limit_;
};

// A position: a block, a slot in it and that block's limit.
template <typename T>
struct iterator_common {
  iterator_common() : block(nullptr), ptr(nullptr), limit(nullptr) {}
  explicit iterator_common(Block<T>* b) : block(b), ptr(b->start()), limit(b->limit()) {}

  // Steps to the next slot, crossing into the next block at a limit; at
  // the limit of the last block it stays put.
  void Incr() {
    ++ptr;
    if (ptr == limit && block->next() != nullptr) *this = iterator_common(block->next());
  }

  Block<T>* block;
  T* ptr;
  T* limit;
};

}  // namespace internal_chunked_queue

template <typename T, size_t kFirstBlockSize, size_t kMaxBlockSize>
class chunked_queue {
  using Block = internal_chunked_queue::Block<T>;
  using Cursor = internal_chunked_queue::iterator_common<T>;

 public:
  static constexpr uint64_t kBlockSizeMax = kMaxBlockSize;
  static_assert(kFirstBlockSize > 0 && kFirstBlockSize <= kMaxBlockSize);

  // Forward iterator over T (or const T when V is const T).
  template <typename V>
  class basic_iterator {
   public:
    basic_iterator() = default;
    explicit basic_iterator(const Cursor& c) : c_(c) {}
    // An iterator over T converts to one over const T.
    template <typename W>
    basic_iterator(const basic_iterator<W>& other) : c_(other.cursor()) {}  // NOLINT

    V& operator*() const { return *c_.ptr; }
    V* operator->() const { return c_.ptr; }
    basic_iterator& operator++() {
      c_.Incr();
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator old = *this;
      c_.Incr();
      return old;
    }
    template <typename W>
    bool operator==(const basic_iterator<W>& other) const {
      return c_.ptr == other.cursor().ptr;
    }
    template <typename W>
    bool operator!=(const basic_iterator<W>& other) const {
      return !(*this == other);
    }

    const Cursor& cursor() const { return c_; }

   private:
    Cursor c_;
  };
  using iterator = basic_iterator<T>;
  using const_iterator = basic_iterator<const T>;

  chunked_queue() : size_(0) {}
  chunked_queue(const chunked_queue&) = delete;
  chunked_queue& operator=(const chunked_queue&) = delete;
  ~chunked_queue() {
    Block* b = head_.block;
    while (b != nullptr) {
      Block* next = b->next();
      Destroy(block_begin(b), block_end(b));
      Block::Delete(b);
      b = next;
    }
  }

  T& push_back(const T& value) { return *new (AllocateBack()) T(value); }
  T& push_back(T&& value) { return *new (AllocateBack()) T(std::move(value)); }
  template <typename... Args>
  void emplace_back(Args&&... args) {
    new (AllocateBack()) T(std::forward<Args>(args)...);
  }

  T& front() {
    CHECK(!empty());
    return *head_.ptr;
  }
  const T& front() const {
    CHECK(!empty());
    return *head_.ptr;
  }
  T& back() {
    CHECK(!empty());
    return tail_.ptr[-1];
  }
  const T& back() const {
    CHECK(!empty());
    return tail_.ptr[-1];
  }

  void pop_front() {
    CHECK(!empty());
    CHECK(head_.block);
    head_.ptr->~T();
    ++head_.ptr;
    --size_;
    if (empty()) {
      CHECK_EQ(head_.block, tail_.block);
      head_.ptr = tail_.ptr = head_.block->start();
    } else if (head_.ptr == head_.limit) {
      Block* next = head_.block->next();
      Block::Delete(head_.block);
      head_ = Cursor(next);
    }
  }

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }

  // Destroys every element; the head block stays allocated.
  void clear() {
    if (head_.block == nullptr) {
      CHECK(empty());
      return;
    }
    Block* b = head_.block;
    while (b != nullptr) {
      Block* next = b->next();
      Destroy(block_begin(b), block_end(b));
      if (b != head_.block) Block::Delete(b);
      b = next;
    }
    head_.block->set_next(nullptr);
    head_ = tail_ = Cursor(head_.block);
    size_ = 0;
  }

  void swap(chunked_queue& other) {
    std::swap(head_, other.head_);
    std::swap(tail_, other.tail_);
    std::swap(size_, other.size_);
  }

  iterator begin() { return iterator(head_); }
  iterator end() { return iterator(tail_); }
  const_iterator begin() const { return const_iterator(head_); }
  const_iterator end() const { return const_iterator(tail_); }

 private:
  size_t NewBlockSize() const {
    if (tail_.block == nullptr) return kFirstBlockSize;
    const size_t doubled = 2 * tail_.block->size();
    return doubled < kBlockSizeMax ? doubled : kBlockSizeMax;
  }

  // A slot at the back for the caller to build the new element in.
  T* AllocateBack() {
    if (tail_.ptr == tail_.limit) AddTailBlock();
    ++size_;
    return tail_.ptr++;
  }

  void AddTailBlock() {
    CHECK_EQ(tail_.ptr, tail_.limit);
    Block* b = Block::New(NewBlockSize());
    if (head_.block == nullptr) {
      CHECK(!tail_.block);
      head_ = Cursor(b);
    } else {
      CHECK(tail_.block);
      tail_.block->set_next(b);
    }
    tail_ = Cursor(b);
  }

  T* block_begin(Block* b) const { return b == head_.block ? head_.ptr : b->start(); }
  T* block_end(Block* b) const { return b->next() != nullptr ? b->limit() : tail_.ptr; }

  // Destroys [start, limit); returns how many elements there were.
  static size_t Destroy(T* start, T* limit) {
    CHECK_LE(start, limit);
    size_t n = 0;
    for (T* p = start; p != limit; ++p, ++n) p->~T();
    return n;
  }

  Cursor head_;  // ptr: the front element
  Cursor tail_;  // ptr: where the next element goes
  size_t size_;
};

}  // namespace vorl

#endif  // UTIL_VORL_CHUNKED_QUEUE_H_
