// The per-type value operations of command-line flags.
//
// A flag's value type is identified solely by its operation table: one
// function per type that creates, destroys, copies, measures, parses and
// formats values of that type, selected by an operation code. The registry
// and every generic flag routine handle values only through these tables, as
// untyped pointers. The text forms are fixed and do not depend on the
// process locale.
//
// All functions here are thread-safe; they touch only the values given.
#ifndef BASE_COMMANDLINEFLAGS_OPS_H_
#define BASE_COMMANDLINEFLAGS_OPS_H_

#include <stdint.h>

#include <string>

#include "base/integral_types.h"

namespace base {

class Duration;

namespace internal {

// Operation codes, in this order.
enum FlagOp {
  kNew = 0,      // -> a heap value, value-initialised
  kDelete = 1,   // a = value or null -> null
  kClone = 2,    // a = source -> a heap copy
  kCopy = 3,     // a = source, b = destination -> null
  kSizeof = 4,   // -> the value's size in bytes, as a pointer-sized integer
  kParse = 5,    // a = const string* text, b = destination, c = string* error
                 //   -> b on success, null on failure
  kUnparse = 6,  // a = value, b = string* output (assigned) -> null
};

// An operation table. A code above kUnparse stops the process.
typedef void* (*FlagOpFn)(FlagOp op, const void* a, const void* b,
                          const void* c);

// The tables of the value types: bool, int32, int64, uint64, double,
// std::string and base::Duration.
template <typename T>
void* FlagOps(FlagOp op, const void* a, const void* b, const void* c);

extern template void* FlagOps<bool>(FlagOp, const void*, const void*,
                                    const void*);
extern template void* FlagOps<int32>(FlagOp, const void*, const void*,
                                     const void*);
extern template void* FlagOps<int64>(FlagOp, const void*, const void*,
                                     const void*);
extern template void* FlagOps<uint64>(FlagOp, const void*, const void*,
                                      const void*);
extern template void* FlagOps<double>(FlagOp, const void*, const void*,
                                      const void*);
extern template void* FlagOps<std::string>(FlagOp, const void*, const void*,
                                           const void*);
extern template void* FlagOps<base::Duration>(FlagOp, const void*, const void*,
                                              const void*);

// The table of the unknown type: its value is an empty object, every parse
// fails and its text is empty.
void* UnknownFlagOps(FlagOp op, const void* a, const void* b, const void* c);

// Readers of the value types. Each fails (false) on text it does not accept
// entirely; none writes *error, which exists for readers that do.
//   bool: case-insensitive 1, t, true, y, yes / 0, f, false, n, no.
//   integers: base 16 after a leading "0x" or "0X", else base 10 (a leading
//     zero is not octal); leading white space is accepted, anything after
//     the number is not. uint64 rejects a '-' after leading blanks.
//   double: the C-locale strtod syntax, with the same rules.
//   string: always succeeds.
bool ParseFlag(const std::string& text, bool* dst, std::string* error);
bool ParseFlag(const std::string& text, int32* dst, std::string* error);
bool ParseFlag(const std::string& text, int64* dst, std::string* error);
bool ParseFlag(const std::string& text, uint64* dst, std::string* error);
bool ParseFlag(const std::string& text, double* dst, std::string* error);
bool ParseFlag(const std::string& text, std::string* dst, std::string* error);

// Writers: "true"/"false", "%d", "%lld", "%llu", "%.17g" (C locale) and the
// string itself.
std::string UnparseBool(bool value);
std::string UnparseInt32(int32 value);
std::string UnparseInt64(int64 value);
std::string UnparseUint64(uint64 value);
std::string UnparseDouble(double value);
std::string UnparseString(const std::string& value);

// Typed wrappers over a table.
inline void* New(FlagOpFn op) { return op(kNew, nullptr, nullptr, nullptr); }
inline void Delete(FlagOpFn op, void* value) {
  op(kDelete, value, nullptr, nullptr);
}
inline void* Clone(FlagOpFn op, const void* value) {
  return op(kClone, value, nullptr, nullptr);
}
inline void Copy(FlagOpFn op, const void* src, void* dst) {
  op(kCopy, src, dst, nullptr);
}
inline size_t Sizeof(FlagOpFn op) {
  return reinterpret_cast<uintptr_t>(op(kSizeof, nullptr, nullptr, nullptr));
}
inline bool Parse(FlagOpFn op, const std::string& text, void* dst,
                  std::string* error) {
  return op(kParse, &text, dst, error) != nullptr;
}
inline std::string Unparse(FlagOpFn op, const void* value) {
  std::string result;
  op(kUnparse, value, &result, nullptr);
  return result;
}

}  // namespace internal

namespace flag {

// The per-type text conversions that the operation tables use.
template <typename T>
bool Parse(const std::string& text, T* dst, std::string* error) {
  return base::internal::ParseFlag(text, dst, error);
}
inline std::string Unparse(bool v) { return base::internal::UnparseBool(v); }
inline std::string Unparse(int32 v) { return base::internal::UnparseInt32(v); }
inline std::string Unparse(int64 v) { return base::internal::UnparseInt64(v); }
inline std::string Unparse(uint64 v) {
  return base::internal::UnparseUint64(v);
}
inline std::string Unparse(double v) {
  return base::internal::UnparseDouble(v);
}
inline std::string Unparse(const std::string& v) {
  return base::internal::UnparseString(v);
}
// Durations use the time library's text form ("1h2m3.5s").
bool Parse(const std::string& text, base::Duration* dst, std::string* error);
std::string Unparse(const base::Duration& v);

}  // namespace flag
}  // namespace base

#endif  // BASE_COMMANDLINEFLAGS_OPS_H_
