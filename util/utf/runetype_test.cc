#include "util/utf/runetype_tables.h"

#include "testing/test.h"
#include "util/utf/utf.h"

namespace {

using namespace utf_tables;

TEST_CASE("The generated tables have their documented sizes") {
  struct Case {
    const char* name;
    int size;
    int expected;
  } cases[] = {
      // The rows of these tables are fixed by the Unicode data.
      {"space_ranges", space_ranges_size, 11},
      {"ideograph_ranges", ideograph_ranges_size, 8},
      // These follow the Unicode 5.0 character data as ICU gives it.
      {"digit_ranges", digit_ranges_size, 41},
      {"alpha_ranges", alpha_ranges_size, 296},
      {"alpha_singletons", alpha_singletons_size, 65},
      {"upper_ranges", upper_ranges_size, 79},
      {"upper_alternating", upper_alternating_size, 20},
      {"upper_singletons", upper_singletons_size, 26},
      {"lower_ranges", lower_ranges_size, 89},
      {"lower_alternating", lower_alternating_size, 21},
      {"lower_singletons", lower_singletons_size, 27},
      {"title_ranges", title_ranges_size, 3},
      {"title_alternating", title_alternating_size, 0},
      {"title_singletons", title_singletons_size, 7},
      {"toupper_ranges", toupper_ranges_size, 37},
      {"toupper_alternating", toupper_alternating_size, 23},
      {"toupper_singletons", toupper_singletons_size, 77},
      {"tolower_ranges", tolower_ranges_size, 37},
      {"tolower_alternating", tolower_alternating_size, 24},
      {"tolower_singletons", tolower_singletons_size, 65},
      {"totitle_ranges", totitle_ranges_size, 37},
      {"totitle_alternating", totitle_alternating_size, 24},
      {"totitle_singletons", totitle_singletons_size, 74},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(c.size, c.expected);
  }
}

TEST_CASE("Space and ideograph tables hold exactly the documented rows") {
  const Rune space[] = {0x09, 0x0D,     0x20,   0x20,   0x85,   0x85,
                        0xA0, 0xA0,     0x1680, 0x1680, 0x2000, 0x200A,
                        0x2028, 0x2029, 0x202F, 0x202F, 0x205F, 0x205F,
                        0x3000, 0x3000, 0xFEFF, 0xFEFF};
  for (int i = 0; i < 22; ++i) {
    CAPTURE(i);
    EXPECT_EQ(space_ranges[i], space[i]);
  }
  const Rune ideograph[] = {0x3006, 0x3007,  0x3021,  0x3029,  0x3038,  0x303A,
                            0x3400, 0x4DB5,  0x4E00,  0x9FBB,  0xF900,  0xFA2D,
                            0x20000, 0x2A6D6, 0x2F800, 0x2FA1D};
  for (int i = 0; i < 16; ++i) {
    CAPTURE(i);
    EXPECT_EQ(ideograph_ranges[i], ideograph[i]);
  }
  // The first to-upper range: a-z, delta -32.
  EXPECT_EQ(toupper_ranges[0], 0x61);
  EXPECT_EQ(toupper_ranges[1], 0x7A);
  EXPECT_EQ(toupper_ranges[2] - kMappingBias, -32);
}

TEST_CASE("Runes classify through ranges, alternating ranges and singletons") {
  struct Case {
    Rune r;
    int space, digit, alpha, upper, lower, title, ideograph;
  } cases[] = {
      {'a', 0, 0, 1, 0, 1, 0, 0},
      {'Z', 0, 0, 1, 1, 0, 0, 0},
      {'7', 0, 1, 0, 0, 0, 0, 0},
      {0x0B, 1, 0, 0, 0, 0, 0, 0},    // vertical tab
      {0xFEFF, 1, 0, 0, 0, 0, 0, 0},  // byte-order mark
      {0x180E, 0, 0, 0, 0, 0, 0, 0},  // not white space
      {0xB2, 0, 1, 0, 0, 0, 0, 0},    // superscript two
      {0x0661, 0, 1, 0, 0, 0, 0, 0},  // Arabic-Indic one
      {0x100, 0, 0, 1, 1, 0, 0, 0},   // alternating upper
      {0x101, 0, 0, 1, 0, 1, 0, 0},   // alternating lower
      {0x1C5, 0, 0, 1, 0, 0, 1, 0},   // Dz with caron: title case
      {0x1F88, 0, 0, 1, 0, 0, 1, 0},
      {0x4E00, 0, 0, 1, 0, 0, 0, 1},
      {0x9FBB, 0, 0, 1, 0, 0, 0, 1},
      {0x9FBC, 0, 0, 0, 0, 0, 0, 0},  // assigned only after 5.0
      {0x3007, 0, 0, 0, 0, 0, 0, 1},
      {0x10400, 0, 0, 1, 1, 0, 0, 0},  // Deseret
      {-1, 0, 0, 0, 0, 0, 0, 0},
      {0x110000, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.r);
    EXPECT_EQ(isspacerune(c.r), c.space);
    EXPECT_EQ(isdigitrune(c.r), c.digit);
    EXPECT_EQ(isalpharune(c.r), c.alpha);
    EXPECT_EQ(isupperrune(c.r), c.upper);
    EXPECT_EQ(islowerrune(c.r), c.lower);
    EXPECT_EQ(istitlerune(c.r), c.title);
    EXPECT_EQ(isideographicrune(c.r), c.ideograph);
  }
}

TEST_CASE("Case mappings use ranges, alternating ranges and singletons") {
  struct Case {
    Rune r, upper, lower, title;
  } cases[] = {
      {'a', 'A', 'a', 'A'},
      {'A', 'A', 'a', 'A'},
      {'5', '5', '5', '5'},
      {0xFF, 0x178, 0xFF, 0x178},     // y with diaeresis: singleton
      {0x101, 0x100, 0x101, 0x100},   // alternating
      {0x100, 0x100, 0x101, 0x100},
      {0x1C6, 0x1C4, 0x1C6, 0x1C5},   // dz with caron: three forms
      {0x1C4, 0x1C4, 0x1C6, 0x1C5},
      {0x3C2, 0x3A3, 0x3C2, 0x3A3},   // final sigma
      {0x130, 0x130, 0x69, 0x130},    // dotted capital I
      {0x10428, 0x10400, 0x10428, 0x10400},
      {0x2C65, 0x23A, 0x2C65, 0x23A},
      {0x250, 0x250, 0x250, 0x250},  // its capital came after 5.0
      {-5, -5, -5, -5},
  };
  for (const Case& c : cases) {
    CAPTURE(c.r);
    EXPECT_EQ(toupperrune(c.r), c.upper);
    EXPECT_EQ(tolowerrune(c.r), c.lower);
    EXPECT_EQ(totitlerune(c.r), c.title);
  }
}

TEST_CASE("rbsearch returns the last entry starting at or below the rune") {
  const Rune table[] = {10, 19, 20, 29, 40, 49};
  EXPECT_EQ(rbsearch(5, table, 3, 2), nullptr);
  EXPECT_EQ(rbsearch(10, table, 3, 2), table);
  EXPECT_EQ(rbsearch(35, table, 3, 2), table + 2);
  EXPECT_EQ(rbsearch(1000, table, 3, 2), table + 4);
  EXPECT_EQ(rbsearch(10, table, 0, 2), nullptr);
  EXPECT_EQ(rbsearch(10, nullptr, 0, 2), nullptr);
}

}  // namespace
