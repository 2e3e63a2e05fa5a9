// proto2::RepeatedField<T>: a growable array of scalar values, the repeated
// scalar field of generated messages. This is its smallest form: Clear, Add,
// size and Get; the message runtime completes it. Not thread-safe.
#ifndef NET_PROTO2_PUBLIC_REPEATED_FIELD_H_
#define NET_PROTO2_PUBLIC_REPEATED_FIELD_H_

#include <vector>

#include "base/logging.h"

namespace proto2 {

template <typename Element>
class RepeatedField {
 public:
  RepeatedField() = default;

  int size() const { return static_cast<int>(elements_.size()); }
  // index in [0, size()).
  const Element& Get(int index) const {
    CHECK_GE(index, 0);
    CHECK_LT(index, size());
    return elements_[index];
  }
  void Add(const Element& value) { elements_.push_back(value); }
  void Clear() { elements_.clear(); }

 private:
  std::vector<Element> elements_;
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_REPEATED_FIELD_H_
