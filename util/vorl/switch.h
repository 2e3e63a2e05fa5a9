// vorl::switch_index: calls a callable with an index known only at run time
// as a compile-time constant, so that code compiled for each index of a
// small range can be picked by a run-time value.
//
//   vorl::switch_index<0, 2>(
//       [&](auto k) { Handle<decltype(k)::value>(); }, idx);
//
// The callable must accept std::integral_constant<int, K> for every K in
// [From, To) and return the same type for each. An index outside the range
// ends the process with a CHECK failure; the callable is then never called.
// The dispatch is two comparisons and one flat switch, with no allocation.
// Stateless: any thread may call it.
#ifndef UTIL_VORL_SWITCH_H_
#define UTIL_VORL_SWITCH_H_

#include <type_traits>
#include <utility>

#include "base/logging.h"

namespace vorl {
namespace internal_switch {

template <int K>
using Index = std::integral_constant<int, K>;

// One overload of switch_impl per width To - From: a direct arm for each
// index but the last, and a last arm that checks the index before calling.
#define QUARROW_SWITCH_ARM(k) \
  case From + k:              \
    return std::forward<F>(f)(Index<From + k>())
#define QUARROW_SWITCH_LAST_ARM(k) \
  default:                         \
    CHECK_EQ(idx, From + k);       \
    return std::forward<F>(f)(Index<From + k>())

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 1>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_LAST_ARM(0);
  }
}

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 2>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_ARM(0);
    QUARROW_SWITCH_LAST_ARM(1);
  }
}

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 3>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_ARM(0);
    QUARROW_SWITCH_ARM(1);
    QUARROW_SWITCH_LAST_ARM(2);
  }
}

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 4>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_ARM(0);
    QUARROW_SWITCH_ARM(1);
    QUARROW_SWITCH_ARM(2);
    QUARROW_SWITCH_LAST_ARM(3);
  }
}

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 5>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_ARM(0);
    QUARROW_SWITCH_ARM(1);
    QUARROW_SWITCH_ARM(2);
    QUARROW_SWITCH_ARM(3);
    QUARROW_SWITCH_LAST_ARM(4);
  }
}

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 6>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_ARM(0);
    QUARROW_SWITCH_ARM(1);
    QUARROW_SWITCH_ARM(2);
    QUARROW_SWITCH_ARM(3);
    QUARROW_SWITCH_ARM(4);
    QUARROW_SWITCH_LAST_ARM(5);
  }
}

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 7>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_ARM(0);
    QUARROW_SWITCH_ARM(1);
    QUARROW_SWITCH_ARM(2);
    QUARROW_SWITCH_ARM(3);
    QUARROW_SWITCH_ARM(4);
    QUARROW_SWITCH_ARM(5);
    QUARROW_SWITCH_LAST_ARM(6);
  }
}

template <typename Result, int From, typename F>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_impl(F&& f, Index<From>, Index<From + 8>, int idx) {
  switch (idx) {
    QUARROW_SWITCH_ARM(0);
    QUARROW_SWITCH_ARM(1);
    QUARROW_SWITCH_ARM(2);
    QUARROW_SWITCH_ARM(3);
    QUARROW_SWITCH_ARM(4);
    QUARROW_SWITCH_ARM(5);
    QUARROW_SWITCH_ARM(6);
    QUARROW_SWITCH_LAST_ARM(7);
  }
}

#undef QUARROW_SWITCH_ARM
#undef QUARROW_SWITCH_LAST_ARM

// The widest range switch_impl covers with one flat switch.
inline constexpr int kMaxWidth = 8;

}  // namespace internal_switch

// Calls f(std::integral_constant<int, idx>()) for idx in [From, To) and
// returns its result. An idx below From fails "idx >= From", one at or
// above To fails "idx < To".
template <int From, int To, typename F,
          typename Result = decltype(std::declval<F>()(
              std::integral_constant<int, From>()))>
ATTRIBUTE_ALWAYS_INLINE inline Result switch_index(F&& f, int idx) {
  static_assert(From < To, "switch_index needs a non-empty range");
  static_assert(To - From <= internal_switch::kMaxWidth,
                "switch_index covers at most kMaxWidth indices");
  CHECK_GE(idx, From);
  CHECK_LT(idx, To);
  return internal_switch::switch_impl<Result, From>(
      std::forward<F>(f), std::integral_constant<int, From>(),
      std::integral_constant<int, To>(), idx);
}

}  // namespace vorl

#endif  // UTIL_VORL_SWITCH_H_
