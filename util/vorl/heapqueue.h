// HeapQueue<T, Compare, Container>: a value heap over the standard heap
// algorithms; top() is the greatest element under Compare (the largest
// with std::less). A queue built with a positive bound keeps only that many
// of the smallest elements, rejecting larger ones once full:
//
//   HeapQueue<std::pair<int64, Aggregator*>> due;
//   due.push({when, aggregator});
//   ... due.top() ... due.pop();
//
// top() and pop() on an empty queue are fatal CHECKs. Not thread-safe: the
// owner serialises every call.
#ifndef UTIL_VORL_HEAPQUEUE_H_
#define UTIL_VORL_HEAPQUEUE_H_

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "base/logging.h"

template <typename T, typename Compare = std::less<T>, typename Container = std::vector<T>>
class HeapQueue {
 public:
  // Unbounded.
  HeapQueue() : max_size_(-1) {}
  // Holds at most max_size elements when max_size is positive.
  explicit HeapQueue(int max_size) : max_size_(max_size) {}

  // True when value was added; false when a full bounded queue rejected it.
  bool push(T value) { return push_internal(std::move(value)); }

  const T& top() const {
    CHECK(!heap_.empty());
    return heap_.front();
  }
  void pop() {
    CHECK(!heap_.empty());
    std::pop_heap(heap_.begin(), heap_.end(), compare_);
    heap_.pop_back();
  }

  bool empty() const { return heap_.empty(); }
  int size() const { return static_cast<int>(heap_.size()); }

 private:
  bool push_internal(T value) {
    if (max_size_ > 0 && size() >= max_size_) {
      if (!compare_(value, heap_.front())) return false;
      pop();
    }
    heap_.push_back(std::move(value));
    std::push_heap(heap_.begin(), heap_.end(), compare_);
    return true;
  }

  Container heap_;
  int max_size_;  // -1 (or any value up to 0): unbounded
  Compare compare_;
};

#endif  // UTIL_VORL_HEAPQUEUE_H_
