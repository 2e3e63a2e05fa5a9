#include "util/regexp/rgx/char_class.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/logging.h"
#include "util/regexp/rgx/unicode_casefold.h"

namespace rgx {

CharClass* CharClass::New(int maxranges) {
  void* block = ::operator new(sizeof(CharClass) + maxranges * sizeof(RuneRange));
  CharClass* cc = new (block) CharClass;
  cc->ranges_ = reinterpret_cast<RuneRange*>(cc + 1);
  cc->nranges_ = 0;
  cc->nrunes_ = 0;
  cc->folds_ascii_ = false;
  return cc;
}

void CharClass::Delete() {
  this->~CharClass();
  ::operator delete(this);
}

bool CharClass::Contains(Rune r) const {
  const RuneRange* rr = ranges_;
  int n = nranges_;
  while (n > 0) {
    const int m = n / 2;
    if (rr[m].hi < r) {
      rr += m + 1;
      n -= m + 1;
    } else if (rr[m].lo <= r) {
      return true;
    } else {
      n = m;
    }
  }
  return false;
}

CharClass* CharClass::Negate() {
  CharClass* cc = CharClass::New(nranges_ + 1);
  cc->folds_ascii_ = folds_ascii_;
  cc->nrunes_ = Runemax + 1 - nrunes_;
  int n = 0;
  Rune nextlo = 0;
  for (const RuneRange* it = begin(); it != end(); ++it) {
    if (it->lo == nextlo) {
      nextlo = it->hi + 1;
    } else {
      cc->ranges_[n++] = RuneRange(nextlo, it->lo - 1);
      nextlo = it->hi + 1;
    }
  }
  if (nextlo <= Runemax) cc->ranges_[n++] = RuneRange(nextlo, Runemax);
  cc->nranges_ = n;
  return cc;
}

CharClassBuilder::CharClassBuilder() : upper_(0), lower_(0), nrunes_(0) {}

bool CharClassBuilder::Contains(Rune r) const {
  return ranges_.find(RuneRange(r, r)) != ranges_.end();
}

bool CharClassBuilder::FoldsASCII() const {
  return ((upper_ ^ lower_) & kAlphaMask) == 0;
}

bool CharClassBuilder::AddRange(Rune lo, Rune hi) {
  if (hi < lo) return false;

  if (lo <= 'z' && hi >= 'A') {
    // The letters of the range join the masks.
    Rune lo1 = std::max<Rune>(lo, 'A');
    Rune hi1 = std::min<Rune>(hi, 'Z');
    if (lo1 <= hi1) upper_ |= ((1u << (hi1 - lo1 + 1)) - 1) << (lo1 - 'A');
    lo1 = std::max<Rune>(lo, 'a');
    hi1 = std::min<Rune>(hi, 'z');
    if (lo1 <= hi1) lower_ |= ((1u << (hi1 - lo1 + 1)) - 1) << (lo1 - 'a');
  }

  {
    // Already held by one range?
    auto it = ranges_.find(RuneRange(lo, lo));
    if (it != ranges_.end() && it->lo <= lo && hi <= it->hi) return false;
  }

  // A range abutting or holding lo - 1 widens the new one and goes.
  if (lo > 0) {
    auto it = ranges_.find(RuneRange(lo - 1, lo - 1));
    if (it != ranges_.end()) {
      lo = it->lo;
      if (it->hi > hi) hi = it->hi;
      nrunes_ -= it->hi - it->lo + 1;
      ranges_.erase(it);
    }
  }

  // Likewise on the right.
  if (hi < Runemax) {
    auto it = ranges_.find(RuneRange(hi + 1, hi + 1));
    if (it != ranges_.end()) {
      hi = it->hi;
      nrunes_ -= it->hi - it->lo + 1;
      ranges_.erase(it);
    }
  }

  // Everything still overlapping lies inside lo..hi now.
  for (;;) {
    auto it = ranges_.find(RuneRange(lo, hi));
    if (it == ranges_.end()) break;
    nrunes_ -= it->hi - it->lo + 1;
    ranges_.erase(it);
  }

  ranges_.insert(RuneRange(lo, hi));
  nrunes_ += hi - lo + 1;
  return true;
}

void CharClassBuilder::AddCharClass(CharClassBuilder* cc) {
  for (const RuneRange& rr : *cc) AddRange(rr.lo, rr.hi);
}

void CharClassBuilder::AddRangeFlags(Rune lo, Rune hi,
                                     Regexp::ParseFlags parse_flags) {
  const bool cutnl = !(parse_flags & Regexp::ClassNL) ||
                     (parse_flags & Regexp::NeverNL);
  if (cutnl && lo <= '\n' && '\n' <= hi) {
    if (lo < '\n') AddRangeFlags(lo, '\n' - 1, parse_flags);
    if (hi > '\n') AddRangeFlags('\n' + 1, hi, parse_flags);
    return;
  }
  if (parse_flags & Regexp::FoldCase) {
    AddFoldedRange(this, lo, hi, 0);
  } else {
    AddRange(lo, hi);
  }
}

CharClassBuilder* CharClassBuilder::Copy() {
  CharClassBuilder* cc = new CharClassBuilder;
  cc->ranges_ = ranges_;
  cc->upper_ = upper_;
  cc->lower_ = lower_;
  cc->nrunes_ = nrunes_;
  return cc;
}

void CharClassBuilder::RemoveAbove(Rune r) {
  if (r >= Runemax) return;

  if (r < 'z') {
    if (r < 'a') {
      lower_ = 0;
    } else {
      lower_ &= kAlphaMask >> ('z' - r);
    }
  }
  if (r < 'Z') {
    if (r < 'A') {
      upper_ = 0;
    } else {
      upper_ &= kAlphaMask >> ('Z' - r);
    }
  }

  for (;;) {
    auto it = ranges_.find(RuneRange(r + 1, Runemax));
    if (it == ranges_.end()) break;
    RuneRange rr = *it;
    ranges_.erase(it);
    nrunes_ -= rr.hi - rr.lo + 1;
    if (rr.lo <= r) {
      rr.hi = r;
      ranges_.insert(rr);
      nrunes_ += rr.hi - rr.lo + 1;
    }
  }
}

void CharClassBuilder::Negate() {
  std::vector<RuneRange> gaps;
  gaps.reserve(ranges_.size() + 1);
  auto it = ranges_.begin();
  if (it == ranges_.end()) {
    gaps.push_back(RuneRange(0, Runemax));
  } else {
    Rune nextlo = 0;
    if (it->lo == 0) {
      nextlo = it->hi + 1;
      ++it;
    }
    for (; it != ranges_.end(); ++it) {
      gaps.push_back(RuneRange(nextlo, it->lo - 1));
      nextlo = it->hi + 1;
    }
    if (nextlo <= Runemax) gaps.push_back(RuneRange(nextlo, Runemax));
  }
  ranges_.clear();
  for (const RuneRange& rr : gaps) ranges_.insert(ranges_.end(), rr);
  upper_ = kAlphaMask & ~upper_;
  lower_ = kAlphaMask & ~lower_;
  nrunes_ = Runemax + 1 - nrunes_;
}

CharClass* CharClassBuilder::GetCharClass() {
  CharClass* cc = CharClass::New(static_cast<int>(ranges_.size()));
  int n = 0;
  for (const RuneRange& rr : ranges_) cc->ranges_[n++] = rr;
  cc->nranges_ = n;
  CHECK_LE(n, static_cast<int>(ranges_.size()));
  cc->nrunes_ = nrunes_;
  cc->folds_ascii_ = FoldsASCII();
  return cc;
}

void AddFoldedRange(CharClassBuilder* cc, Rune lo, Rune hi, int depth) {
  if (depth > 10) {
    LOG(FATAL) << "AddFoldedRange recurses too much.";
    return;
  }

  // Nothing new: the variants are there already.
  if (!cc->AddRange(lo, hi)) return;

  while (lo <= hi) {
    const CaseFold* f = LookupCaseFold(unicode_casefold, num_unicode_casefold, lo);
    if (f == nullptr) break;  // nothing at or above lo folds
    if (lo < f->lo) {
      lo = f->lo;
      continue;
    }

    // Fold lo..min(hi, f->hi) to the next members of its orbits.
    Rune lo1 = lo;
    Rune hi1 = std::min<Rune>(hi, f->hi);
    switch (f->delta) {
      default:
        lo1 += f->delta;
        hi1 += f->delta;
        break;
      case kFoldEvenOdd:
        if (lo1 % 2 == 1) lo1--;
        if (hi1 % 2 == 0) hi1++;
        break;
      case kFoldOddEven:
        if (lo1 % 2 == 0) lo1--;
        if (hi1 % 2 == 1) hi1++;
        break;
    }
    AddFoldedRange(cc, lo1, hi1, depth + 1);
    lo = f->hi + 1;
  }
}

}  // namespace rgx
