#include "util/regexp/rgx/char_class.h"

#include <string>
#include <vector>

#include "testing/test.h"
#include "util/regexp/rgx/unicode_casefold.h"

namespace rgx {
namespace {

std::vector<RuneRange> Ranges(CharClassBuilder& ccb) {
  return std::vector<RuneRange>(ccb.begin(), ccb.end());
}

std::vector<RuneRange> Ranges(CharClass* cc) {
  return std::vector<RuneRange>(cc->begin(), cc->end());
}

bool SameRanges(const std::vector<RuneRange>& got,
                const std::vector<RuneRange>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); i++) {
    if (got[i].lo != want[i].lo || got[i].hi != want[i].hi) return false;
  }
  return true;
}

TEST_CASE("CharClassBuilder merges adjacent and overlapping ranges") {
  CharClassBuilder ccb;
  EXPECT(ccb.AddRange('a', 'c'));
  EXPECT(ccb.AddRange('d', 'f'));
  EXPECT(SameRanges(Ranges(ccb), {{'a', 'f'}}));
  EXPECT_EQ(ccb.size(), 6);
  EXPECT_FALSE(ccb.AddRange('b', 'e'));  // already held
  EXPECT_FALSE(ccb.AddRange('z', 'y'));  // empty range
  EXPECT_EQ(ccb.size(), 6);

  CharClassBuilder b2;
  b2.AddRange(5, 9);
  b2.AddRange(21, 30);
  EXPECT(b2.AddRange(10, 20));
  EXPECT(SameRanges(Ranges(b2), {{5, 30}}));
  EXPECT_EQ(b2.size(), 26);

  CharClassBuilder b3;
  b3.AddRange(10, 12);
  b3.AddRange(20, 22);
  b3.AddRange(30, 32);
  EXPECT(b3.AddRange(0, 100));  // swallows every range
  EXPECT(SameRanges(Ranges(b3), {{0, 100}}));
  EXPECT_EQ(b3.size(), 101);
  EXPECT(b3.Contains(0));
  EXPECT(b3.Contains(100));
  EXPECT_FALSE(b3.Contains(101));
}

TEST_CASE("Negating a builder complements it within all runes") {
  CharClassBuilder ccb;
  ccb.Negate();
  EXPECT(SameRanges(Ranges(ccb), {{0, Runemax}}));
  EXPECT_EQ(ccb.size(), 0x110000);
  EXPECT(ccb.full());
  ccb.Negate();
  EXPECT(ccb.empty());
  EXPECT(Ranges(ccb).empty());

  CharClassBuilder nl;
  nl.AddRange(0, 9);
  nl.AddRange(11, Runemax);
  nl.Negate();
  EXPECT(SameRanges(Ranges(nl), {{10, 10}}));
  EXPECT_EQ(nl.size(), 1);

  CharClassBuilder mid;
  mid.AddRange('b', 'd');
  mid.Negate();
  EXPECT(SameRanges(Ranges(mid), {{0, 'a'}, {'e', Runemax}}));
  EXPECT_EQ(mid.size(), 0x110000 - 3);
}

TEST_CASE("RemoveAbove drops the runes above the limit and their letters") {
  CharClassBuilder ccb;
  ccb.AddRange(0x41, 0x212A);
  ccb.RemoveAbove(0xFF);
  EXPECT(SameRanges(Ranges(ccb), {{0x41, 0xFF}}));
  EXPECT_EQ(ccb.size(), 0xFF - 0x41 + 1);
  EXPECT(ccb.FoldsASCII());  // no upper-case bit was cleared

  CharClassBuilder letters;
  letters.AddRange('A', 'Z');
  letters.AddRange('a', 'z');
  letters.RemoveAbove('c');
  EXPECT(SameRanges(Ranges(letters), {{'A', 'Z'}, {'a', 'c'}}));
  EXPECT_FALSE(letters.FoldsASCII());
  letters.RemoveAbove('B');
  EXPECT(SameRanges(Ranges(letters), {{'A', 'B'}}));
  EXPECT_FALSE(letters.FoldsASCII());  // A and B without a and b
  letters.RemoveAbove(0);
  EXPECT(letters.empty());
  EXPECT(letters.FoldsASCII());
}

TEST_CASE("FoldsASCII compares the cases of every ASCII letter") {
  CharClassBuilder both;
  both.AddRange('A', 'A');
  both.AddRange('a', 'a');
  EXPECT(both.FoldsASCII());
  CharClassBuilder upper;
  upper.AddRange('A', 'A');
  EXPECT_FALSE(upper.FoldsASCII());
  CharClassBuilder empty;
  EXPECT(empty.FoldsASCII());
  CharClass* cc = upper.GetCharClass();
  EXPECT_FALSE(cc->FoldsASCII());
  cc->Delete();
}

