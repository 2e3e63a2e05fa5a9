// Small helpers around the standard containers that the whole tree shares:
// growing a string whose new tail the caller is about to fill, and the
// assign/append forms built on it.
//
//   STLStringResizeUninitialized(&s, old_size + n);
//   memcpy(&s[old_size], data, n);
//
// Pure functions of their arguments; the string must not be shared with
// another thread during the call.
#ifndef UTIL_VORL_STL_UTIL_H_
#define UTIL_VORL_STL_UTIL_H_

#include <stddef.h>

#include <string>

// Sets the size of *s to new_size. Bytes up to the old size are kept; the
// bytes added at the end are for the caller to overwrite. Growth takes at
// most one allocation. (The standard string offers no way to skip filling
// the new tail in this language version, so it is filled with NULs; callers
// must not rely on its contents either way.)
template <typename String>
inline void STLStringResizeUninitialized(String* s, size_t new_size) {
  s->resize(new_size);
}

// Replaces the contents of *s with the n bytes at data: the string is sized
// to exactly n and the bytes copied once. data may point into *s.
template <typename String>
inline void STLAssignToString(String* s, const char* data, size_t n) {
  s->assign(data, n);
}

// Appends the n bytes at data to *s: nothing for n == 0, otherwise at most
// one growth and one copy. data may point into *s.
template <typename String>
inline void STLAppendToString(String* s, const char* data, size_t n) {
  if (n == 0) return;
  s->append(data, n);
}

#endif  // UTIL_VORL_STL_UTIL_H_
