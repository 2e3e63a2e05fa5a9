// CircularList<T, &T::next>: a singly linked circular list threaded
// through a pointer member of its elements and held as one pointer to the
// last element (whose next is the first). An allocation-free queue or
// stack of records that the owner allocates:
//
//   CircularList<Block, &Block::next> pending;
//   pending.Append(b);
//   while (Block* x = pending.RemoveFirst()) Run(x);
//
// The list owns nothing and checks nothing: an element is on at most one
// such list, and only elements of this list are passed in. Not
// thread-safe: the owner serialises every call.
#ifndef UTIL_VORL_CIRCULAR_LIST_H_
#define UTIL_VORL_CIRCULAR_LIST_H_

#include <utility>

template <typename T, T* T::*kNext>
class CircularList {
 public:
  CircularList() : last_(nullptr) {}
  CircularList(const CircularList&) = delete;
  CircularList& operator=(const CircularList&) = delete;

  bool IsEmpty() const { return last_ == nullptr; }
  T* First() const { return last_ == nullptr ? nullptr : last_->*kNext; }
  T* Last() const { return last_; }
  // The element after e, or null when e is the last.
  T* Next(T* e) const { return e == last_ ? nullptr : e->*kNext; }

  // Makes e the first element.
  void Prefix(T* e) {
    if (last_ == nullptr) {
      e->*kNext = e;
      last_ = e;
    } else {
      e->*kNext = last_->*kNext;
      last_->*kNext = e;
    }
  }
  // Makes e the last element.
  void Append(T* e) {
    Prefix(e);
    last_ = e;
  }

  // Removes and returns the element after previous (the first element when
  // previous is null); null on an empty list. The removed element's next
  // is left as it was.
  T* RemoveNext(T* previous) {
    if (last_ == nullptr) return nullptr;
    if (previous == nullptr) previous = last_;
    T* removed = previous->*kNext;
    previous->*kNext = removed->*kNext;
    if (removed == last_) last_ = previous == removed ? nullptr : previous;
    return removed;
  }
  T* RemoveFirst() { return RemoveNext(nullptr); }

  void Swap(CircularList& other) { std::swap(last_, other.last_); }

 private:
  T* last_;  // null when empty
};

#endif  // UTIL_VORL_CIRCULAR_LIST_H_
