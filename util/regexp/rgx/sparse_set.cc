#include "util/regexp/rgx/sparse_set.h"

#include "base/dynamic_annotations.h"

namespace rgx {

SparseSet::SparseSet(int max_size)
    : size_(0),
      max_size_(max_size),
      sparse_(new int[max_size]),
      dense_(new int[max_size]) {
  if (InitMemory()) {
    for (int i = 0; i < max_size; i++) {
      sparse_[i] = static_cast<int>(0xababababU);
      dense_[i] = static_cast<int>(0xababababU);
    }
  }
}

bool SparseSet::InitMemory() { return RunningOnValgrind() != 0; }

SparseSet::~SparseSet() {
  delete[] sparse_;
  delete[] dense_;
}

}  // namespace rgx
