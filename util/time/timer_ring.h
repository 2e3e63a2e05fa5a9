// TypedTimerRing<T>: a set of (time, value) entries in which timers are
// added and cancelled in constant time and the earliest ones taken out in
// time order. Times are integers in a unit the owner chooses (coarse ticks,
// for example); each time falls into the bucket time & (buckets - 1) of a
// ring of sorted circular lists, and the number of buckets follows the
// number of entries. Removed elements are kept for reuse, so steady use
// allocates nothing.
//
//   TypedTimerRing<Alarm*> ring;
//   auto* handle = ring.Add(deadline_tick, alarm);
//   ring.Remove(deadline_tick, alarm, handle);        // cancel
//   int64 tick;
//   Alarm* due;
//   while (ring.RemoveEarliestUpTo(now_tick, &tick, &due)) due->Fire();
//
// No lock and no clock of its own: the owner serialises every call.
#ifndef UTIL_TIME_TIMER_RING_H_
#define UTIL_TIME_TIMER_RING_H_

#include <algorithm>
#include <memory>

#include "base/integral_types.h"
#include "base/logging.h"

template <typename T>
class TypedTimerRing {
 public:
  // One entry. A bucket's head is an element too (its sentinel), whose time
  // is the earliest time in the bucket, kint64max when it is empty.
  struct TimerRingElement {
    TimerRingElement* next;
    TimerRingElement* prev;
    T value;
    int64 time;
  };

  TypedTimerRing() { ResizeInternal(kMinBuckets); }
  TypedTimerRing(const TypedTimerRing&) = delete;
  TypedTimerRing& operator=(const TypedTimerRing&) = delete;
  ~TypedTimerRing();

  // Adds an entry; time must not be kint64max. The result identifies the
  // entry while it is in the ring: a hint for Remove.
  TimerRingElement* Add(int64 time, T value);

  // Removes the entry with exactly this time and value (the earliest added
  // of several); false when there is none. hint may be null or stale.
  bool Remove(int64 time, T value, TimerRingElement* hint);

  // Takes out the earliest entry whose time is at most limit and reports
  // it; false when there is none.
  bool RemoveEarliestUpTo(int64 limit, int64* time, T* value);

  // The earliest entry time, kint64max when the ring is empty.
  int64 TimeOfEarliestElement() const;

  bool IsEmpty() const { return count_ == 0; }

 private:
  template <typename>
  friend class TimerRingTestPeer;

  static constexpr int kMinBuckets = 16;
  static constexpr int kMaxPerBucket = 16;

  TimerRingElement* bucket(int64 time) const { return &buckets_[time & mask_]; }
  void AddInternal(TimerRingElement* e);
  void ResizeInternal(int size);
  void IncrementCountInternal(int n);
  void DecrementCountInternal(int n);
  void FreeElement(TimerRingElement* e);
  // Unlinks e from its bucket, moving the bucket's insertion hint past it,
  // and refreshes the bucket's earliest time.
  void Unlink(TimerRingElement* e);

  // Unlinks element from its neighbours; its own links are left as they are.
  static void RemoveFromList(TimerRingElement* element) {
    element->prev->next = element->next;
    element->next->prev = element->prev;
  }
  static void InsertBefore(TimerRingElement* position,
                           TimerRingElement* element) {
    element->next = position;
    element->prev = position->prev;
    position->prev->next = element;
    position->prev = element;
  }

  int32 count_ = 0;
  int32 array_size_ = 0;  // a power of two
  int32 mask_ = 0;        // array_size_ - 1
  std::unique_ptr<TimerRingElement[]> buckets_;        // the sentinels
  std::unique_ptr<TimerRingElement*[]> insert_hint_;  // one per bucket
  // No entry is earlier; kint64max when the ring was last found empty.
  mutable int64 earliest_time_ = kint64max;
  TimerRingElement* free_list_ = nullptr;  // spare elements, through next
  int32 free_count_ = 0;
};

template <typename T>
TypedTimerRing<T>::~TypedTimerRing() {
  for (int32 i = 0; i < array_size_; ++i) {
    TimerRingElement* const s = &buckets_[i];
    for (TimerRingElement* e = s->next; e != s;) {
      TimerRingElement* const next = e->next;
      delete e;
      e = next;
    }
  }
  while (free_list_ != nullptr) {
    TimerRingElement* const next = free_list_->next;
    delete free_list_;
    free_list_ = next;
  }
}

template <typename T>
typename TypedTimerRing<T>::TimerRingElement* TypedTimerRing<T>::Add(int64 time,
                                                                    T value) {
  CHECK(time != kint64max) << "TimerRing::Add given kint64max argument";
  IncrementCountInternal(1);
  TimerRingElement* e = free_list_;
  if (e != nullptr) {
    free_list_ = e->next;
    --free_count_;
  } else {
    e = new TimerRingElement;
  }
  e->time = time;
  e->value = value;
  AddInternal(e);
  return e;
}

template <typename T>
void TypedTimerRing<T>::AddInternal(TimerRingElement* e) {
  TimerRingElement* const s = bucket(e->time);
  if (s->next != s && e->time >= s->prev->time) {
    InsertBefore(s, e);  // the commonest case: the bucket's latest
    return;
  }
  TimerRingElement*& hint = insert_hint_[e->time & mask_];
  TimerRingElement* p = hint;
  if (p == s || e->time < p->time) p = s->next;
  while (p != s && p->time <= e->time) p = p->next;
  InsertBefore(p, e);
  if (s->next == e) {
    s->time = e->time;
    earliest_time_ = std::min(earliest_time_, e->time);
  } else {
    hint = e;
  }
}

