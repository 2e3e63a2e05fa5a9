// Views and small searches over containers and iterator ranges:
//
//   for (Mutex* mu : vorl::reversed_view(locked)) mu->Unlock();  // last first
//   if (vorl::c_linear_search(audiences, name)) ...
//
// A view refers to its container, which must outlive it; changing an
// element through a view changes the container. Pure functions otherwise.
#ifndef UTIL_VORL_ITERATOR_VIEW_H_
#define UTIL_VORL_ITERATOR_VIEW_H_

#include <iterator>

namespace vorl {
namespace internal {

// The container's own begin and end.
template <typename Container>
struct IterGenerator {
  static auto begin(Container& c) { return c.begin(); }
  static auto end(Container& c) { return c.end(); }
};

// The inner generator's range, reversed.
template <typename Generator>
struct ReversingIterGeneratorAdaptor {
  template <typename Container>
  static auto begin(Container& c) {
    return std::make_reverse_iterator(Generator::end(c));
  }
  template <typename Container>
  static auto end(Container& c) {
    return std::make_reverse_iterator(Generator::begin(c));
  }
};

// A range over a container, its iterators made by Generator.
template <typename Container, typename Iterator, typename ConstIterator, typename Generator>
class iterator_view_helper {
 public:
  using iterator = Iterator;
  using const_iterator = ConstIterator;

  explicit iterator_view_helper(Container& c) : c_(c) {}

  iterator begin() const { return Generator::begin(c_); }
  iterator end() const { return Generator::end(c_); }
  Container& container() const { return c_; }

 private:
  Container& c_;  // not owned
};

}  // namespace internal

// Walks c from its last element to its first.
template <typename Container>
auto reversed_view(Container& c) {
  using Forward = decltype(c.begin());
  using Reverse = std::reverse_iterator<Forward>;
  return internal::iterator_view_helper<
      Container, Reverse, Reverse,
      internal::ReversingIterGeneratorAdaptor<internal::IterGenerator<Container>>>(c);
}

// True when no element of [first, last) orders before its predecessor.
template <typename Iterator, typename Compare>
bool is_sorted(Iterator first, Iterator last, Compare compare) {
  if (first == last) return true;
  Iterator previous = first;
  for (++first; first != last; previous = first, ++first) {
    if (compare(*first, *previous)) return false;
  }
  return true;
}

// Whether an element of [first, last) equals value.
template <typename Iterator, typename T>
bool linear_search(Iterator first, Iterator last, const T& value) {
  for (; first != last; ++first) {
    if (*first == value) return true;
  }
  return false;
}

template <typename Container, typename T>
bool c_linear_search(const Container& c, const T& value) {
  return linear_search(c.begin(), c.end(), value);
}

}  // namespace vorl

#endif  // UTIL_VORL_ITERATOR_VIEW_H_
