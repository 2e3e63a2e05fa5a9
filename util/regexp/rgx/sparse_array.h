// SparseArray<Value>: a map from small integer indices in [0, max_size())
// to values, with constant-time insert, lookup and clear, iterated in
// insertion order. The index memory is never initialised: a sparse slot is
// trusted only when the dense entry it points to points back. The matchers
// use it for per-instruction queues that are cleared between input bytes.
//
//   SparseArray<int> a(prog->size());
//   a.set_new(id, 7);
//   for (const auto& iv : a) Use(iv.index(), iv.value());
//
// Entries added while iterating are appended after the current end and are
// reached by the same iteration. Every access checks its index: a bad one
// ends the process. One user at a time.
#ifndef UTIL_REGEXP_RGX_SPARSE_ARRAY_H_
#define UTIL_REGEXP_RGX_SPARSE_ARRAY_H_

#include <string.h>

#include <vector>

#include "base/dynamic_annotations.h"
#include "base/integral_types.h"
#include "base/logging.h"

namespace rgx {

template <typename Value>
class SparseArray {
 public:
  // An index and its value.
  class IndexValue {
   public:
    IndexValue() : index_(0), value_() {}
    int index() const { return index_; }
    Value& value() { return value_; }
    const Value& value() const { return value_; }

   private:
    friend class SparseArray;
    int index_;
    Value value_;
  };

  typedef IndexValue* iterator;
  typedef const IndexValue* const_iterator;

  // Capacity 0, no arrays.
  SparseArray() : size_(0), max_size_(0), sparse_to_dense_(nullptr) {}

  explicit SparseArray(int max_size)
      : size_(0),
        max_size_(max_size),
        sparse_to_dense_(new int[max_size]),
        dense_(max_size) {
    if (InitMemory()) {
      for (int i = 0; i < max_size; i++) {
        sparse_to_dense_[i] = static_cast<int>(0xababababU);
        dense_[i].index_ = static_cast<int>(0xababababU);
      }
    }
    DebugCheckInvariants();
  }

  ~SparseArray() {
    DebugCheckInvariants();
    delete[] sparse_to_dense_;
  }

  SparseArray(const SparseArray&) = delete;
  SparseArray& operator=(const SparseArray&) = delete;

  iterator begin() { return dense_.data(); }
  iterator end() { return dense_.data() + size_; }
  const_iterator begin() const { return dense_.data(); }
  const_iterator end() const { return dense_.data() + size_; }

  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int max_size() const { return max_size_; }

  // Changes the capacity; growing keeps every entry, shrinking below
  // size() cuts the entries to the new capacity.
  void resize(int new_max_size);

  // Forgets every entry; O(1).
  void clear() { size_ = 0; }

  // i must lie in [0, max_size()).
  bool has_index(int i) const {
    CHECK(i >= 0);
    CHECK(i < max_size_);
    return static_cast<uint32>(sparse_to_dense_[i]) < static_cast<uint32>(size_) &&
           dense_[sparse_to_dense_[i]].index_ == i;
  }

  // i's entry, or end().
  iterator find(int i) {
    if (has_index(i)) return dense_.data() + sparse_to_dense_[i];
    return end();
  }

  // Inserts or overwrites.
  iterator set(int i, const Value& v) { return SetInternal(true, i, v); }
  // Inserts an index that must be absent.
  iterator set_new(int i, const Value& v) { return SetInternal(false, i, v); }
  // Overwrites the value of a present index.
  iterator set_existing(int i, const Value& v) {
    return SetExistingInternal(i, v);
  }

  // Appends a live entry for an absent index.
  void create_index(int i) {
    CHECK(!has_index(i)) << i;
    CHECK(size_ < max_size_);
    sparse_to_dense_[i] = size_;
    dense_[size_].index_ = i;
    size_++;
  }

  void DebugCheckInvariants() const {
    CHECK(0 <= size_);
    CHECK(size_ <= max_size_);
    CHECK(size_ == 0 || sparse_to_dense_ != nullptr);
  }

  // Whether new index memory is filled with a marker value, so that a
  // memory checker sees no reads of memory never written.
  static bool InitMemory() { return RunningOnValgrind() != 0; }

 private:
  iterator SetInternal(bool allow_existing, int i, const Value& v) {
    DebugCheckInvariants();
    if (static_cast<uint32>(i) >= static_cast<uint32>(max_size_)) {
      LOG(FATAL) << "SparseArray index " << i << " out of range [0, "
                 << max_size_ << ") in " << (allow_existing ? "set" : "set_new");
    }
    if (!allow_existing) {
      CHECK(!has_index(i)) << i;
      create_index(i);
    } else if (!has_index(i)) {
      create_index(i);
    }
    return SetExistingInternal(i, v);
  }

  iterator SetExistingInternal(int i, const Value& v) {
    DebugCheckInvariants();
    CHECK(has_index(i)) << i;
    dense_[sparse_to_dense_[i]].value_ = v;
    DebugCheckInvariants();
    return dense_.data() + sparse_to_dense_[i];
  }

  int size_;
  int max_size_;
  int* sparse_to_dense_;
  std::vector<IndexValue> dense_;  // length max_size_: never reallocates
};

template <typename Value>
void SparseArray<Value>::resize(int new_max_size) {
  DebugCheckInvariants();
  if (new_max_size > max_size_) {
    int* a = new int[new_max_size];
    if (sparse_to_dense_ != nullptr) {
      memmove(a, sparse_to_dense_, max_size_ * sizeof a[0]);
      delete[] sparse_to_dense_;
    }
    const int old_max_size = max_size_;
    sparse_to_dense_ = a;
    dense_.resize(new_max_size);
    if (InitMemory()) {
      for (int i = old_max_size; i < new_max_size; i++) {
        sparse_to_dense_[i] = static_cast<int>(0xababababU);
        dense_[i].index_ = static_cast<int>(0xababababU);
      }
    }
  }
  max_size_ = new_max_size;
  if (size_ > max_size_) size_ = max_size_;
  DebugCheckInvariants();
}

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_SPARSE_ARRAY_H_
