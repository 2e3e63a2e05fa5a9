// Alternation factoring: 'abc|abd|aef' becomes 'a(?:b(?:c|d)|ef)', runs of
// single characters and classes become one class, and runs of empty
// alternatives one empty alternative. The list of alternatives is
// rewritten in place; it owns one reference to each alternative.

#include <string.h>

#include "base/logging.h"
#include "base/macros.h"
#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {

namespace {

// How deep factoring nests: bounds the work on long lists of similar
// alternatives.
constexpr int kFactorDepthLimit = 8;

// Whether re may be shared as the common leading piece of alternatives:
// fixed-width pieces only.
bool IsFactorableLeadingPiece(Regexp* re) {
  switch (re->op()) {
    case kRegexpBeginLine:
    case kRegexpEndLine:
    case kRegexpWordBoundary:
    case kRegexpNoWordBoundary:
    case kRegexpBeginText:
    case kRegexpEndText:
    case kRegexpCharClass:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
      return true;
    case kRegexpRepeat:
      if (re->min() != re->max()) return false;
      switch (re->sub()[0]->op()) {
        case kRegexpLiteral:
        case kRegexpCharClass:
        case kRegexpAnyChar:
        case kRegexpAnyByte:
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

}  // namespace

Rune* Regexp::LeadingString(Regexp* re, int* nrune, ParseFlags* flags) {
  while (re->op() == kRegexpConcat && re->nsub() > 0) re = re->sub()[0];

  *flags = static_cast<ParseFlags>(re->parse_flags_ & FoldCase);

  if (re->op() == kRegexpLiteral) {
    *nrune = 1;
    return &re->rune_;
  }
  if (re->op() == kRegexpLiteralString) {
    *nrune = re->nrunes_;
    return re->runes_;
  }
  *nrune = 0;
  return nullptr;
}

void Regexp::RemoveLeadingString(Regexp* re, int n) {
  // The enclosing concatenations; the parser flattens nested ones, so
  // more than two are never met.
  Regexp* stk[4];
  size_t d = 0;
  while (re->op() == kRegexpConcat) {
    if (d < arraysize(stk)) stk[d++] = re;
    re = re->sub()[0];
  }

  if (re->op() == kRegexpLiteral) {
    re->rune_ = 0;
    re->op_ = kRegexpEmptyMatch;
  } else if (re->op() == kRegexpLiteralString) {
    if (n >= re->nrunes_) {
      delete[] re->runes_;
      re->runes_ = nullptr;
      re->nrunes_ = 0;
      re->op_ = kRegexpEmptyMatch;
    } else if (n == re->nrunes_ - 1) {
      const Rune rune = re->runes_[re->nrunes_ - 1];
      delete[] re->runes_;
      re->runes_ = nullptr;
      re->nrunes_ = 0;
      re->rune_ = rune;
      re->op_ = kRegexpLiteral;
    } else {
      re->nrunes_ -= n;
      memmove(re->runes_, re->runes_ + n, re->nrunes_ * sizeof re->runes_[0]);
    }
  }

  // An emptied first child may empty the concatenations above it.
  while (d > 0) {
    re = stk[--d];
    Regexp** sub = re->sub();
    if (sub[0]->op() == kRegexpEmptyMatch) {
      sub[0]->Decref();
      sub[0] = nullptr;
      switch (re->nsub()) {
        case 0:
        case 1:
          LOG(FATAL) << "Concat of " << re->nsub();
          re->op_ = kRegexpEmptyMatch;
          break;
        case 2: {
          // The concatenation becomes its second child.
          Regexp* old = sub[1];
          sub[1] = nullptr;
          re->Swap(old);
          old->Decref();
          break;
        }
        default:
          re->nsub_--;
          memmove(sub, sub + 1, re->nsub_ * sizeof sub[0]);
          break;
      }
    }
  }
}

Regexp* Regexp::LeadingRegexp(Regexp* re) {
  if (re->op() == kRegexpEmptyMatch) return nullptr;
  if (re->op() == kRegexpConcat && re->nsub() >= 2) {
    Regexp** sub = re->sub();
    if (sub[0]->op() == kRegexpEmptyMatch) return nullptr;
    return sub[0];
  }
  return re;
}

Regexp* Regexp::RemoveLeadingRegexp(Regexp* re) {
  if (re->op() == kRegexpEmptyMatch) return re;
  if (re->op() == kRegexpConcat && re->nsub() >= 2) {
    Regexp** sub = re->sub();
    if (sub[0]->op() == kRegexpEmptyMatch) return re;
    sub[0]->Decref();
    sub[0] = nullptr;
    if (re->nsub() == 2) {
      Regexp* nre = sub[1];
      sub[1] = nullptr;
      re->Decref();
      return nre;
    }
    re->nsub_--;
    memmove(sub, sub + 1, re->nsub_ * sizeof sub[0]);
    return re;
  }
  const ParseFlags pf = re->parse_flags();
  re->Decref();
  return new Regexp(kRegexpEmptyMatch, pf);
}

int Regexp::FactorAlternation(Regexp** sub, int n, ParseFlags flags) {
  return FactorAlternationRecursive(sub, n, flags, kFactorDepthLimit);
}

int Regexp::FactorAlternationRecursive(Regexp** sub, int n,
                                       ParseFlags altflags, int maxdepth) {
  if (maxdepth <= 0) return n;

  // Pass 1: common leading literal strings. The run [start, i) shares
  // rune[0:nrune] under fold flag runeflags.
  Rune* rune = nullptr;
  int nrune = 0;
  ParseFlags runeflags = NoParseFlags;
  int start = 0;
  int out = 0;
  for (int i = 0; i <= n; i++) {
    Rune* rune_i = nullptr;
    int nrune_i = 0;
    ParseFlags runeflags_i = NoParseFlags;
    if (i < n) {
      rune_i = LeadingString(sub[i], &nrune_i, &runeflags_i);
      if (runeflags_i == runeflags) {
        int same = 0;
        while (same < nrune && same < nrune_i && rune[same] == rune_i[same]) {
          same++;
        }
        if (same > 0) {
          nrune = same;
          continue;
        }
      }
    }

    if (i == start) {
      // Nothing yet.
    } else if (i == start + 1) {
      sub[out++] = sub[start];
    } else {
      // prefix(?:suffix1|suffix2|...)
      Regexp* x[2];
      x[0] = LiteralString(rune, nrune, runeflags);
      for (int j = start; j < i; j++) RemoveLeadingString(sub[j], nrune);
      const int nn = FactorAlternationRecursive(sub + start, i - start,
                                                altflags, maxdepth - 1);
      x[1] = AlternateNoFactor(sub + start, nn, altflags);
      sub[out++] = Concat(x, 2, altflags);
    }

    if (i < n) {
      start = i;
      rune = rune_i;
      nrune = nrune_i;
      runeflags = runeflags_i;
    }
  }
  n = out;

  // Pass 2: a common fixed-width leading piece.
  start = 0;
  out = 0;
  Regexp* first = nullptr;
  for (int i = 0; i <= n; i++) {
    Regexp* first_i = nullptr;
    if (i < n) {
      first_i = LeadingRegexp(sub[i]);
      if (first != nullptr && first_i != nullptr &&
          IsFactorableLeadingPiece(first) && Equal(first, first_i)) {
        continue;
      }
    }

    if (i == start) {
      // Nothing yet.
    } else if (i == start + 1) {
      sub[out++] = sub[start];
    } else {
      Regexp* x[2];
      x[0] = first->Incref();
      for (int j = start; j < i; j++) sub[j] = RemoveLeadingRegexp(sub[j]);
      const int nn = FactorAlternationRecursive(sub + start, i - start,
                                                altflags, maxdepth - 1);
      x[1] = AlternateNoFactor(sub + start, nn, altflags);
      sub[out++] = Concat(x, 2, altflags);
    }

    if (i < n) {
      start = i;
      first = first_i;
    }
  }
  n = out;

  // Pass 3: runs of literals and classes become one class.
  start = 0;
  out = 0;
  for (int i = 0; i <= n; i++) {
    if (i < n && (sub[i]->op() == kRegexpLiteral ||
                  sub[i]->op() == kRegexpCharClass)) {
      continue;
    }

    if (i == start) {
      // Nothing to merge.
    } else if (i == start + 1) {
      sub[out++] = sub[start];
    } else {
      CharClassBuilder ccb;
      for (int j = start; j < i; j++) {
        Regexp* re = sub[j];
        if (re->op() == kRegexpCharClass) {
          CharClass* cc = re->cc();
          for (CharClass::iterator it = cc->begin(); it != cc->end(); ++it) {
            ccb.AddRange(it->lo, it->hi);
          }
        } else if (re->op() == kRegexpLiteral) {
          // A newline written as a literal stays a member, as it does in a
          // bracket expression.
          ccb.AddRangeFlags(re->rune(), re->rune(), re->parse_flags() | ClassNL);
        } else {
          LOG(FATAL) << "RGX: unexpected op: " << re->op() << " "
                     << re->ToString();
        }
        re->Decref();
      }
      sub[out++] = NewCharClass(ccb.GetCharClass(), altflags);
    }

    if (i < n) sub[out++] = sub[i];
    start = i + 1;
  }
  n = out;

  // Pass 4: of each run of empty alternatives only the last remains.
  out = 0;
  for (int i = 0; i < n; i++) {
    if (i + 1 < n && sub[i]->op() == kRegexpEmptyMatch &&
        sub[i + 1]->op() == kRegexpEmptyMatch) {
      sub[i]->Decref();
      continue;
    }
    sub[out++] = sub[i];
  }
  return out;
}

}  // namespace rgx
