// The default hash functors of the system's hash containers for the types
// the toolchain's __gnu_cxx::hash leaves out: 64-bit integers of type
// long long (the identity, through util_hash::TrivialHashBase) and
// pointers (the address plus the address shifted right by 6, so that the
// low bits, always zero for aligned objects, still vary). The integer types
// the toolchain covers hash to their value, sign-extended for signed types.
// Pure functors, callable from any thread.
#ifndef UTIL_HASH_HASH_FUNCTORS_H_
#define UTIL_HASH_HASH_FUNCTORS_H_

#include <stddef.h>
#include <stdint.h>

#include <backward/hash_fun.h>

namespace util_hash {

// The identity hash of an integer type: the value converted to size_t.
template <typename T>
struct TrivialHashBase {
  size_t operator()(const T& x) const { return static_cast<size_t>(x); }
};

}  // namespace util_hash

namespace __gnu_cxx {

template <>
struct hash<long long> : util_hash::TrivialHashBase<long long> {};

template <>
struct hash<unsigned long long>
    : util_hash::TrivialHashBase<unsigned long long> {};

// Every pointer type but char* and const char*, which the toolchain hashes
// as C strings.
template <typename T>
struct hash<T*> {
  size_t operator()(T* p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a + (a >> 6);
  }
};

}  // namespace __gnu_cxx

#endif  // UTIL_HASH_HASH_FUNCTORS_H_
