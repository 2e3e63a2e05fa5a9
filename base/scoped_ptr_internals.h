// The state and logic behind scoped_ptr (base/scoped_ptr.h): the stored
// pointer beside its deleter, which takes no space when it is empty, and
// the default deleters for single objects and arrays. Not for direct use.
#ifndef BASE_SCOPED_PTR_INTERNALS_H_
#define BASE_SCOPED_PTR_INTERNALS_H_

#include <assert.h>

#include <type_traits>

namespace base {
namespace internal {

// Deletes a single object (through its virtual destructor when it has one).
template <typename T>
struct DefaultDeleter {
  void operator()(T* ptr) const {
    static_assert(sizeof(T) > 0, "deleting an incomplete type");
    delete ptr;
  }
};

// Deletes an array made with new[].
template <typename T>
struct DefaultDeleter<T[]> {
  void operator()(T* ptr) const {
    static_assert(sizeof(T) > 0, "deleting an incomplete type");
    delete[] ptr;
  }
};

// One owned pointer and its deleter D; C may be an array type E[], whose
// pointer points to the first E.
template <typename C, typename D>
class scoped_ptr_impl {
 public:
  using element_type = std::remove_extent_t<C>;

  explicit scoped_ptr_impl(element_type* p) : data_(p) {}
  scoped_ptr_impl(const scoped_ptr_impl&) = delete;
  scoped_ptr_impl& operator=(const scoped_ptr_impl&) = delete;
  ~scoped_ptr_impl() {
    if (data_.ptr != nullptr) static_cast<D&>(data_)(data_.ptr);
  }

  element_type* get() const { return data_.ptr; }
  element_type* release() {
    element_type* p = data_.ptr;
    data_.ptr = nullptr;
    return p;
  }
  // Deletes the owned object (still stored while it is destroyed), then
  // stores p. Resetting to the object already owned is fatal.
  void reset(element_type* p) {
    if (!(p == nullptr || p != data_.ptr)) {
      __assert_fail("p == __null || p != data_.ptr", "base/scoped_ptr_internals", __LINE__,
                    __PRETTY_FUNCTION__);
    }
    if (data_.ptr != nullptr) static_cast<D&>(data_)(data_.ptr);
    data_.ptr = p;
  }

 private:
  // Derives from the deleter so that an empty one adds no size.
  struct Data : public D {
    explicit Data(element_type* p) : ptr(p) {}
    element_type* ptr;
  };

  Data data_;
};

}  // namespace internal
}  // namespace base

#endif  // BASE_SCOPED_PTR_INTERNALS_H_
