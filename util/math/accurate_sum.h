// util::math::AccurateSum: a running sum of floating values that carries the
// rounding error of each addition forward (compensated summation). Not
// thread-safe; one owner adds.
#ifndef UTIL_MATH_ACCURATE_SUM_H_
#define UTIL_MATH_ACCURATE_SUM_H_

namespace util {
namespace math {

template <typename T>
class AccurateSum {
 public:
  AccurateSum() : sum_(0), compensation_(0) {}

  void Add(T x) {
    const T y = x + compensation_;
    const T t = sum_ + y;
    compensation_ = (sum_ - t) + y;
    sum_ = t;
  }

  T Value() const { return sum_; }

 private:
  T sum_;
  T compensation_;  // the rounding error not yet added
};

}  // namespace math
}  // namespace util

#endif  // UTIL_MATH_ACCURATE_SUM_H_
