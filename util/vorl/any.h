// vorl::Any: owns one value of any copyable type, or nothing, and hands it
// out only to a reader that names its exact type. One layer carries another
// layer's settings this way without knowing their type:
//
//   vorl::Any options;
//   *options.get_mutable<ServiceParameters>() = params;   // writer
//   const ServiceParameters* p = options.get<ServiceParameters>();
//   if (p == nullptr) ...                                 // another type
//
// Type tests compare type identifiers only: no base/derived matching, no
// conversions. Copies are deep (one allocation plus the value's copy);
// swap only exchanges pointers. The const operations may run concurrently;
// changing a holder needs exclusive access.
#ifndef UTIL_VORL_ANY_H_
#define UTIL_VORL_ANY_H_

#include <stdint.h>

#include <memory>

#include "base/fast_type_id.h"

namespace vorl {

class Any {
 public:
  // The held object, behind one virtual interface.
  class ObjInterface {
   public:
    virtual ~ObjInterface() {}
    // An independent copy of the same dynamic type.
    virtual std::unique_ptr<ObjInterface> Clone() const = 0;
    virtual uint64_t type_id() const = 0;
  };

  // A T held inline.
  template <typename T>
  class Obj : public ObjInterface {
   public:
    Obj() : value_() {}
    explicit Obj(const T& value) : value_(value) {}

    const T& value() const { return value_; }
    T& value() { return value_; }

    std::unique_ptr<ObjInterface> Clone() const override {
      return std::unique_ptr<ObjInterface>(new Obj<T>(value_));
    }
    uint64_t type_id() const override { return IdForType<T>(); }

   private:
    T value_;
  };

  Any() {}
  Any(const Any& other) : obj_(other.CloneObj()) {}
  // Copy-and-swap: the copy is made before anything of this holder changes.
  Any& operator=(Any other) {
    swap(other);
    return *this;
  }
  ~Any() {}

  void swap(Any& other) { obj_.swap(other.obj_); }

  bool is_empty() const { return obj_ == nullptr; }

  template <typename T>
  bool is() const {
    return obj_ != nullptr && GetObjTypeId() == IdForType<T>();
  }

  // The held T, or null when the holder is empty or holds another type.
  template <typename T>
  const T* get() const {
    return is<T>() ? &GetObjAs<T>().value() : nullptr;
  }

  // An empty holder first gets a default-constructed T; then as get(). A
  // holder of another type is left unchanged and the answer is null.
  template <typename T>
  T* get_mutable() {
    if (obj_ == nullptr) obj_.reset(new Obj<T>());
    return is<T>() ? &GetObjAs<T>().value() : nullptr;
  }

  template <typename T>
  static uint64_t IdForType() {
    return FastTypeId<T>();
  }

  // Only after is<T>() has returned true.
  template <typename T>
  const Obj<T>& GetObjAs() const {
    return static_cast<const Obj<T>&>(*obj_);
  }
  template <typename T>
  Obj<T>& GetObjAs() {
    return static_cast<Obj<T>&>(*obj_);
  }

  // Only on a non-empty holder.
  uint64_t GetObjTypeId() const { return obj_->type_id(); }

  // A copy of the held object, or null for an empty holder.
  std::unique_ptr<ObjInterface> CloneObj() const {
    return obj_ == nullptr ? nullptr : obj_->Clone();
  }

 private:
  std::unique_ptr<ObjInterface> obj_;  // null when empty
};

}  // namespace vorl

#endif  // UTIL_VORL_ANY_H_
