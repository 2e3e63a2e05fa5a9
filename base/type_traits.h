// Small type traits the callback factories select their overloads with.
//
//   template <typename T,
//             typename = typename base::enable_if<
//                 base::internal::is_class_or_union<T>::value>::type>
//   ...
#ifndef BASE_TYPE_TRAITS_H_
#define BASE_TYPE_TRAITS_H_

#include <type_traits>

namespace base {

// type is T when cond holds; otherwise there is no type, which removes the
// template that names it from overload resolution.
template <bool cond, typename T = void>
struct enable_if {};
template <typename T>
struct enable_if<true, T> {
  typedef T type;
};

// A compile-time constant as a type; its true and false forms are tags
// that select overloads.
template <typename T, T v>
using integral_constant = std::integral_constant<T, v>;

namespace internal {

// Whether T is a class, struct or union: the types that have members.
template <typename T>
struct is_class_or_union
    : std::integral_constant<bool, std::is_class<T>::value ||
                                       std::is_union<T>::value> {};

}  // namespace internal
}  // namespace base

#endif  // BASE_TYPE_TRAITS_H_
