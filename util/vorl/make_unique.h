// vorl::MakeUnique creates a heap object (or array) already owned by a
// std::unique_ptr, so that no raw owning pointer is ever visible:
//
//   std::unique_ptr<Closure> c = vorl::MakeUnique<PeriodicClosure>(done, period);
//   std::unique_ptr<Stats*[]> slots = vorl::MakeUnique<Stats*[]>(n);  // n nulls
//   std::unique_ptr<Message> m = vorl::WrapUnique(parsed);           // adopts
//
// Arguments are forwarded as passed (a temporary unique_ptr is moved into
// the constructor). A bounded array type does not build.
#ifndef UTIL_VORL_MAKE_UNIQUE_H_
#define UTIL_VORL_MAKE_UNIQUE_H_

#include <stddef.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace vorl {
namespace internal {

// Chooses the form of MakeUnique by the requested type.
template <typename T>
struct MakeUniqueResult {
  using scalar = std::unique_ptr<T>;
};
template <typename T>
struct MakeUniqueResult<T[]> {
  using array = std::unique_ptr<T[]>;
};
template <typename T, size_t N>
struct MakeUniqueResult<T[N]> {
  using invalid = void;
};

}  // namespace internal

// One T, constructed by direct initialisation from args (no arguments:
// value-initialisation, so a T without a constructor of its own is zeroed).
template <typename T, typename... Args>
typename internal::MakeUniqueResult<T>::scalar MakeUnique(Args&&... args) {
  return std::unique_ptr<T>(new T(std::forward<Args>(args)...));
}

// n value-initialised elements (zero scalars, null pointers, default-built
// objects); n == 0 gives a non-null pointer to an empty array.
template <typename T>
typename internal::MakeUniqueResult<T>::array MakeUnique(size_t n) {
  return std::unique_ptr<T>(new typename std::remove_extent<T>::type[n]());
}

// Takes ownership of p, a heap object made with new (null gives an empty
// pointer).
template <typename T>
std::unique_ptr<T> WrapUnique(T* p) {
  return std::unique_ptr<T>(p);
}

}  // namespace vorl

#endif  // UTIL_VORL_MAKE_UNIQUE_H_
