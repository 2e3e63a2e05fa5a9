// The crypto library's one list type: a growable array of untyped element
// pointers with an optional comparison function. Certificates of a chain,
// names, extensions and every other list of the library are such stacks;
// the typed names (stack_st_X509 and the like, made by DEFINE_STACK_OF)
// are views of the same record that only cast.
//
//   _STACK* sk = sk_new_null();
//   if (sk == nullptr || sk_push(sk, element) == 0) { ... allocation failed }
//   sk_pop_free(sk, ElementFree);                // elements and the stack
//
// A stack owns its slot array, never its elements. A null stack reads as
// empty. Failures give a null or zero result and leave the stack as it was.
// A stack has no lock: whoever shares one guards it.
#ifndef CRYPTO_STACK_STACK_H_
#define CRYPTO_STACK_STACK_H_

#include <stddef.h>

// Compares two slots: each argument is the address of an element pointer.
// In a search the first argument is the address of the key pointer.
typedef int (*stack_cmp_func)(const void* a, const void* b);

// The stack record. Its fields are part of the library's interface.
struct stack_st {
  size_t num;          // elements in use: the first num slots of data
  void** data;         // owned slot array; elements may be null
  size_t sorted;       // non-zero when data is in ascending order under comp
  size_t num_alloc;    // slots allocated in data, at least 4
  stack_cmp_func comp;  // null for an unordered stack
};
typedef stack_st _STACK;

_STACK* sk_new(stack_cmp_func comp);
_STACK* sk_new_null();
size_t sk_num(const _STACK* sk);
void sk_zero(_STACK* sk);
// Element i, or null when there is none.
void* sk_value(const _STACK* sk, size_t i);
// Replaces element i and returns value; null (storing nothing) past the end.
void* sk_set(_STACK* sk, size_t i, void* value);
// Frees the stack, not its elements.
void sk_free(_STACK* sk);
// Frees every non-null element with free_func, in index order, then the stack.
void sk_pop_free(_STACK* sk, void (*free_func)(void*));
// Inserts p before index where (at the end when where >= num). Returns the
// new count, or 0 when the slot array cannot grow.
size_t sk_insert(_STACK* sk, void* p, size_t where);
void* sk_delete(_STACK* sk, size_t where);
// Removes the first element that is the pointer p.
void* sk_delete_ptr(_STACK* sk, const void* p);
// Whether p is present. Without a comparison function the pointer itself is
// looked for; with one the stack is sorted first (so a search reorders an
// unsorted stack) and the lowest index of the equal elements is reported.
int sk_find(_STACK* sk, size_t* out_index, const void* p);
void* sk_shift(_STACK* sk);
// sk must not be null.
size_t sk_push(_STACK* sk, void* p);
void* sk_pop(_STACK* sk);
// A new stack with the same element pointers (not copies of the elements).
_STACK* sk_dup(const _STACK* sk);
// Sorts under the comparison function; a stack without one is left alone.
void sk_sort(_STACK* sk);
int sk_is_sorted(const _STACK* sk);
// sk must not be null. Returns the previous comparison function.
stack_cmp_func sk_set_cmp_func(_STACK* sk, stack_cmp_func comp);
// A new stack of copy_func's copies of the elements. When a copy fails the
// copies already made are freed with free_func and the result is null.
_STACK* sk_deep_copy(const _STACK* sk, void* (*copy_func)(void*), void (*free_func)(void*));

// DEFINE_STACK_OF(type) declares stack_st_type, a stack of type*, and the
// typed calls sk_type_new_null, _num, _value, _push and _free, which only
// cast to and from the one stack record.
#define DEFINE_STACK_OF(type)                                                         \
  struct stack_st_##type {                                                            \
    _STACK stack;                                                                     \
  };                                                                                  \
  inline stack_st_##type* sk_##type##_new_null() {                                    \
    return reinterpret_cast<stack_st_##type*>(sk_new_null());                         \
  }                                                                                   \
  inline size_t sk_##type##_num(const stack_st_##type* sk) {                          \
    return sk_num(reinterpret_cast<const _STACK*>(sk));                               \
  }                                                                                   \
  inline type* sk_##type##_value(const stack_st_##type* sk, size_t i) {               \
    return static_cast<type*>(sk_value(reinterpret_cast<const _STACK*>(sk), i));      \
  }                                                                                   \
  inline size_t sk_##type##_push(stack_st_##type* sk, type* p) {                      \
    return sk_push(reinterpret_cast<_STACK*>(sk), p);                                 \
  }                                                                                   \
  inline void sk_##type##_free(stack_st_##type* sk) {                                 \
    sk_free(reinterpret_cast<_STACK*>(sk));                                           \
  }

#endif  // CRYPTO_STACK_STACK_H_
