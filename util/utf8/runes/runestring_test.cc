#include "util/utf8/runes/runestring.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "testing/test.h"

namespace {

// The runes of a string up to its terminator.
std::vector<Rune> Runes(const Rune* s) { return std::vector<Rune>(s, s + runestrlen(s)); }

TEST_CASE("copies respect their bounds and terminators") {
  const Rune two[] = {0x41, 0x10FFFF, 0};
  Rune d[8];
  for (Rune& r : d) r = 0x7E;
  runestrncpy(d, two, 5);  // the two runes, then three zeros
  EXPECT_EQ(std::vector<Rune>(d, d + 6), (std::vector<Rune>{0x41, 0x10FFFF, 0, 0, 0, 0x7E}));
  for (Rune& r : d) r = 0x7E;
  runestrncpy(d, two, 1);  // no terminator when the source is as long as n
  EXPECT_EQ(std::vector<Rune>(d, d + 2), (std::vector<Rune>{0x41, 0x7E}));

  const Rune five[] = {1, 2, 3, 4, 5, 0};
  Rune space[3];
  EXPECT_EQ(runestrecpy(space, space + 3, five), space + 2);
  EXPECT_EQ(std::vector<Rune>(space, space + 3), (std::vector<Rune>{1, 2, 0}));
  const Rune one[] = {9, 0};
  EXPECT_EQ(runestrecpy(space, space + 3, one), space + 2);  // after the terminator
  EXPECT_EQ(Runes(space), (std::vector<Rune>{9}));
  EXPECT_EQ(runestrecpy(space, space, one), space);

  Rune full[8] = {7, 0};
  EXPECT_EQ(runestrcpy(full, five), full);
  EXPECT_EQ(Runes(full), (std::vector<Rune>{1, 2, 3, 4, 5}));
}

TEST_CASE("concatenation appends all or at most n runes") {
  const Rune tail[] = {4, 5, 6, 0};
  struct Case {
    int64_t n;  // negative: the unbounded form
    std::vector<Rune> want;
  };
  const Case cases[] = {
      {-1, {1, 2, 4, 5, 6}}, {0, {1, 2}}, {2, {1, 2, 4, 5}}, {3, {1, 2, 4, 5, 6}},
      {10, {1, 2, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.n);
    Rune s[16] = {1, 2, 0};
    for (int i = 3; i < 16; ++i) s[i] = 0x7E;
    Rune* r = c.n < 0 ? runestrcat(s, tail) : runestrncat(s, tail, c.n);
    EXPECT_EQ(r, s);
    EXPECT_EQ(Runes(s), c.want);
  }
}

TEST_CASE("comparisons are signed and a shorter string is smaller") {
  struct Case {
    std::vector<Rune> a, b;
    int64_t n;  // negative: runestrcmp
    int want;
  };
  const Case cases[] = {
      {{0x41, 0}, {0x41, 0x42, 0}, -1, -1},
      {{0x41, 0x42, 0}, {0x41, 0}, -1, 1},
      {{-1, 0}, {1, 0}, -1, -1},
      {{0x41, 0x42, 0}, {0x41, 0x42, 0}, -1, 0},
      {{0}, {0}, -1, 0},
      {{1, 2, 3, 0}, {1, 2, 4, 0}, 2, 0},
      {{1, 2, 3, 0}, {1, 2, 4, 0}, 3, -1},
      {{5, 0}, {6, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.n);
    CAPTURE(c.a[0]);
    const int got = c.n < 0 ? runestrcmp(c.a.data(), c.b.data())
                            : runestrncmp(c.a.data(), c.b.data(), c.n);
    EXPECT_EQ(got, c.want);
  }
  const Rune x[] = {5, 0}, y[] = {6, 0};
  EXPECT_EQ(runestrncmp(x, y, -3), 0);
}

TEST_CASE("searches find the first, the last and whole runs") {
  const Rune s[] = {1, 2, 3, 2, 4, 0};
  EXPECT_EQ(runestrchr(s, 2), s + 1);
  EXPECT_EQ(runestrrchr(s, 2), s + 3);
  EXPECT_EQ(runestrchr(s, 9), nullptr);
  EXPECT_EQ(runestrrchr(s, 9), nullptr);
  EXPECT_EQ(runestrchr(s, 0), s + 5);
  EXPECT_EQ(runestrrchr(s, 0), s + 5);
  const Rune empty[] = {0};
  EXPECT_EQ(runestrchr(empty, 0), empty);

  const Rune needle[] = {2, 4, 0}, partial[] = {2, 3, 2, 5, 0};
  EXPECT_EQ(runestrstr(s, needle), s + 3);
  EXPECT_EQ(runestrstr(s, partial), nullptr);
  EXPECT_EQ(runestrstr(s, empty), s);
  const Rune longer[] = {4, 5, 0};
  EXPECT_EQ(runestrstr(s, longer), nullptr);
  EXPECT_EQ(runestrlen(s), 5);
  EXPECT_EQ(runestrlen(empty), 0);
}

TEST_CASE("runestrdup copies into memory the caller frees") {
  const Rune s[] = {0x1F600, -7, 0};
  Rune* d = runestrdup(s);
  REQUIRE(d != nullptr);
  EXPECT_NE(d, s);
  EXPECT_EQ(Runes(d), Runes(s));
  free(d);
}

TEST_CASE("isvalidcharntorune accepts what the decoder decodes") {
  struct Case {
    std::string bytes;
    int length;
    bool valid;
    Rune rune;
    int consumed;
  };
  const Case cases[] = {
      {"a", 1, true, 0x61, 1},
      {"\xC3\xA9", 2, true, 0xE9, 2},
      {"\xC3", 1, false, Runeerror, 0},          // cut short by the length
      {"\xC3\xA9", 1, false, Runeerror, 0},
      {"\xED\xA0\x80", 3, true, 0xD800, 3},      // surrogates decode
      {"\xEF\xBF\xBD", 3, true, 0xFFFD, 3},      // a genuine U+FFFD
      {"\xC0\x80", 2, false, Runeerror, 1},      // overlong
      {"\xF4\x90\x80\x80", 4, false, Runeerror, 1},  // above U+10FFFF
      {"\x80", 1, false, Runeerror, 0},         // the decoder wants a second byte
      {"\x80" "a", 2, false, Runeerror, 1},
      {"\xF0\x9F\x98\x80", 4, true, 0x1F600, 4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.bytes);
    Rune r = 0;
    int consumed = -1;
    EXPECT_EQ(isvalidcharntorune(c.bytes.data(), c.length, &r, &consumed), c.valid);
    EXPECT_EQ(r, c.rune);
    EXPECT_EQ(consumed, c.consumed);
  }
}

}  // namespace
