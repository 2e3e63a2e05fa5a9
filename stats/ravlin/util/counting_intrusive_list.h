// Intrusive lists for the stats context's tables: CountingIntrusiveList
// keeps its element count (and verifies it against the list whenever it is
// asked for), NoSizeIntrusiveList has no count at all.
//
//   struct Sample : vorl::intrusive_link<Sample, GlobalListId> { ... };
//   CountingIntrusiveList<Sample, GlobalListId> samples;
//   samples.push_back(s);
//   size_t n = samples.size();   // O(n): walks the list to check the count
//
// Elements embed one vorl::intrusive_link per list id (util/vorl/
// intrusive_list.h). Not thread-safe: the owner serialises every call.
#ifndef STATS_RAVLIN_UTIL_COUNTING_INTRUSIVE_LIST_H_
#define STATS_RAVLIN_UTIL_COUNTING_INTRUSIVE_LIST_H_

#include <stddef.h>

#include "base/logging.h"
#include "util/vorl/intrusive_list.h"

namespace stats_ravlin {
namespace util {

template <typename T, typename ListId = void>
class CountingIntrusiveList : private vorl::intrusive_list<T, ListId> {
  using Base = vorl::intrusive_list<T, ListId>;

 public:
  using typename Base::const_iterator;
  using typename Base::iterator;

  CountingIntrusiveList() = default;

  using Base::back;
  using Base::begin;
  using Base::empty;
  using Base::end;
  using Base::front;

  void push_back(T* element) {
    Base::push_back(element);
    ++size_;
  }
  void erase(T* element) {
    Base::erase(element);
    --size_;
  }
  void pop_front() {
    Base::pop_front();
    --size_;
  }

  // Whether element is on some list of this list id.
  static bool is_linked(const T* element) { return Base::is_linked(element); }

  // The count, after a fatal check that it matches the list.
  size_t size() const {
    CHECK(Base::size() == size_);
    return size_;
  }

 private:
  size_t size_ = 0;
};

// The plain intrusive list under another name, without a size operation.
template <typename T, typename ListId = void>
class NoSizeIntrusiveList : private vorl::intrusive_list<T, ListId> {
  using Base = vorl::intrusive_list<T, ListId>;

 public:
  using typename Base::const_iterator;
  using typename Base::iterator;

  NoSizeIntrusiveList() = default;

  using Base::back;
  using Base::begin;
  using Base::clear;
  using Base::empty;
  using Base::end;
  using Base::erase;
  using Base::front;
  using Base::insert;
  using Base::is_linked;
  using Base::pop_back;
  using Base::pop_front;
  using Base::push_back;
  using Base::push_front;

  void swap(NoSizeIntrusiveList& other) { Base::swap(other); }
};

}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_COUNTING_INTRUSIVE_LIST_H_
