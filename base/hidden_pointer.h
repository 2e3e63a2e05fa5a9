// HiddenPointer<T>: keeps an address in masked form, so that the word in
// memory is not the address itself (publication registries refer to the
// published objects this way):
//
//   HiddenPointer<const void> ref(object);
//   const void* p = ref.get();            // the address given, null included
//
// A plain value; the mask is one fixed non-zero constant for every instance.
#ifndef BASE_HIDDEN_POINTER_H_
#define BASE_HIDDEN_POINTER_H_

#include <stdint.h>

template <typename T>
class HiddenPointer {
 public:
  explicit HiddenPointer(T* p) : masked_(reinterpret_cast<uintptr_t>(p) ^ kMask) {}

  T* get() const { return reinterpret_cast<T*>(masked_ ^ kMask); }

 private:
  static constexpr uint64_t kMask = 0xC3A5C85C97CB3127ull;

  uint64_t masked_;  // the address exclusive-or kMask
};

#endif  // BASE_HIDDEN_POINTER_H_
