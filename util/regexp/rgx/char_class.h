// Character classes: sets of runes. While a pattern is parsed a class grows
// in a mutable CharClassBuilder (an ordered set of disjoint, non-adjacent
// ranges); a finished syntax tree holds the compact, immutable CharClass
// the builder produces, one allocation with its ranges inline.
//
//   CharClassBuilder ccb;
//   ccb.AddRangeFlags('a', 'z', Regexp::FoldCase);  // a-z, A-Z, U+017F, U+212A
//   ccb.Negate();
//   CharClass* cc = ccb.GetCharClass();
//   ...
//   cc->Delete();
//
// Plain data: one thread at a time per object; a finished CharClass may be
// read by many.
#ifndef UTIL_REGEXP_RGX_CHAR_CLASS_H_
#define UTIL_REGEXP_RGX_CHAR_CLASS_H_

#include <set>

#include "base/integral_types.h"
#include "util/regexp/rgx/regexp.h"
#include "util/utf/utf.h"

namespace rgx {

// The inclusive range lo..hi.
struct RuneRange {
  RuneRange() : lo(0), hi(0) {}
  RuneRange(Rune l, Rune h) : lo(l), hi(h) {}
  Rune lo;
  Rune hi;
};

// a before b exactly when a.hi < b.lo: overlapping ranges are equivalent,
// so finding (x, x) in a set ordered this way finds the range holding x.
struct RuneRangeLess {
  bool operator()(const RuneRange& a, const RuneRange& b) const {
    return a.hi < b.lo;
  }
};

// A finished class: sorted, disjoint, non-adjacent ranges.
class CharClass {
 public:
  // An empty class with room for maxranges ranges; free it with Delete().
  static CharClass* New(int maxranges);
  void Delete();

  typedef RuneRange* iterator;
  iterator begin() { return ranges_; }
  iterator end() { return ranges_ + nranges_; }

  int size() const { return nrunes_; }
  int nranges() const { return nranges_; }
  bool empty() const { return nrunes_ == 0; }
  bool full() const { return nrunes_ == Runemax + 1; }
  // For every ASCII letter, the upper-case form is in the class exactly
  // when the lower-case form is.
  bool FoldsASCII() const { return folds_ascii_; }

  bool Contains(Rune r) const;

  // A new class holding the complement; free it with Delete().
  CharClass* Negate();

 private:
  friend class CharClassBuilder;

  CharClass() = default;
  ~CharClass() = default;

  bool folds_ascii_;
  int nrunes_;
  RuneRange* ranges_;
  int nranges_;

  CharClass(const CharClass&) = delete;
  CharClass& operator=(const CharClass&) = delete;
};

// A class under construction.
class CharClassBuilder {
 public:
  CharClassBuilder();

  typedef std::set<RuneRange, RuneRangeLess>::iterator iterator;
  iterator begin() { return ranges_.begin(); }
  iterator end() { return ranges_.end(); }

  int size() const { return nrunes_; }
  bool empty() const { return nrunes_ == 0; }
  bool full() const { return nrunes_ == Runemax + 1; }

  bool Contains(Rune r) const;
  bool FoldsASCII() const;

  // Adds lo..hi; true when the set changed (false when hi < lo or the
  // range was already held by one stored range).
  bool AddRange(Rune lo, Rune hi);
  // Adds every range of cc.
  void AddCharClass(CharClassBuilder* cc);
  // Adds lo..hi under the parse flags: \n is left out unless ClassNL is on
  // and NeverNL off, and FoldCase adds every case variant.
  void AddRangeFlags(Rune lo, Rune hi, Regexp::ParseFlags parse_flags);

  // A new builder holding the same set.
  CharClassBuilder* Copy();
  // Drops every rune above r.
  void RemoveAbove(Rune r);
  // Complements the set within 0..Runemax.
  void Negate();

  // A new finished class holding the same set.
  CharClass* GetCharClass();

 private:
  static constexpr uint32 kAlphaMask = (1 << 26) - 1;

  uint32 upper_;  // bit (c - 'A') for each letter A-Z in the set
  uint32 lower_;  // bit (c - 'a') for each letter a-z in the set
  int nrunes_;
  std::set<RuneRange, RuneRangeLess> ranges_;

  CharClassBuilder(const CharClassBuilder&) = delete;
  CharClassBuilder& operator=(const CharClassBuilder&) = delete;
};

// Adds lo..hi and, through the case-folding orbits, every case variant of
// it. depth bounds the recursion (orbits have at most four members).
void AddFoldedRange(CharClassBuilder* cc, Rune lo, Rune hi, int depth);

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_CHAR_CLASS_H_
