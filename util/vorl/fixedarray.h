// FixedArray<T, S>: an array whose length is chosen once, at construction,
// and never changes. Up to N elements live inside the object, so a local
// fixed array used as a scratch buffer costs no allocation; longer ones
// take one heap block.
//
//   FixedArray<char> buffer(length);     // inline up to 256 bytes
//   memcpy(buffer.data(), src, length);
//
// N is S when S >= 0; with the default S = -1 it is 256 / sizeof(T) (no
// inline space for elements larger than 256 bytes). Elements are default-
// initialised: class types are constructed first to last, trivial types
// (characters, pointers, plain records) are left unset, not zeroed.
// Destruction runs last to first. Only operator[] checks its index.
// Not thread-safe; not copyable.
#ifndef UTIL_VORL_FIXEDARRAY_H_
#define UTIL_VORL_FIXEDARRAY_H_

#include <stddef.h>

#include <new>

#include "base/logging.h"
#include "util/vorl/manual_constructor.h"

template <typename T, long S = -1>
class FixedArray {
  static constexpr size_t kInlineElements =
      S >= 0 ? static_cast<size_t>(S) : 256 / sizeof(T);

 public:
  typedef T value_type;

  explicit FixedArray(size_t n) { MakeRep(n); }
  FixedArray(const FixedArray&) = delete;
  FixedArray& operator=(const FixedArray&) = delete;
  ~FixedArray() { CleanUpRep(); }

  size_t size() const { return rep_.size; }
  T* data() { return rep_.array; }
  const T* data() const { return rep_.array; }
  T* get() { return rep_.array; }
  const T* get() const { return rep_.array; }
  // Bytes occupied by the elements.
  size_t memsize() const { return rep_.size * sizeof(T); }

  T& operator[](size_t i) {
    CHECK_LT(i, size());
    return rep_.array[i];
  }
  const T& operator[](size_t i) const {
    CHECK_LT(i, size());
    return rep_.array[i];
  }

 private:
  struct Rep {
    size_t size;
    T* array;
  };

  // Raw storage for the inline elements, constructed only by the array.
  // The annotation hook marks when the inline storage is in use; it has no
  // effect in this build.
  template <size_t Count, bool Empty = (Count == 0)>
  class InlineSpaceImpl {
   public:
    T* get() { return slots_[0].get(); }
    void Annotate(size_t, bool) {}

   private:
    ManualConstructor<T> slots_[Count];
  };
  template <size_t Count>
  class InlineSpaceImpl<Count, true> {
   public:
    T* get() { return nullptr; }
    void Annotate(size_t, bool) {}
  };

  class InlineSpace {
   public:
    T* get() { return impl_.get(); }
    void AnnotateConstruct(size_t n) { impl_.Annotate(n, true); }
    void AnnotateDestruct(size_t n) { impl_.Annotate(n, false); }

   private:
    InlineSpaceImpl<kInlineElements> impl_;
  };

  static bool IsAllocated(size_t n) { return n > kInlineElements; }

  static T* Allocate(size_t n) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      return static_cast<T*>(
          ::operator new[](n * sizeof(T), std::align_val_t(alignof(T))));
    } else {
      return static_cast<T*>(::operator new[](n * sizeof(T)));
    }
  }
  static void Deallocate(T* p) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete[](static_cast<void*>(p), std::align_val_t(alignof(T)));
    } else {
      ::operator delete[](static_cast<void*>(p));
    }
  }

  T* inline_space() { return inline_space_.get(); }

  void MakeRep(size_t n) {
    T* const array = IsAllocated(n) ? Allocate(n) : inline_space();
    for (size_t i = 0; i < n; ++i) ::new (static_cast<void*>(array + i)) T;
    if (!IsAllocated(n)) inline_space_.AnnotateConstruct(n);
    rep_.size = n;
    rep_.array = array;
  }

  void CleanUpRep() {
    for (size_t i = rep_.size; i > 0; --i) rep_.array[i - 1].~T();
    if (IsAllocated(rep_.size)) {
      Deallocate(rep_.array);
    } else {
      inline_space_.AnnotateDestruct(rep_.size);
    }
  }

  Rep rep_;
  InlineSpace inline_space_;
};

#endif  // UTIL_VORL_FIXEDARRAY_H_