template <typename T>
void TypedTimerRing<T>::Unlink(TimerRingElement* e) {
  TimerRingElement* const s = bucket(e->time);
  TimerRingElement*& hint = insert_hint_[e->time & mask_];
  if (hint == e) hint = e->next;
  RemoveFromList(e);
  s->time = s->next == s ? kint64max : s->next->time;
}

template <typename T>
bool TypedTimerRing<T>::Remove(int64 time, T value, TimerRingElement* hint) {
  TimerRingElement* const s = bucket(time);
  TimerRingElement* e = nullptr;
  if (hint != nullptr && hint != s && hint->time == time && hint->value == value) {
    e = hint;
  } else {
    TimerRingElement* p = s->next;
    while (p != s && (p->time < time || (p->time == time && !(p->value == value)))) {
      p = p->next;
    }
    if (p != s && p->time == time) e = p;
  }
  if (e == nullptr) return false;
  Unlink(e);
  FreeElement(e);
  DecrementCountInternal(1);
  return true;
}

template <typename T>
int64 TypedTimerRing<T>::TimeOfEarliestElement() const {
  if (earliest_time_ == kint64max) return kint64max;
  // Slot i is the bucket of time i. A bucket whose first time lies within
  // one turn of the ring from earliest_time_ holds exactly time i, which is
  // then the earliest entry: every earlier slot was seen to start later.
  const __int128 end = static_cast<__int128>(earliest_time_) + array_size_;
  int64 r = kint64max;
  for (__int128 i = earliest_time_; i < end; ++i) {
    r = std::min(r, buckets_[static_cast<int64>(i) & mask_].time);
    if (r < end) break;
  }
  earliest_time_ = r;
  return r;
}

template <typename T>
bool TypedTimerRing<T>::RemoveEarliestUpTo(int64 limit, int64* time,
                                           T* value) {
  if (earliest_time_ != kint64max && limit >= earliest_time_) {
    const __int128 stop =
        std::min(static_cast<__int128>(earliest_time_) + array_size_ - 1,
                 static_cast<__int128>(limit)) +
        1;
    TimerRingElement* ready_bucket = nullptr;
    for (__int128 i = earliest_time_;
         i < stop && (ready_bucket == nullptr || ready_bucket->time >= stop);
         ++i) {
      TimerRingElement* const s = &buckets_[static_cast<int64>(i) & mask_];
      if (s->time <= limit && s->time != kint64max &&
          (ready_bucket == nullptr || s->time < ready_bucket->time)) {
        ready_bucket = s;
      }
    }
    if (ready_bucket != nullptr) {
      TimerRingElement* const e = ready_bucket->next;
      CHECK(e != ready_bucket);
      Unlink(e);
      earliest_time_ = e->time;
      *time = e->time;
      *value = e->value;
      FreeElement(e);
      DecrementCountInternal(1);
      return true;
    }
  }
  // Every entry is later than limit.
  earliest_time_ = std::max(limit, earliest_time_);
  return false;
}

template <typename T>
void TypedTimerRing<T>::IncrementCountInternal(int n) {
  int size = array_size_ == 0 ? kMinBuckets : array_size_;
  count_ += n;
  while (static_cast<int64>(size) * kMaxPerBucket < count_) size *= 2;
  ResizeInternal(size);
}

template <typename T>
void TypedTimerRing<T>::DecrementCountInternal(int n) {
  CHECK_GT(this->array_size_, 0);
  count_ -= n;
  CHECK_GE(this->count_, 0);
  int size = array_size_;
  // Fewer than one entry per 32 buckets, less a margin: never below 256.
  while (count_ + 8 < (size >> 5)) size >>= 1;
  ResizeInternal(size);
}

template <typename T>
void TypedTimerRing<T>::ResizeInternal(int size) {
  if (size == array_size_) return;
  std::unique_ptr<TimerRingElement[]> old_buckets = std::move(buckets_);
  const int32 old_size = array_size_;
  buckets_.reset(new TimerRingElement[size]);
  insert_hint_.reset(new TimerRingElement*[size]);
  array_size_ = size;
  mask_ = size - 1;
  CHECK_EQ(0, (this->array_size_ & (this->array_size_ - 1)));
  for (int32 i = 0; i < size; ++i) {
    TimerRingElement* const s = &buckets_[i];
    s->next = s->prev = s;
    s->time = kint64max;
    insert_hint_[i] = s;
  }
  // Bucket by bucket, each in order, so that equal times keep their order.
  for (int32 i = 0; i < old_size; ++i) {
    TimerRingElement* const s = &old_buckets[i];
    for (TimerRingElement* e = s->next; e != s;) {
      TimerRingElement* const next = e->next;
      AddInternal(e);
      e = next;
    }
  }
  while (free_list_ != nullptr &&
         free_count_ > static_cast<int64>(array_size_) * kMaxPerBucket - count_) {
    TimerRingElement* const next = free_list_->next;
    delete free_list_;
    free_list_ = next;
    --free_count_;
  }
}

template <typename T>
void TypedTimerRing<T>::FreeElement(TimerRingElement* e) {
  // kint64max is no entry's time, so a stale hint to a spare element never
  // matches a Remove.
  e->value = T();
  e->time = kint64max;
  e->prev = nullptr;
  e->next = free_list_;
  free_list_ = e;
  ++free_count_;
}

#endif  // UTIL_TIME_TIMER_RING_H_
