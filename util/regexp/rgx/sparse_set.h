// SparseSet: a set of small non-negative integers below a capacity fixed
// at construction, with constant-time insert, membership test and clear,
// iterated in insertion order. Neither array is ever initialised: a slot
// is trusted only when the dense entry it points to points back. Clearing
// therefore costs nothing, and because iteration follows insertion order a
// set can serve as a breadth-first queue that grows while it is iterated.
//
//   SparseSet q(prog->size());
//   q.insert(start);
//   for (SparseSet::iterator i = q.begin(); i != q.end(); ++i) {
//     ... q.insert(next); ...  // reached by this loop too
//   }
//
// One user at a time.
#ifndef UTIL_REGEXP_RGX_SPARSE_SET_H_
#define UTIL_REGEXP_RGX_SPARSE_SET_H_

#include "base/integral_types.h"
#include "base/logging.h"

namespace rgx {

class SparseSet {
 public:
  explicit SparseSet(int max_size);
  ~SparseSet();

  SparseSet(const SparseSet&) = delete;
  SparseSet& operator=(const SparseSet&) = delete;

  typedef int* iterator;
  typedef const int* const_iterator;

  // An element inserted during iteration lies before the new end and is
  // visited.
  iterator begin() { return dense_; }
  iterator end() { return dense_ + size_; }
  const_iterator begin() const { return dense_; }
  const_iterator end() const { return dense_ + size_; }

  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int max_size() const { return max_size_; }

  // i must lie in [0, max_size()).
  bool contains(int i) const {
    CHECK(i >= 0);
    CHECK(i < max_size_);
    return static_cast<uint32>(sparse_[i]) < static_cast<uint32>(size_) &&
           dense_[sparse_[i]] == i;
  }

  void insert(int i) {
    if (!contains(i)) insert_new(i);
  }

  // Inserts an i that is not a member; an i outside the capacity is
  // ignored.
  void insert_new(int i) {
    if (static_cast<uint32>(i) >= static_cast<uint32>(max_size_)) return;
    CHECK(!contains(i));
    CHECK(size_ < max_size_);
    sparse_[i] = size_;
    dense_[size_] = i;
    size_++;
  }

  void clear() { size_ = 0; }

  // Whether new arrays are filled with a marker value, so that a memory
  // checker sees no reads of memory never written.
  static bool InitMemory();

 private:
  int size_;
  int max_size_;
  int* sparse_;  // for a member i, its position in dense_
  int* dense_;   // the members in insertion order
};

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_SPARSE_SET_H_
