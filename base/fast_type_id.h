// FastTypeId<T>(): a number that identifies the type T within the process,
// for type tests that must not depend on run-time type names:
//
//   if (holder.type_id() == FastTypeId<Options>()) ...
//
// The value is the address of a one-byte object private to T, so it is the
// same wherever it is asked for one type and differs between types. It is
// not stable across processes and carries no order. Thread-safe.
#ifndef BASE_FAST_TYPE_ID_H_
#define BASE_FAST_TYPE_ID_H_

#include <stdint.h>

namespace fast_type_id_internal {

// Writable, so that no linker folds the objects of two types together.
template <typename T>
struct TypeTag {
  static char dummy;
};
template <typename T>
char TypeTag<T>::dummy;

}  // namespace fast_type_id_internal

template <typename T>
inline uint64_t FastTypeId() {
  return reinterpret_cast<uintptr_t>(&fast_type_id_internal::TypeTag<T>::dummy);
}

#endif  // BASE_FAST_TYPE_ID_H_
