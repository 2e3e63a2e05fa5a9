// Named conversions that say what kind of conversion a call site makes:
//
//   Server* s = down_cast<Server*>(interface);      // checked at run time
//   const Message& m = down_cast<const Message&>(lite);
//   long n = implicit_cast<long>(count);            // only an implicit conversion
//   uint64 bits = bit_cast<uint64>(1.0);            // same bytes, other type
//
// down_cast verifies the dynamic type on every call with a non-null
// pointer; a wrong type is an assertion failure that ends the process (a
// caller that is not sure of the type uses dynamic_cast and handles null).
// implicit_cast accepts only what the language converts implicitly, and the
// target type must always be written. bit_cast copies the bytes between two
// types of the same size. All are pure functions, callable from any thread.
#ifndef BASE_CASTS_H_
#define BASE_CASTS_H_

#include <assert.h>

#include <type_traits>

#include "base/macros.h"

namespace base {

// T itself, through a type function, so that a parameter of this type does
// not take part in template argument deduction.
template <typename T>
struct identity_ {
  typedef T type;
};

}  // namespace base

// The argument is converted to To as the language would convert it
// implicitly (an up-cast, adding const, a widening).
template <typename To>
inline To implicit_cast(typename base::identity_<To>::type f) {
  return f;
}

// A failed check reports its fixed condition text (which spells the null
// pointer __null), the header's name and the signature of the failing
// instance through the C library's assertion routine, which the system
// replaces with a FATAL log line.
#define QUARROW_CASTS_ASSERT(cond, text)   \
  (PREDICT_TRUE(cond) ? static_cast<void>(0) \
                      : __assert_fail(text, "base/casts", __LINE__, __PRETTY_FUNCTION__))

// Pointer form: f points to a From that must in fact be a To's pointee (or
// a class derived from it); null passes through unchecked.
template <typename To, typename From>
inline To down_cast(From* f) {
  static_assert(std::is_pointer_v<To>, "down_cast to a pointer needs a pointer type");
  QUARROW_CASTS_ASSERT(f == nullptr || dynamic_cast<To>(f) != nullptr,
                       "f == __null || dynamic_cast<To>(f) != __null");
  return static_cast<To>(f);
}

// Reference form: f must in fact be an object of To's referenced class.
template <typename To, typename From>
inline To down_cast(From& f) {
  static_assert(std::is_reference_v<To>, "down_cast of a reference needs a reference type");
  typedef typename std::remove_reference<To>::type* ToAsPointer;
  QUARROW_CASTS_ASSERT(dynamic_cast<ToAsPointer>(&f) != nullptr,
                       "dynamic_cast<typename std::remove_reference<To>::type*>(&f) != __null");
  return static_cast<To>(f);
}

#undef QUARROW_CASTS_ASSERT

// The bytes of source as a Dest, with no conversion of value (a double keeps
// its exact bit pattern, NaN payloads and negative zero included).
template <typename Dest, typename Source>
inline Dest bit_cast(const Source& source) {
  static_assert(sizeof(Dest) == sizeof(Source), "bit_cast needs types of the same size");
  return __builtin_bit_cast(Dest, source);
}

#endif  // BASE_CASTS_H_
