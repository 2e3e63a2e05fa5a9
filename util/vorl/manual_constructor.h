// ManualConstructor<T>: raw storage of the size and alignment of one T, in
// which the owner constructs and destroys a T explicitly. It lets a
// container keep elements whose lifetime differs from that of the bytes
// holding them (inline slots that are only sometimes live, a union of two
// layouts).
//
//   ManualConstructor<std::string> slot;   // runs no code of std::string
//   slot.Init("text");
//   Use(*slot);
//   slot.Destroy();
//
// The slot records nothing about whether an object is alive: its owner
// knows (from a size, a tag, a flag of its own). Every Init must be paired
// with exactly one Destroy before the slot is reused or its memory goes
// away. An array of N slots has exactly the layout of an array of N T.
// Not synchronised: the owner serialises access.
#ifndef UTIL_VORL_MANUAL_CONSTRUCTOR_H_
#define UTIL_VORL_MANUAL_CONSTRUCTOR_H_

#include <new>
#include <utility>

template <typename T>
class ManualConstructor {
 public:
  T* get() { return std::launder(reinterpret_cast<T*>(space_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(space_)); }

  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }

  // Constructs a T from args, forwarded as given; no argument value-
  // initialises it. The slot must hold no object.
  template <typename... Args>
  void Init(Args&&... args) {
    ::new (static_cast<void*>(space_)) T(std::forward<Args>(args)...);
  }

  // Runs T's destructor on the held object; frees nothing.
  void Destroy() { get()->~T(); }

 private:
  alignas(T) unsigned char space_[sizeof(T)];
};

#endif  // UTIL_VORL_MANUAL_CONSTRUCTOR_H_
