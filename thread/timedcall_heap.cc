#include "thread/timedcall_heap.h"

#include "base/logging.h"

void TimedCallHeap::CheckPosition(int pos) const {
  if (!(0 <= pos && static_cast<size_t>(pos) < heap_.size())) {
    LOG(FATAL) << "Check failed: 0 <= pos && pos < this->heap_.size() ";
  }
}

int TimedCallHeap::SmallestChild(int pos) const {
  const int left = 2 * pos + 1;
  const int right = left + 1;
  if (right < size() && LT(heap_[right], heap_[left])) return right;
  return left;
}

void TimedCallHeap::AssignToPos(TimedCall* tc, int pos) {
  heap_[pos] = tc;
  tc->index_ = pos;
}

void TimedCallHeap::BubbleUp(TimedCall* tc, int pos) {
  CheckPosition(pos);
  while (pos > 0 && LT(tc, heap_[Parent(pos)])) {
    const int parent = Parent(pos);
    AssignToPos(heap_[parent], pos);
    pos = parent;
  }
  AssignToPos(tc, pos);
}

void TimedCallHeap::BubbleDown(TimedCall* tc, int pos) {
  CheckPosition(pos);
  for (;;) {
    const int child = SmallestChild(pos);
    if (child >= size() || !LT(heap_[child], tc)) break;
    AssignToPos(heap_[child], pos);
    pos = child;
  }
  AssignToPos(tc, pos);
}

void TimedCallHeap::Add(TimedCall* tc) {
  CHECK(tc->index_ == -1);
  heap_.push_back(tc);
  BubbleUp(tc, size() - 1);
}

void TimedCallHeap::Remove(TimedCall* tc) {
  const int pos = tc->index_;
  CheckPosition(pos);
  tc->index_ = -1;
  TimedCall* last = heap_.back();
  heap_.pop_back();
  if (last == tc) return;
  if (pos != 0 && LT(last, heap_[Parent(pos)])) {
    BubbleUp(last, pos);
  } else {
    BubbleDown(last, pos);
  }
}
