// Function objects for sorting and searching: plain orders, projections of
// pairs and of member getters, ordering by a projection, and lexicographic
// chains of comparators.
//
//   // By count descending, then by key ascending.
//   std::sort(counts.begin(), counts.end(),
//             vorl::ChainComparators(
//                 vorl::OrderBy<vorl::Second, vorl::Greater>(),
//                 vorl::OrderBy<vorl::First, vorl::Less>()));
//   // Selectors by their tag key.
//   std::sort(v.begin(), v.end(), vorl::OrderByGetter(&Selector::tag_key));
//
// All of them are copied by value, immutable and callable from any thread.
#ifndef UTIL_VORL_COMPARATORS_H_
#define UTIL_VORL_COMPARATORS_H_

#include <tuple>
#include <utility>

namespace vorl {

// a < b by the type's own operator.
struct Less {
  template <typename T>
  bool operator()(const T& a, const T& b) const {
    return a < b;
  }
};

// a > b by the type's own operator.
struct Greater {
  template <typename T>
  bool operator()(const T& a, const T& b) const {
    return a > b;
  }
};

// The members of a pair.
struct First {
  template <typename A, typename B>
  const A& operator()(const std::pair<A, B>& p) const {
    return p.first;
  }
};
struct Second {
  template <typename A, typename B>
  const B& operator()(const std::pair<A, B>& p) const {
    return p.second;
  }
};

// Compares the projections getter(a) and getter(b) with comparator.
template <typename Getter, typename Comparator>
class OrderBy {
 public:
  OrderBy() = default;
  OrderBy(Getter getter, Comparator comparator)
      : getter_(std::move(getter)), comparator_(std::move(comparator)) {}

  template <typename T>
  bool operator()(const T& a, const T& b) const {
    return comparator_(getter_(a), getter_(b));
  }

 private:
  Getter getter_;
  Comparator comparator_;
};

template <typename Getter>
OrderBy<Getter, Less> OrderByProperty(Getter getter) {
  return OrderBy<Getter, Less>(std::move(getter), Less());
}

namespace internal {

// Calls a const, argument-less member function.
template <typename T, typename R>
class Getter {
 public:
  explicit Getter(R (T::*method)() const) : method_(method) {}
  R operator()(const T& t) const { return (t.*method_)(); }

 private:
  R (T::*method_)() const;
};

// Lexicographic combination: the first comparator that tells a and b
// apart decides.
template <typename... Comparators>
class ChainComparators {
 public:
  explicit ChainComparators(Comparators... comparators)
      : comparators_(std::move(comparators)...) {}

  // Negative when a comes first, positive when b does, 0 on a tie. Each
  // comparator is called at most twice, and only after the earlier ones tied.
  template <typename T>
  int Compare(const T& a, const T& b) const {
    int result = 0;
    std::apply(
        [&](const Comparators&... c) {
          // The fold stops at the first comparator that does not tie.
          static_cast<void>(((result = c(a, b) ? -1 : (c(b, a) ? 1 : 0), result == 0) && ...));
        },
        comparators_);
    return result;
  }

  template <typename T>
  bool operator()(const T& a, const T& b) const {
    return Compare(a, b) < 0;
  }

 private:
  std::tuple<Comparators...> comparators_;
};

}  // namespace internal

template <typename T, typename R>
OrderBy<internal::Getter<T, R>, Less> OrderByGetter(R (T::*method)() const) {
  return OrderByProperty(internal::Getter<T, R>(method));
}

template <typename... Comparators>
internal::ChainComparators<Comparators...> ChainComparators(Comparators... comparators) {
  return internal::ChainComparators<Comparators...>(std::move(comparators)...);
}

}  // namespace vorl

#endif  // UTIL_VORL_COMPARATORS_H_
