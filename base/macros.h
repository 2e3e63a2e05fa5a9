// Small language helpers shared by the whole tree: the linker-initialised
// constructor tag, branch hints, and the attributes the code relies on.
#ifndef BASE_MACROS_H_
#define BASE_MACROS_H_

#include <cstddef>

namespace base {

// Constructor tag for globals whose all-zero storage is already a valid
// initial state (locks, once words, counters): such constructors write
// nothing, so the object is usable before static initialisers run.
enum LinkerInitialized { LINKER_INITIALIZED };

}  // namespace base

#define PREDICT_TRUE(x) (__builtin_expect(!!(x), 1))
#define PREDICT_FALSE(x) (__builtin_expect(!!(x), 0))

#define ATTRIBUTE_NOINLINE __attribute__((noinline))
#define ATTRIBUTE_ALWAYS_INLINE __attribute__((always_inline))
#define ATTRIBUTE_NORETURN __attribute__((noreturn))
#define ATTRIBUTE_UNUSED __attribute__((unused))
#define ATTRIBUTE_WEAK __attribute__((weak))
#define ATTRIBUTE_COLD __attribute__((cold))
#define ATTRIBUTE_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#define ATTRIBUTE_SECTION(name) __attribute__((section(#name)))
// Marks a symbol that a deliverable exports through its version script.
#define QUARROW_EXPORT __attribute__((visibility("default")))

#define arraysize(a) (sizeof(::base_macros_internal::ArraySizeHelper(a)))
// The older spelling, which some fixed check texts name.
#define ARRAYSIZE(a) arraysize(a)
namespace base_macros_internal {
template <typename T, size_t N>
char (&ArraySizeHelper(T (&array)[N]))[N];
}  // namespace base_macros_internal

#define DISALLOW_COPY_AND_ASSIGN(TypeName) \
  TypeName(const TypeName&) = delete;      \
  TypeName& operator=(const TypeName&) = delete

#endif  // BASE_MACROS_H_
