#include "util/random/weighted_picker.h"

#include <assert.h>

#include <utility>

#include "base/logging.h"
#include "util/random/random_base.h"

WeightedPicker::WeightedPicker(int N) {
  CHECK(N >= 0);
  N_ = N;
  num_levels_ = 1;
  while (LevelSize(num_levels_ - 1) < N) ++num_levels_;
  level_ = new int32*[num_levels_];
  for (int l = 0; l < num_levels_; ++l) level_[l] = new int32[LevelSize(l)];
  SetAllWeights(1);
}

WeightedPicker::~WeightedPicker() {
  for (int l = 0; l < num_levels_; ++l) delete[] level_[l];
  delete[] level_;
}

void WeightedPicker::SetAllWeights(int32 w) {
  int32* leaves = level_[num_levels_ - 1];
  for (int i = 0; i < N_; ++i) leaves[i] = w;
  for (int i = N_; i < LevelSize(num_levels_ - 1); ++i) leaves[i] = 0;
  RebuildTreeWeights();
}

void WeightedPicker::SetWeightsFromArray(int n, const int32* weights) {
  Resize(n);
  int32* leaves = level_[num_levels_ - 1];
  for (int i = 0; i < N_; ++i) leaves[i] = weights[i];
  for (int i = N_; i < LevelSize(num_levels_ - 1); ++i) leaves[i] = 0;
  RebuildTreeWeights();
}

void WeightedPicker::RebuildTreeWeights() {
  for (int l = num_levels_ - 2; l >= 0; --l) {
    const int32* below = level_[l + 1];
    for (int j = 0; j < LevelSize(l); ++j) {
      level_[l][j] = below[2 * j] + below[2 * j + 1];
    }
  }
}

int32 WeightedPicker::get_weight(int index) const {
  CHECK(index >= 0);
  CHECK(index < N_);
  return level_[num_levels_ - 1][index];
}

void WeightedPicker::set_weight(int index, int32 w) {
  assert(index >= 0);
  assert(index < N_);
  const int32 delta = w - get_weight(index);
  for (int l = num_levels_ - 1; l >= 0; --l) {
    level_[l][index] += delta;
    index >>= 1;
  }
}

int WeightedPicker::PickAt(int p) const {
  if (p < 0 || p >= total_weight()) return -1;
  int index = 0;
  int position = p;
  for (int l = 1; l < num_levels_; ++l) {
    const int32 left = level_[l][2 * index];
    if (position < left) {
      index = 2 * index;
    } else {
      index = 2 * index + 1;
      position -= left;
    }
  }
  CHECK(index >= 0);
  CHECK(index < N_);
  CHECK(position <= level_[num_levels_ - 1][index]);
  return index;
}

int WeightedPicker::Pick(RandomBase* rnd) const {
  if (total_weight() == 0) return -1;
  return PickAt(rnd->UnbiasedUniform(total_weight()));
}

void WeightedPicker::Swap(WeightedPicker* other) {
  std::swap(N_, other->N_);
  std::swap(num_levels_, other->num_levels_);
  std::swap(level_, other->level_);
}

void WeightedPicker::Resize(int new_size) {
  CHECK(new_size >= 0);
  if (new_size > LevelSize(num_levels_ - 1)) {
    WeightedPicker grown(new_size);
    int32* leaves = grown.level_[grown.num_levels_ - 1];
    for (int i = 0; i < N_; ++i) leaves[i] = level_[num_levels_ - 1][i];
    for (int i = N_; i < new_size; ++i) leaves[i] = 0;
    grown.RebuildTreeWeights();
    assert(new_size > N_);
    Swap(&grown);
    assert(N_ == new_size);
    return;
  }
  for (int i = new_size; i < N_; ++i) set_weight(i, 0);
  N_ = new_size;
}

void WeightedPicker::Append(int32 w) {
  Resize(N_ + 1);
  set_weight(N_ - 1, w);
}
