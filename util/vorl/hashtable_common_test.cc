#include "util/vorl/hashtable_common.h"

#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/hashtable_test_util.h"

namespace {

typedef sh_hashtable_settings<uint64, IdentityHash, size_t, 4> Settings;

Settings DefaultSettings() { return Settings(IdentityHash(), 0.8f, 0.32f); }

TEST_CASE("settings start with zero thresholds until reset") {
  Settings s = DefaultSettings();
  EXPECT_EQ(s.enlarge_threshold(), 0u);
  EXPECT_EQ(s.shrink_threshold(), 0u);
  EXPECT_FALSE(s.consider_shrink());
  EXPECT_FALSE(s.use_empty());
  EXPECT_FALSE(s.use_deleted());
  EXPECT_EQ(s.num_ht_copies(), 0u);
  s.set_consider_shrink(true);
  s.reset_thresholds(32);
  EXPECT_EQ(s.enlarge_threshold(), 25u);
  EXPECT_EQ(s.shrink_threshold(), 10u);
  EXPECT_FALSE(s.consider_shrink());
}

TEST_CASE("thresholds are single-precision products truncated to counts") {
  struct Case {
    size_t buckets;
    size_t enlarge;
    size_t shrink;
  };
  const Case cases[] = {
      {4, 3, 1},       {8, 6, 2},       {16, 12, 5},
      {32, 25, 10},    {64, 51, 20},    {128, 102, 40},
      {1024, 819, 327},
      // Not 858993459: the factor and the product are 32-bit floats.
      {size_t{1} << 30, 858993472, 343597376},
  };
  for (const Case& c : cases) {
    CAPTURE(c.buckets);
    Settings s = DefaultSettings();
    s.reset_thresholds(c.buckets);
    EXPECT_EQ(s.enlarge_threshold(), c.enlarge);
    EXPECT_EQ(s.shrink_threshold(), c.shrink);
    EXPECT_EQ(s.enlarge_size(c.buckets), c.enlarge);
    EXPECT_EQ(s.shrink_size(c.buckets), c.shrink);
  }
}

TEST_CASE("min_buckets is the smallest power of two whose threshold exceeds the count") {
  struct Case {
    size_t num_elts;
    size_t wanted;
    size_t buckets;
  };
  const Case cases[] = {
      {0, 0, 4},      {1, 0, 4},      {2, 0, 4},      {3, 0, 8},
      {6, 0, 16},     {12, 0, 32},    {24, 0, 32},    {25, 0, 64},
      {51, 0, 128},   {1000, 0, 2048}, {0, 5, 8},     {0, 100, 128},
      {0, 128, 128},  {0, 129, 256},  {5, 32, 32},
  };
  const Settings s = DefaultSettings();
  for (const Case& c : cases) {
    CAPTURE(c.num_elts);
    CAPTURE(c.wanted);
    EXPECT_EQ(s.min_buckets(c.num_elts, c.wanted), c.buckets);
  }
}

TEST_CASE("min_buckets stops the process when the bucket count would overflow") {
  const std::string text =
      "min_buckets: doubling of 9223372036854775808 overflows size_type.  "
      "initial=4 num_elts=";
  SUBCASE("a wanted count above 2^63") {
    EXPECT_DEATH(DefaultSettings().min_buckets(0, (size_t{1} << 63) + 1),
                 text + "0 enlarge=");
  }
  SUBCASE("an enlarge factor of 0") {
    Settings s = DefaultSettings();
    s.set_resizing_parameters(0.0f, 0.0f);
    EXPECT_DEATH(s.min_buckets(5, 0), text + "5 enlarge=");
  }
}

TEST_CASE("set_resizing_parameters caps the shrink factor at half the grow factor") {
  struct Case {
    float shrink;
    float grow;
    float stored_shrink;
    float stored_grow;
  };
  const Case cases[] = {
      {0.5f, 0.6f, 0.3f, 0.6f}, {0.5f, 0.8f, 0.4f, 0.8f},
      {0.6f, 0.8f, 0.4f, 0.8f}, {0.0f, 1.0f, 0.0f, 1.0f},
      {0.1f, 0.8f, 0.1f, 0.8f}, {0.2f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    CAPTURE(c.shrink);
    CAPTURE(c.grow);
    Settings s = DefaultSettings();
    s.reset_thresholds(32);
    s.set_resizing_parameters(c.shrink, c.grow);
    EXPECT_EQ(s.shrink_factor(), c.stored_shrink);
    EXPECT_EQ(s.enlarge_factor(), c.stored_grow);
    // The owner recomputes the thresholds.
    EXPECT_EQ(s.enlarge_threshold(), 25u);
  }
}

TEST_CASE("set_resizing_parameters refuses a negative shrink or a grow above 1") {
  struct Case {
    float shrink;
    float grow;
    int line;
    const char* text;
  };
  const Case cases[] = {
      {-0.1f, 0.8f, 160, "shrink >= 0.0"},
      {std::nanf(""), 0.8f, 160, "shrink >= 0.0"},
      {0.2f, 1.5f, 161, "grow <= 1.0"},
      {0.2f, std::nanf(""), 161, "grow <= 1.0"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.shrink);
    CAPTURE(c.grow);
    ExpectAssertionStop(
        [&] {
          Settings s = DefaultSettings();
          s.set_resizing_parameters(c.shrink, c.grow);
        },
        "util/vorl/hashtable_common", c.line, c.text);
  }
}

struct ConstantHash {
  size_t operator()(const void*) const { return 0x12345f; }
  size_t operator()(std::string_view) const { return 0xabcdef; }
};

TEST_CASE("pointer keys hash to the hasher's value shifted right by 3") {
  typedef sh_hashtable_settings<const char*, ConstantHash, size_t, 4>
      PointerSettings;
  const PointerSettings p(ConstantHash(), 0.8f, 0.32f);
  EXPECT_EQ(p.hash("text"), size_t{0x12345f} >> 3);
  // The munging is the key type's, also for a lookup of another type.
  EXPECT_EQ(p.hash(std::string_view("text")), size_t{0xabcdef} >> 3);

  const Settings identity = DefaultSettings();
  EXPECT_EQ(identity.hash(uint64{0x12345f}), size_t{0x12345f});
  EXPECT_EQ(identity.hash(~uint64{0}), ~size_t{0});
}

}  // namespace
