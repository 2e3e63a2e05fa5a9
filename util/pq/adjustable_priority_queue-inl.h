// AdjustablePriorityQueue<T, C>: a binary heap of pointers to objects that
// live elsewhere and know their own heap index, so that any element can be
// removed, or re-placed after its priority changed, in logarithmic time:
//
//   struct Alarm {
//     void SetHeapIndex(int i) { heap_index = i; }
//     int GetHeapIndex() const { return heap_index; }
//     int heap_index;
//     ...
//   };
//   AdjustablePriorityQueue<Alarm, AlarmCompare> alarms;
//   alarms.Add(a);
//   a->deadline = later; alarms.NoteChangedPriority(a);
//   alarms.Remove(a);
//
// C(a, b) is true when a has lower priority than b; the highest is on top.
// An element never passes a parent of equal priority, and when sifting
// down the left child wins ties. The queue owns no element; a removed
// element keeps its last heap index. Top and Pop do not check for an empty
// queue, and removing an element that is not in the queue corrupts it. Not
// thread-safe: the owner serialises every call.
#ifndef UTIL_PQ_ADJUSTABLE_PRIORITY_QUEUE_INL_H_
#define UTIL_PQ_ADJUSTABLE_PRIORITY_QUEUE_INL_H_

#include <vector>

#include "base/logging.h"

// Reads and writes the heap index an element keeps in itself.
template <typename T>
struct APQDefaultHeapIndexManip {
  void SetHeapIndex(T* element, int index) const { element->SetHeapIndex(index); }
  int GetHeapIndex(const T& element) const { return element.GetHeapIndex(); }
};

// The comparator over element pointers.
template <typename T, typename C>
class LowerPriorityThan {
 public:
  explicit LowerPriorityThan(C* c) : c_(c) {}
  bool operator()(T* a, T* b) const { return (*c_)(*a, *b); }

 private:
  C* c_;
};

namespace util {
namespace pq {

// Moves the hole up past parents of strictly lower priority than value,
// then stores value there; every element moved gets its new index.
template <typename T, typename Less, typename SetIndex>
void AdjustUpwards(T** first, int hole, T* value, Less lower, SetIndex set_index) {
  while (hole > 0) {
    const int parent = (hole - 1) / 2;
    if (!lower(first[parent], value)) break;
    first[hole] = first[parent];
    set_index(hole);
    hole = parent;
  }
  first[hole] = value;
  set_index(hole);
}

// Moves the hole down past children of strictly higher priority than
// value (the left child winning ties), then stores value there.
template <typename T, typename Less, typename SetIndex>
void AdjustDownwards(T** first, int hole, int length, T* value, Less lower, SetIndex set_index) {
  while (true) {
    int child = 2 * hole + 1;
    if (child >= length) break;
    if (child + 1 < length && lower(first[child], first[child + 1])) ++child;
    if (!lower(value, first[child])) break;
    first[hole] = first[child];
    set_index(hole);
    hole = child;
  }
  first[hole] = value;
  set_index(hole);
}

}  // namespace pq
}  // namespace util

template <typename T, typename C, typename M = APQDefaultHeapIndexManip<T>>
class AdjustablePriorityQueue {
 public:
  AdjustablePriorityQueue() = default;
  AdjustablePriorityQueue(const AdjustablePriorityQueue&) = delete;
  AdjustablePriorityQueue& operator=(const AdjustablePriorityQueue&) = delete;

  void Add(T* t) {
    elems_.push_back(t);
    util::pq::AdjustUpwards(elems_.data(), Size() - 1, t, LowerPriorityThan<T, C>(&c_),
                            AQPSetHeapIndex(this));
  }

  void Remove(T* t) {
    const int i = m_.GetHeapIndex(*t);
    if (i == Size() - 1) {
      elems_.pop_back();
      MaybeShrink();
      return;
    }
    elems_[i] = elems_.back();
    m_.SetHeapIndex(elems_[i], i);
    elems_.pop_back();
    MaybeShrink();
    NoteChangedPriority(elems_[i]);
  }

  // The element of highest priority; the queue must not be empty.
  T* Top() { return elems_[0]; }
  const T* Top() const { return elems_[0]; }
  void Pop() { Remove(Top()); }

  void NoteChangedPriority(T* t) {
    const int i = m_.GetHeapIndex(*t);
    const int parent = (i - 1) / 2;
    if (c_(*elems_[parent], *t)) {
      util::pq::AdjustUpwards(elems_.data(), i, t, LowerPriorityThan<T, C>(&c_),
                              AQPSetHeapIndex(this));
    } else {
      util::pq::AdjustDownwards(elems_.data(), i, Size(), t, LowerPriorityThan<T, C>(&c_),
                                AQPSetHeapIndex(this));
    }
  }

  bool IsEmpty() const { return Size() == 0; }
  int Size() const { return static_cast<int>(elems_.size()); }
  // The elements in heap order.
  const std::vector<T*>& Raw() const { return elems_; }

  // Empties the queue and releases its storage.
  void Clear() {
    elems_.resize(0);
    Shrink();
  }

  // Fatal unless every element has at least the priority of its children.
  void CheckValid() {
    for (int i = 0; i < Size(); ++i) {
      const int left_child = 2 * i + 1;
      const int right_child = left_child + 1;
      if (left_child < Size()) {
        CHECK(!(LowerPriorityThan<T, C>(&c_))(elems_[i], elems_[left_child]));
      }
      if (right_child < Size()) {
        CHECK(!(LowerPriorityThan<T, C>(&c_))(elems_[i], elems_[right_child]));
      }
    }
  }

 private:
  // Writes element i's index into it.
  class AQPSetHeapIndex {
   public:
    explicit AQPSetHeapIndex(AdjustablePriorityQueue* q) : q_(q) {}
    void operator()(int i) const { q_->m_.SetHeapIndex(q_->elems_[i], i); }

   private:
    AdjustablePriorityQueue* q_;
  };

  // Shrinks the storage once at most a quarter of it is in use, from 8
  // elements on.
  void MaybeShrink() {
    if (elems_.size() >= 8 && elems_.size() <= elems_.capacity() / 4) Shrink();
  }
  void Shrink() {
    CHECK_GE(elems_.capacity(), elems_.size() * 4);
    std::vector<T*> smaller;
    smaller.reserve(2 * elems_.size());
    smaller.assign(elems_.begin(), elems_.end());
    elems_.swap(smaller);
  }

  C c_;
  M m_;
  std::vector<T*> elems_;  // heap order
};

#endif  // UTIL_PQ_ADJUSTABLE_PRIORITY_QUEUE_INL_H_
