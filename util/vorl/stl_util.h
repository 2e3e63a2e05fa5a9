// Small helpers around the standard containers that the whole tree shares:
// emptying containers that own the objects their pointers point to, and
// growing a string whose new tail the caller is about to fill, with the
// assign/append forms built on it.
//
//   STLDeleteElements(&children);      // deletes each pointee, then clears
//   STLDeleteValues(&by_name);         // the same for the mapped pointers
//
//   STLStringResizeUninitialized(&s, old_size + n);
//   memcpy(&s[old_size], data, n);
//
// Pure functions of their arguments; the container must not be shared with
// another thread during the call.
#ifndef UTIL_VORL_STL_UTIL_H_
#define UTIL_VORL_STL_UTIL_H_

#include <stddef.h>

#include <string>

// Deletes every object pointed to in [begin, end), skipping nulls; the
// container is left as it is. Each iterator is advanced before its pointee
// dies, so a container ordered or hashed by the pointers can be walked.
template <typename ForwardIterator>
void STLDeleteContainerPointers(ForwardIterator begin, ForwardIterator end) {
  while (begin != end) {
    ForwardIterator temp = begin;
    ++begin;
    delete *temp;
  }
}

// The same for the mapped pointer of each (key, pointer) pair; keys are
// untouched.
template <typename ForwardIterator>
void STLDeleteContainerPairSecondPointers(ForwardIterator begin, ForwardIterator end) {
  while (begin != end) {
    ForwardIterator temp = begin;
    ++begin;
    delete temp->second;
  }
}

// Deletes every pointee of *container, then clears it; null does nothing.
template <typename Container>
void STLDeleteElements(Container* container) {
  if (container == nullptr) return;
  STLDeleteContainerPointers(container->begin(), container->end());
  container->clear();
}

// Deletes every mapped pointee of *container, then clears it; null does
// nothing.
template <typename Container>
void STLDeleteValues(Container* container) {
  if (container == nullptr) return;
  STLDeleteContainerPairSecondPointers(container->begin(), container->end());
  container->clear();
}

namespace stl_util_internal {

// The standard string (in this language version) cannot grow without
// writing its new bytes, yet producers that were lent a string's spare
// capacity have already written them. The string's private length setter
// is reached through an explicit instantiation, which may name private
// members; it sets the length and the terminating NUL and nothing else.
struct StringSetLengthTag {
  typedef void (std::string::*type)(std::string::size_type);
  friend type StringSetLength(StringSetLengthTag);
};
template <typename Tag, typename Tag::type kMember>
struct PrivateMember {
  friend typename Tag::type StringSetLength(Tag) { return kMember; }
};
template struct PrivateMember<StringSetLengthTag, &std::string::_M_set_length>;

inline void ResizeUninitialized(std::string* s, size_t new_size) {
  if (new_size > s->capacity()) s->reserve(new_size);
  (s->*StringSetLength(StringSetLengthTag()))(new_size);
}
template <typename String>
inline void ResizeUninitialized(String* s, size_t new_size) {
  s->resize(new_size);
}

}  // namespace stl_util_internal

// Sets the size of *s to new_size. Bytes up to the old size are kept; the
// bytes added at the end are not written: whatever the caller already
// placed in the string's reserved storage stays, and otherwise the caller
// fills them. Growth takes at most one allocation.
template <typename String>
inline void STLStringResizeUninitialized(String* s, size_t new_size) {
  stl_util_internal::ResizeUninitialized(s, new_size);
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
