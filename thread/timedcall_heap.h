// TimedCallHeap: the binary min-heap of armed TimedCalls, ordered by
// deadline, in which every call knows its own position. Internal to the
// timer; the caller holds the timer mutex.
#ifndef THREAD_TIMEDCALL_HEAP_H_
#define THREAD_TIMEDCALL_HEAP_H_

#include <vector>

#include "thread/timedcall.h"

class TimedCallHeap {
 public:
  void Add(TimedCall* tc);
  void Remove(TimedCall* tc);
  // The earliest call, or null.
  TimedCall* Top() const { return heap_.empty() ? nullptr : heap_[0]; }
  int size() const { return static_cast<int>(heap_.size()); }

 private:
  static bool LT(const TimedCall* a, const TimedCall* b) {
    return a->deadline_ < b->deadline_;
  }
  static int Parent(int pos) { return (pos - 1) >> 1; }
  int SmallestChild(int pos) const;
  void AssignToPos(TimedCall* tc, int pos);
  void BubbleUp(TimedCall* tc, int pos);
  void BubbleDown(TimedCall* tc, int pos);
  void CheckPosition(int pos) const;

  std::vector<TimedCall*> heap_;
};

#endif  // THREAD_TIMEDCALL_HEAP_H_
