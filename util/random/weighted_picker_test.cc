#include "util/random/weighted_picker.h"

#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/random/acmrandom.h"
#include "util/random/random_test_util.h"

namespace {

TEST_CASE("PickAt walks the weight intervals, zero weights never picked") {
  WeightedPicker picker(4);
  const int32 weights[] = {0, 5, 0, 2};
  picker.SetWeightsFromArray(4, weights);
  EXPECT_EQ(picker.total_weight(), 7);
  const int expected[] = {1, 1, 1, 1, 1, 3, 3, -1};
  for (int p = 0; p < 8; ++p) {
    CAPTURE(p);
    EXPECT_EQ(picker.PickAt(p), expected[p]);
  }
  EXPECT_EQ(picker.PickAt(-1), -1);
}

TEST_CASE("Pick spends one bounded draw; an empty picker none") {
  WeightedPicker empty(0);
  EXPECT_EQ(empty.total_weight(), 0);
  ScriptedRandom none({});
  EXPECT_EQ(empty.Pick(&none), -1);
  EXPECT_EQ(none.draws(), 0);

  WeightedPicker three(3);
  EXPECT_EQ(three.total_weight(), 3);
  EXPECT_EQ(three.num_elements(), 3);
  ScriptedRandom rng({0, 5});  // UnbiasedUniform(3): 0 rejected, 5 % 3 = 2
  EXPECT_EQ(three.Pick(&rng), 2);

  // Proportions over many picks.
  WeightedPicker skewed(3);
  const int32 w[] = {1, 0, 3};
  skewed.SetWeightsFromArray(3, w);
  ACMRandom acm(17);
  int counts[3] = {};
  for (int i = 0; i < 40000; ++i) ++counts[skewed.Pick(&acm)];
  EXPECT_EQ(counts[1], 0);
  EXPECT_GT(counts[2], 2.8 * counts[0]);
  EXPECT_LT(counts[2], 3.2 * counts[0]);
}

TEST_CASE("set_weight updates every level; Resize and Append keep weights") {
  WeightedPicker picker(3);
  picker.set_weight(1, 10);
  EXPECT_EQ(picker.total_weight(), 12);
  EXPECT_EQ(picker.PickAt(1), 1);
  EXPECT_EQ(picker.PickAt(11), 2);

  picker.Resize(5);  // grows to 8 leaves
  EXPECT_EQ(picker.num_elements(), 5);
  EXPECT_EQ(picker.total_weight(), 12);
  EXPECT_EQ(picker.get_weight(3), 0);
  EXPECT_EQ(picker.get_weight(4), 0);
  picker.set_weight(4, 3);
  EXPECT_EQ(picker.PickAt(12), 4);

  picker.Resize(2);  // zeroes 2..4
  EXPECT_EQ(picker.total_weight(), 11);
  picker.Resize(4);  // within capacity: 2 and 3 come back at 0
  EXPECT_EQ(picker.get_weight(2), 0);
  EXPECT_EQ(picker.get_weight(3), 0);
  EXPECT_EQ(picker.total_weight(), 11);

  WeightedPicker grown(0);
  grown.Append(7);
  EXPECT_EQ(grown.num_elements(), 1);
  EXPECT_EQ(grown.total_weight(), 7);
  for (int i = 0; i < 100; ++i) grown.Append(1);
  EXPECT_EQ(grown.total_weight(), 107);
  EXPECT_EQ(grown.PickAt(106), 100);
  grown.SetAllWeights(2);
  EXPECT_EQ(grown.total_weight(), 202);
}

TEST_CASE("WeightedPicker misuse stops the process") {
  EXPECT_DEATH(WeightedPicker(-1), "N >= 0");
  WeightedPicker picker(2);
  EXPECT_DEATH(picker.get_weight(2), "index < N_");
  EXPECT_DEATH(picker.get_weight(-1), "index >= 0");
  EXPECT_DEATH(picker.set_weight(2, 1), "index < N_");
  EXPECT_DEATH(picker.Resize(-1), "new_size >= 0");
}

}  // namespace
