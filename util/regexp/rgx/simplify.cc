// The simplifier: rewrites a parsed tree into the forms the compiler takes,
// without counted repetition, without empty or full classes, and with
// repetition operators only over pieces that make progress. Two walks:
// CoalesceWalker merges adjacent repetitions of one single-character piece
// ('a*a+' becomes 'a{1,}'), SimplifyWalker expands counted repetition.
// Unchanged subtrees are shared with the input through references.

#include <string>
#include <vector>

#include "base/logging.h"
#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/walker-inl.h"

namespace rgx {

namespace {

// Whether some result differs from the corresponding child of re; when
// none does, the results (extra references to the same children) are
// released.
bool ChildArgsChanged(Regexp* re, Regexp** child_args) {
  for (int i = 0; i < re->nsub(); i++) {
    if (child_args[i] != re->sub()[i]) return true;
  }
  for (int i = 0; i < re->nsub(); i++) child_args[i]->Decref();
  return false;
}

bool IsRepeatOp(RegexpOp op) {
  return op == kRegexpStar || op == kRegexpPlus || op == kRegexpQuest ||
         op == kRegexpRepeat;
}

bool IsSingleCharacter(RegexpOp op) {
  return op == kRegexpLiteral || op == kRegexpCharClass ||
         op == kRegexpAnyChar || op == kRegexpAnyByte;
}

}  // namespace

// Both walkers pass references up: every result is owned by its receiver.
class CoalesceWalker : public Regexp::Walker<Regexp*> {
 public:
  Regexp* PostVisit(Regexp* re, Regexp* parent_arg, Regexp* pre_arg,
                    Regexp** child_args, int nchild_args) override;
  Regexp* Copy(Regexp* re) override { return re->Incref(); }
  Regexp* ShortVisit(Regexp* re, Regexp* parent_arg) override {
    (void)parent_arg;
    LOG(ERROR) << "CoalesceWalker::ShortVisit called";
    return re->Incref();
  }

 private:
  // A new node like re over the results.
  static Regexp* Rebuild(Regexp* re, Regexp** child_args);
  static bool CanCoalesce(Regexp* r1, Regexp* r2);
  static void DoCoalesce(Regexp** r1ptr, Regexp** r2ptr);
};

class SimplifyWalker : public Regexp::Walker<Regexp*> {
 public:
  Regexp* PreVisit(Regexp* re, Regexp* parent_arg, bool* stop) override;
  Regexp* PostVisit(Regexp* re, Regexp* parent_arg, Regexp* pre_arg,
                    Regexp** child_args, int nchild_args) override;
  Regexp* Copy(Regexp* re) override { return re->Incref(); }
  Regexp* ShortVisit(Regexp* re, Regexp* parent_arg) override {
    (void)parent_arg;
    LOG(ERROR) << "SimplifyWalker::ShortVisit called";
    return re->Incref();
  }

