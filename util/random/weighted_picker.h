// WeightedPicker: picks an index with probability proportional to its
// weight, with cheap weight changes. A complete binary tree of partial
// sums kept level by level: Pick and set_weight cost O(log N), bulk setting
// is linear, and the capacity doubles only when it must. Weights are
// non-negative and their total stays below 2^31 (the caller's duty). Not
// thread-safe.
//
//   WeightedPicker picker(backends.size());   // every weight 1
//   picker.set_weight(2, 0);                   // never pick backend 2
//   int chosen = picker.Pick(&rng);            // -1 when all weights are 0
#ifndef UTIL_RANDOM_WEIGHTED_PICKER_H_
#define UTIL_RANDOM_WEIGHTED_PICKER_H_

#include "base/integral_types.h"

class RandomBase;

class WeightedPicker {
 public:
  // N >= 0 elements of weight 1.
  explicit WeightedPicker(int N);
  WeightedPicker(const WeightedPicker&) = delete;
  WeightedPicker& operator=(const WeightedPicker&) = delete;
  ~WeightedPicker();

  void SetAllWeights(int32 w);
  // Resizes to n elements holding the n weights.
  void SetWeightsFromArray(int n, const int32* weights);
  // index in [0, num_elements()).
  void set_weight(int index, int32 w);
  int32 get_weight(int index) const;
  int32 total_weight() const { return level_[0][0]; }
  int num_elements() const { return N_; }

  // An index drawn in proportion to the weights with one bounded draw, or
  // -1 when the total is 0.
  int Pick(RandomBase* rnd) const;
  // The index whose weight interval holds p, or -1 outside [0, total).
  int PickAt(int p) const;

  // Survivors keep their weights; new elements get weight 0.
  void Resize(int new_size);
  void Append(int32 w);

 private:
  static int LevelSize(int level) { return 1 << level; }
  void RebuildTreeWeights();
  void Swap(WeightedPicker* other);

  int32 N_;
  int32 num_levels_;
  int32** level_;
};

#endif  // UTIL_RANDOM_WEIGHTED_PICKER_H_