TEST_CASE("AddFoldedRange adds every member of each case-folding orbit") {
  struct Case {
    Rune lo, hi;
    std::vector<RuneRange> want;
  } cases[] = {
      {'k', 'k', {{'K', 'K'}, {'k', 'k'}, {0x212A, 0x212A}}},
      {'A', 'Z', {{'A', 'Z'}, {'a', 'z'}, {0x17F, 0x17F}, {0x212A, 0x212A}}},
      {0xDF, 0xDF, {{0xDF, 0xDF}, {0x1E9E, 0x1E9E}}},
      {'1', '1', {{'1', '1'}}},
      {0x100, 0x101, {{0x100, 0x101}}},
      {0x101, 0x102, {{0x100, 0x103}}},
      {0x3C3, 0x3C3, {{0x3A3, 0x3A3}, {0x3C2, 0x3C3}}},
      {0x398, 0x398, {{0x398, 0x398}, {0x3B8, 0x3B8}, {0x3D1, 0x3D1}, {0x3F4, 0x3F4}}},
      {0x13A0, 0x13A0, {{0x13A0, 0x13A0}, {0xAB70, 0xAB70}}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.lo);
    CharClassBuilder ccb;
    AddFoldedRange(&ccb, c.lo, c.hi, 0);
    EXPECT(SameRanges(Ranges(ccb), c.want));
  }
}

TEST_CASE("AddRangeFlags cuts the newline unless classes may match it") {
  CharClassBuilder all;
  all.AddRangeFlags(0, Runemax, Regexp::NoParseFlags);
  EXPECT(SameRanges(Ranges(all), {{0, 9}, {11, Runemax}}));

  CharClassBuilder with_nl;
  with_nl.AddRangeFlags(0, Runemax, Regexp::ClassNL);
  EXPECT(with_nl.full());

  CharClassBuilder never;
  never.AddRangeFlags('\n', '\n', Regexp::ClassNL | Regexp::NeverNL);
  EXPECT(never.empty());

  CharClassBuilder folded;
  folded.AddRangeFlags('a', 'b', Regexp::FoldCase);
  EXPECT(SameRanges(Ranges(folded), {{'A', 'B'}, {'a', 'b'}}));
}

TEST_CASE("A finished class keeps the ranges, count and fold flag") {
  CharClassBuilder ccb;
  ccb.AddRange('0', '9');
  CharClass* cc = ccb.GetCharClass();
  EXPECT_EQ(cc->size(), 10);
  EXPECT_EQ(cc->nranges(), 1);
  EXPECT(cc->Contains('0'));
  EXPECT(cc->Contains('9'));
  EXPECT_FALSE(cc->Contains('/'));
  EXPECT_FALSE(cc->Contains(':'));
  EXPECT(cc->FoldsASCII());

  CharClass* neg = cc->Negate();
  EXPECT(SameRanges(Ranges(neg), {{0, '/'}, {':', Runemax}}));
  EXPECT_EQ(neg->size(), 0x110000 - 10);
  EXPECT(neg->FoldsASCII());
  CharClass* back = neg->Negate();
  EXPECT(SameRanges(Ranges(back), {{'0', '9'}}));
  back->Delete();
  neg->Delete();
  cc->Delete();

  CharClassBuilder empty;
  CharClass* none = empty.GetCharClass();
  EXPECT(none->empty());
  for (Rune r : {Rune{0}, Rune{'a'}, Rune{0xFFFD}, Rune{Runemax}}) EXPECT_FALSE(none->Contains(r));
  CharClass* full = none->Negate();
  EXPECT(full->full());
  EXPECT(full->Contains(0));
  EXPECT(full->Contains(Runemax));
  full->Delete();
  none->Delete();

  // Many ranges: binary search over all of them.
  CharClassBuilder many;
  for (Rune r = 0; r < 2000; r += 3) many.AddRange(r, r);
  CharClass* sparse = many.GetCharClass();
  bool all_right = true;
  for (Rune r = 0; r < 2010; r++) {
    if (sparse->Contains(r) != (r < 2000 && r % 3 == 0)) all_right = false;
  }
  EXPECT(all_right);
  sparse->Delete();
}

TEST_CASE("Copy and AddCharClass carry whole sets") {
  CharClassBuilder a;
  a.AddRange('a', 'c');
  a.AddRange('x', 'z');
  CharClassBuilder* b = a.Copy();
  EXPECT(SameRanges(Ranges(*b), Ranges(a)));
  EXPECT_EQ(b->size(), 6);
  CharClassBuilder c;
  c.AddRange('d', 'd');
  c.AddCharClass(b);
  EXPECT(SameRanges(Ranges(c), {{'a', 'd'}, {'x', 'z'}}));
  delete b;
}