 private:
  static Regexp* Concat2(Regexp* first, Regexp* second,
                         Regexp::ParseFlags flags);
  static Regexp* SimplifyRepeat(Regexp* re, int min, int max,
                                Regexp::ParseFlags flags);
  static Regexp* SimplifyCharClass(Regexp* re);
};

Regexp* CoalesceWalker::Rebuild(Regexp* re, Regexp** child_args) {
  Regexp* nre = new Regexp(re->op(), re->parse_flags());
  nre->AllocSub(re->nsub());
  Regexp** nre_subs = nre->sub();
  for (int i = 0; i < re->nsub(); i++) nre_subs[i] = child_args[i];
  if (re->op() == kRegexpRepeat) {
    nre->min_ = re->min();
    nre->max_ = re->max();
  } else if (re->op() == kRegexpCapture) {
    nre->cap_ = re->cap();
  }
  return nre;
}

Regexp* CoalesceWalker::PostVisit(Regexp* re, Regexp* parent_arg,
                                  Regexp* pre_arg, Regexp** child_args,
                                  int nchild_args) {
  (void)parent_arg;
  (void)pre_arg;
  (void)nchild_args;
  if (re->nsub() == 0) return re->Incref();

  bool can_coalesce = false;
  if (re->op() == kRegexpConcat) {
    for (int i = 0; i + 1 < re->nsub(); i++) {
      if (CanCoalesce(child_args[i], child_args[i + 1])) {
        can_coalesce = true;
        break;
      }
    }
  }
  if (!can_coalesce) {
    if (!ChildArgsChanged(re, child_args)) return re->Incref();
    return Rebuild(re, child_args);
  }

  // A merge can feed the next one: 'a*a*a' is 'a{1,}'.
  for (int i = 0; i + 1 < re->nsub(); i++) {
    if (CanCoalesce(child_args[i], child_args[i + 1])) {
      DoCoalesce(&child_args[i], &child_args[i + 1]);
    }
  }

  int nempty = 0;
  for (int i = 0; i < re->nsub(); i++) {
    if (child_args[i]->op() == kRegexpEmptyMatch) nempty++;
  }
  Regexp* nre = new Regexp(re->op(), re->parse_flags());
  nre->AllocSub(re->nsub() - nempty);
  Regexp** nre_subs = nre->sub();
  for (int i = 0, j = 0; i < re->nsub(); i++) {
    if (child_args[i]->op() == kRegexpEmptyMatch) {
      child_args[i]->Decref();
      continue;
    }
    nre_subs[j++] = child_args[i];
  }
  return nre;
}

bool CoalesceWalker::CanCoalesce(Regexp* r1, Regexp* r2) {
  if (!IsRepeatOp(r1->op()) || !IsSingleCharacter(r1->sub()[0]->op())) {
    return false;
  }
  Regexp* piece = r1->sub()[0];
  // A repetition of the same piece, equally greedy...
  if (IsRepeatOp(r2->op()) && Regexp::Equal(piece, r2->sub()[0]) &&
      ((r1->parse_flags() & Regexp::NonGreedy) ==
       (r2->parse_flags() & Regexp::NonGreedy))) {
    return true;
  }
  // ... or the piece itself...
  if (Regexp::Equal(piece, r2)) return true;
  // ... or a string starting with that literal, folded alike.
  if (piece->op() == kRegexpLiteral && r2->op() == kRegexpLiteralString &&
      r2->runes()[0] == piece->rune() &&
      ((piece->parse_flags() & Regexp::FoldCase) ==
       (r2->parse_flags() & Regexp::FoldCase))) {
    return true;
  }
  return false;
}

void CoalesceWalker::DoCoalesce(Regexp** r1ptr, Regexp** r2ptr) {
  Regexp* r1 = *r1ptr;
  Regexp* r2 = *r2ptr;

  Regexp* nre = Regexp::Repeat(r1->sub()[0]->Incref(), r1->parse_flags(), 0, 0);
  switch (r1->op()) {
    case kRegexpStar:
      nre->min_ = 0;
      nre->max_ = -1;
      break;
    case kRegexpPlus:
      nre->min_ = 1;
      nre->max_ = -1;
      break;
    case kRegexpQuest:
      nre->min_ = 0;
      nre->max_ = 1;
      break;
    case kRegexpRepeat:
      nre->min_ = r1->min();
      nre->max_ = r1->max();
      break;
    default:
      nre->Decref();
      LOG(ERROR) << "DoCoalesce failed: r1->op() is " << r1->op();
      return;
  }

  bool leave_empty = true;  // r2 is absorbed whole
  switch (r2->op()) {
    case kRegexpStar:
      nre->max_ = -1;
      break;
    case kRegexpPlus:
      nre->min_++;
      nre->max_ = -1;
      break;
    case kRegexpQuest:
      if (nre->max() != -1) nre->max_++;
      break;
    case kRegexpRepeat:
      nre->min_ += r2->min();
      if (r2->max() == -1) {
        nre->max_ = -1;
      } else if (nre->max() != -1) {
        nre->max_ += r2->max();
      }
      break;
    case kRegexpLiteral:
    case kRegexpCharClass:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
      nre->min_++;
      if (nre->max() != -1) nre->max_++;
      break;
    case kRegexpLiteralString: {
      // The leading runes equal to the literal; at least one.
      const Rune r = r1->sub()[0]->rune();
      int n = 1;
      while (n < r2->nrunes() && r2->runes()[n] == r) n++;
      nre->min_ += n;
      if (nre->max() != -1) nre->max_ += n;
      if (n < r2->nrunes()) {
        leave_empty = false;
        *r1ptr = nre;
        *r2ptr = Regexp::LiteralString(&r2->runes()[n], r2->nrunes() - n,
                                       r2->parse_flags());
      }
      break;
    }
    default:
      nre->Decref();
      LOG(ERROR) << "DoCoalesce failed: r2->op() is " << r2->op();
      return;
  }

  if (leave_empty) {
    *r1ptr = new Regexp(kRegexpEmptyMatch, Regexp::NoParseFlags);
    *r2ptr = nre;
  }
  r1->Decref();
  r2->Decref();
}

Regexp* SimplifyWalker::PreVisit(Regexp* re, Regexp* parent_arg, bool* stop) {
  (void)parent_arg;
  if (re->simple()) {
    *stop = true;
    return re->Incref();
  }
  return nullptr;
}

Regexp* SimplifyWalker::PostVisit(Regexp* re, Regexp* parent_arg,
                                  Regexp* pre_arg, Regexp** child_args,
                                  int nchild_args) {
  (void)parent_arg;
  (void)pre_arg;
  (void)nchild_args;
  switch (re->op()) {
    case kRegexpNoMatch:
    case kRegexpEmptyMatch:
    case kRegexpLiteral:
    case kRegexpLiteralString:
    case kRegexpBeginLine:
    case kRegexpEndLine:
    case kRegexpBeginText:
    case kRegexpWordBoundary:
    case kRegexpNoWordBoundary:
    case kRegexpEndText:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
    case kRegexpHaveMatch:
      re->simple_ = true;
      return re->Incref();

    case kRegexpConcat:
    case kRegexpAlternate: {
      if (!ChildArgsChanged(re, child_args)) {
        re->simple_ = true;
        return re->Incref();
      }
      Regexp* nre = new Regexp(re->op(), re->parse_flags());
      nre->AllocSub(re->nsub());
      Regexp** nre_subs = nre->sub();
      for (int i = 0; i < re->nsub(); i++) nre_subs[i] = child_args[i];
      nre->simple_ = true;
      return nre;
    }

    case kRegexpCapture: {
      Regexp* newsub = child_args[0];
      if (newsub == re->sub()[0]) {
        newsub->Decref();
        re->simple_ = true;
        return re->Incref();
      }
      Regexp* nre = new Regexp(kRegexpCapture, re->parse_flags());
      nre->AllocSub(1);
      nre->sub()[0] = newsub;
      nre->cap_ = re->cap();
      nre->simple_ = true;
      return nre;
    }

    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest: {
      Regexp* newsub = child_args[0];
      // Repeating the empty string matches it once.
      if (newsub->op() == kRegexpEmptyMatch) return newsub;
      if (newsub == re->sub()[0]) {
        newsub->Decref();
        re->simple_ = true;
        return re->Incref();
      }
      // x** is x* when written under the same flags.
      if (re->op() == newsub->op() && re->parse_flags() == newsub->parse_flags()) {
        return newsub;
      }
      Regexp* nre = new Regexp(re->op(), re->parse_flags());
      nre->AllocSub(1);
      nre->sub()[0] = newsub;
      nre->simple_ = true;
      return nre;
    }

    case kRegexpRepeat: {
      Regexp* newsub = child_args[0];
      if (newsub->op() == kRegexpEmptyMatch) return newsub;
      Regexp* nre = SimplifyRepeat(newsub, re->min_, re->max_, re->parse_flags());
      newsub->Decref();
      nre->simple_ = true;
      return nre;
    }

    case kRegexpCharClass: {
      Regexp* nre = SimplifyCharClass(re);
      nre->simple_ = true;
      return nre;
    }

    default:
      break;
  }

  LOG(ERROR) << "Simplify case not handled: " << re->op();
  return re->Incref();
}

Regexp* SimplifyWalker::Concat2(Regexp* first, Regexp* second,
                                Regexp::ParseFlags flags) {
  Regexp* re = new Regexp(kRegexpConcat, flags);
  re->AllocSub(2);
  Regexp** subs = re->sub();
  subs[0] = first;
  subs[1] = second;
  return re;
}

Regexp* SimplifyWalker::SimplifyRepeat(Regexp* re, int min, int max,
                                       Regexp::ParseFlags f) {
  // x{n,} is n-1 copies of x followed by x+.
  if (max == -1) {
    if (min == 0) return Regexp::Star(re->Incref(), f);
    if (min == 1) return Regexp::Plus(re->Incref(), f);
    std::vector<Regexp*> nre_subs(min);
    for (int i = 0; i < min - 1; i++) nre_subs[i] = re->Incref();
    nre_subs[min - 1] = Regexp::Plus(re->Incref(), f);
    return Regexp::Concat(nre_subs.data(), min, f);
  }

  if (min == 0 && max == 0) return new Regexp(kRegexpEmptyMatch, f);
  if (min == 1 && max == 1) return re->Incref();

  // x{n,m} is n copies of x, then the optional ones nested so that the
  // matchers do less work: x{2,5} is xx(x(x(x)?)?)?.
  Regexp* nre = nullptr;
  if (min > 0) {
    std::vector<Regexp*> nre_subs(min);
    for (int i = 0; i < min; i++) nre_subs[i] = re->Incref();
    nre = Regexp::Concat(nre_subs.data(), min, f);
  }
  if (max > min) {
    Regexp* suf = Regexp::Quest(re->Incref(), f);
    for (int i = min + 1; i < max; i++) {
      suf = Regexp::Quest(Concat2(re->Incref(), suf, f), f);
    }
    nre = nre == nullptr ? suf : Concat2(nre, suf, f);
  }

  if (nre == nullptr) {
    // Bounds the parser never produces.
    LOG(ERROR) << "Malformed repeat " << re->ToString() << " " << min << " " << max;
    return new Regexp(kRegexpNoMatch, f);
  }
  return nre;
}

Regexp* SimplifyWalker::SimplifyCharClass(Regexp* re) {
  CharClass* cc = re->cc();
  if (cc->empty()) return new Regexp(kRegexpNoMatch, re->parse_flags());
  if (cc->full()) return new Regexp(kRegexpAnyChar, re->parse_flags());
  return re->Incref();
}

Regexp* Regexp::Simplify() {
  CoalesceWalker cw;
  Regexp* cre = cw.Walk(this, nullptr);
  if (cre == nullptr) return nullptr;
  SimplifyWalker sw;
  Regexp* sre = sw.Walk(cre, nullptr);
  cre->Decref();
  return sre;
}

bool Regexp::SimplifyRegexp(StringPiece src, ParseFlags flags, std::string* dst,
                            RegexpStatus* status) {
  Regexp* re = Parse(src, flags, status);
  if (re == nullptr) return false;
  Regexp* sre = re->Simplify();
  re->Decref();
  if (sre == nullptr) {
    LOG(ERROR) << "Simplify failed on " << src;
    if (status != nullptr) {
      status->set_code(kRegexpInternalError);
      status->set_error_arg(src);
    }
    return false;
  }
  *dst = sre->ToString();
  sre->Decref();
  return true;
}

}  // namespace rgx
