// util_intops::Saturated<long long>: a signed 64-bit integer whose
// arithmetic clamps at the type's limits instead of wrapping, and remembers
// that it did. Once clamped the value is no longer valid and later
// operations leave it alone, so a caller can run a whole computation and
// test IsValid() once at the end:
//
//   util_intops::Saturated<long long> total(0);
//   for (long long size : sizes) total.Add(size);
//   if (total.DidOverflow()) ...
//
// A plain value: no locking.
#ifndef UTIL_CODING_SATURATED_H_
#define UTIL_CODING_SATURATED_H_

#include <limits>
#include <type_traits>

namespace util_intops {

template <typename T>
class Saturated {
  static_assert(std::is_integral_v<T> && std::is_signed_v<T>,
                "Saturated holds a signed integer");

 public:
  explicit Saturated(T value) : value_(value), overflow_(0), underflow_(0) {}

  static constexpr T Min() { return std::numeric_limits<T>::min(); }
  static constexpr T Max() { return std::numeric_limits<T>::max(); }

  // The value, clamped to Min() or Max() once a limit was hit.
  T Value() const { return value_; }
  bool IsValid() const { return !overflow_ && !underflow_; }
  bool DidOverflow() const { return overflow_; }
  bool DidUnderflow() const { return underflow_; }

  void Add(T t2) {
    if (!IsValid()) return;
    if (t2 > 0 && Max() - t2 < value_) {
      SetOverflow();
    } else if (t2 < 0 && value_ < Min() - t2) {
      SetUnderflow();
    } else {
      value_ += t2;
    }
  }

  void Mul(T t2) {
    if (!IsValid()) return;
    T t = value_;
    if (t == 0 || t2 == 0) {
      value_ = 0;
      return;
    }
    if (t < 0 && t2 < 0) {
      // Min() has no positive counterpart; its product with any negative
      // number is above Max().
      if (t == Min() || t2 == Min()) {
        SetOverflow();
        return;
      }
      t = -t;
      t2 = -t2;
    }
    if (t > 0 && t2 > 0) {
      if (Max() / t2 < t) {
        SetOverflow();
      } else {
        value_ = t * t2;
      }
      return;
    }
    // The signs differ: make t the negative one.
    if (t > 0) {
      T swap = t;
      t = t2;
      t2 = swap;
    }
    if (t < Min() / t2) {
      SetUnderflow();
    } else {
      value_ = t * t2;
    }
  }

 private:
  void SetOverflow() {
    value_ = Max();
    overflow_ = 1;
  }
  void SetUnderflow() {
    value_ = Min();
    underflow_ = 1;
  }

  T value_;
  unsigned overflow_ : 1;
  unsigned underflow_ : 1;
};

}  // namespace util_intops

#endif  // UTIL_CODING_SATURATED_H_