TEST_CASE("The case-folding table holds the Unicode 8.0 orbits") {
  EXPECT_EQ(num_unicode_casefold, 314);
  const CaseFold first[] = {
      {0x41, 0x5A, 32},     {0x61, 0x6A, -32},   {0x6B, 0x6B, 8383},
      {0x6C, 0x72, -32},    {0x73, 0x73, 268},   {0x74, 0x7A, -32},
      {0xB5, 0xB5, 743},    {0xC0, 0xD6, 32},    {0xD8, 0xDE, 32},
      {0xDF, 0xDF, 7615},
  };
  for (size_t i = 0; i < sizeof(first) / sizeof(first[0]); i++) {
    CAPTURE(i);
    EXPECT_EQ(unicode_casefold[i].lo, first[i].lo);
    EXPECT_EQ(unicode_casefold[i].hi, first[i].hi);
    EXPECT_EQ(unicode_casefold[i].delta, first[i].delta);
  }
  const CaseFold* f = LookupCaseFold(unicode_casefold, num_unicode_casefold, 0x100);
  REQUIRE(f != nullptr);
  EXPECT_EQ(f->lo, 0x100);
  EXPECT_EQ(f->hi, 0x12F);
  EXPECT_EQ(f->delta, kFoldEvenOdd);
  f = LookupCaseFold(unicode_casefold, num_unicode_casefold, 0x139);
  REQUIRE(f != nullptr);
  EXPECT_EQ(f->hi, 0x148);
  EXPECT_EQ(f->delta, kFoldOddEven);

  // Sorted, disjoint, no skip codes.
  bool sorted = true;
  for (int i = 0; i < num_unicode_casefold; i++) {
    const CaseFold& e = unicode_casefold[i];
    if (e.lo > e.hi) sorted = false;
    if (i > 0 && unicode_casefold[i - 1].hi >= e.lo) sorted = false;
    if (e.delta == kFoldEvenOddSkip || e.delta == kFoldOddEvenSkip) sorted = false;
  }
  EXPECT(sorted);
}

TEST_CASE("Following CycleFoldRune walks each orbit back to its start") {
  struct Case {
    std::vector<Rune> orbit;
  } cases[] = {
      {{'K', 'k', 0x212A}},
      {{'S', 's', 0x17F}},
      {{0xB5, 0x39C, 0x3BC}},
      {{0x345, 0x399, 0x3B9, 0x1FBE}},
      {{0x1C4, 0x1C5, 0x1C6}},
      {{0x1E60, 0x1E61, 0x1E9B}},
      {{0xDF, 0x1E9E}},
      {{0x13A0, 0xAB70}},
      {{'1'}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.orbit[0]);
    for (size_t i = 0; i < c.orbit.size(); i++) {
      EXPECT_EQ(CycleFoldRune(c.orbit[i]), c.orbit[(i + 1) % c.orbit.size()]);
    }
  }
  // Runes added after Unicode 8.0 are not in any orbit.
  EXPECT_EQ(CycleFoldRune(0x1C80), 0x1C80);
  EXPECT_EQ(CycleFoldRune(0x432), 0x412);
}

TEST_CASE("LookupCaseFold finds the entry holding a rune, else the next one") {
  const CaseFold table[] = {{10, 20, 1}, {30, 40, 1}};
  EXPECT_EQ(LookupCaseFold(table, 2, 5), &table[0]);
  EXPECT_EQ(LookupCaseFold(table, 2, 15), &table[0]);
  EXPECT_EQ(LookupCaseFold(table, 2, 25), &table[1]);
  EXPECT_EQ(LookupCaseFold(table, 2, 40), &table[1]);
  EXPECT_EQ(LookupCaseFold(table, 2, 41), nullptr);
  EXPECT_EQ(LookupCaseFold(table, 0, 5), nullptr);

  const CaseFold skip = {10, 20, kFoldEvenOddSkip};
  EXPECT_EQ(ApplyFold(&skip, 10), 11);
  EXPECT_EQ(ApplyFold(&skip, 11), 11);  // every other rune only
  EXPECT_EQ(ApplyFold(&skip, 12), 13);
  const CaseFold odd_skip = {11, 21, kFoldOddEvenSkip};
  EXPECT_EQ(ApplyFold(&odd_skip, 11), 12);
  EXPECT_EQ(ApplyFold(&odd_skip, 12), 12);
  EXPECT_EQ(ApplyFold(&odd_skip, 14), 14);
  EXPECT_EQ(ApplyFold(&odd_skip, 13), 14);
}

}  // namespace
}  // namespace rgx
