// Printing a syntax tree back as pattern text, with only the
// non-capturing parentheses that precedence requires.

#include <string.h>

#include <string>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/walker-inl.h"
#include "util/utf/utf.h"

namespace rgx {

namespace {

// The precedence context a parent gives its children.
enum {
  kLevelAtom = 0,
  kLevelUnary,
  kLevelConcat,
  kLevelAlternate,
  kLevelEmpty,
  kLevelParen,
  kLevelTop,
};

// Printing stops after this many nodes: shared subtrees can make the
// printed form exponentially larger than the tree.
constexpr int kMaxVisits = 100000;

void AppendCCChar(std::string* t, Rune r) {
  if (0x20 <= r && r <= 0x7E) {
    if (r == '[' || r == ']' || r == '^' || r == '-' || r == '\\') t->push_back('\\');
    t->push_back(static_cast<char>(r));
    return;
  }
  switch (r) {
    case '\r':
      t->append("\\r");
      return;
    case '\t':
      t->append("\\t");
      return;
    case '\n':
      t->append("\\n");
      return;
    case '\f':
      t->append("\\f");
      return;
    default:
      break;
  }
  if (r < 0x100) {
    StringAppendF(t, "\\x%02x", static_cast<int>(r));
    return;
  }
  StringAppendF(t, "\\x{%x}", static_cast<int>(r));
}

void AppendCCRange(std::string* t, Rune lo, Rune hi) {
  if (lo > hi) return;
  AppendCCChar(t, lo);
  if (lo < hi) {
    t->push_back('-');
    AppendCCChar(t, hi);
  }
}

void AppendLiteral(std::string* t, Rune r, bool foldcase) {
  if (r != 0 && r < 0x80 && strchr("(){}[]*+?|.^$\\", r)) {
    t->push_back('\\');
    t->push_back(static_cast<char>(r));
  } else if (foldcase && 'a' <= r && r <= 'z') {
    t->push_back('[');
    t->push_back(static_cast<char>(r - 'a' + 'A'));
    t->push_back(static_cast<char>(r));
    t->push_back(']');
  } else {
    AppendCCRange(t, r, r);
  }
}

class ToStringWalker : public Regexp::Walker<int> {
 public:
  explicit ToStringWalker(std::string* t) : t_(t) {}

  int PreVisit(Regexp* re, int parent_arg, bool* stop) override;
  int PostVisit(Regexp* re, int parent_arg, int pre_arg, int* child_args,
                int nchild_args) override;
  int ShortVisit(Regexp* re, int parent_arg) override {
    (void)re;
    (void)parent_arg;
    return 0;
  }

 private:
  std::string* t_;
};

int ToStringWalker::PreVisit(Regexp* re, int parent_arg, bool* stop) {
  (void)stop;
  const int prec = parent_arg;
  int nprec = kLevelAtom;

  switch (re->op()) {
    case kRegexpConcat:
    case kRegexpLiteralString:
      if (prec < kLevelConcat) t_->append("(?:");
      nprec = kLevelConcat;
      break;

    case kRegexpAlternate:
      if (prec < kLevelAlternate) t_->append("(?:");
      nprec = kLevelAlternate;
      break;

    case kRegexpCapture:
      t_->append("(");
      if (re->cap() == 0) LOG(ERROR) << "kRegexpCapture cap() == 0";
      if (re->name() != nullptr) {
        t_->append("?P<");
        t_->append(*re->name());
        t_->append(">");
      }
      nprec = kLevelParen;
      break;

    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
    case kRegexpRepeat:
      if (prec < kLevelUnary) t_->append("(?:");
      // A unary operator directly under another is parenthesised.
      nprec = kLevelAtom;
      break;

    default:
      nprec = kLevelAtom;
      break;
  }
  return nprec;
}

int ToStringWalker::PostVisit(Regexp* re, int parent_arg, int pre_arg,
                              int* child_args, int nchild_args) {
  (void)pre_arg;
  (void)child_args;
  (void)nchild_args;
  const int prec = parent_arg;
  switch (re->op()) {
    case kRegexpNoMatch:
      // A class that excludes every rune.
      t_->append("[^\\x00-\\x{10ffff}]");
      break;

    case kRegexpEmptyMatch:
      // Visible unless already in parentheses.
      if (prec < kLevelEmpty) t_->append("(?:)");
      break;

    case kRegexpLiteral:
      AppendLiteral(t_, re->rune(), (re->parse_flags() & Regexp::FoldCase) != 0);
      break;

    case kRegexpLiteralString:
      for (int i = 0; i < re->nrunes(); i++) {
        AppendLiteral(t_, re->runes()[i],
                      (re->parse_flags() & Regexp::FoldCase) != 0);
      }
      if (prec < kLevelConcat) t_->append(")");
      break;

    case kRegexpConcat:
      if (prec < kLevelConcat) t_->append(")");
      break;

    case kRegexpAlternate:
      // Every child appended a '|': drop the last one.
      if (!t_->empty() && t_->back() == '|') {
        t_->pop_back();
      } else {
        LOG(ERROR) << "Bad final char: " << *t_;
      }
      if (prec < kLevelAlternate) t_->append(")");
      break;

    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
      t_->append(re->op() == kRegexpStar   ? "*"
                 : re->op() == kRegexpPlus ? "+"
                                           : "?");
      if (re->parse_flags() & Regexp::NonGreedy) t_->append("?");
      if (prec < kLevelUnary) t_->append(")");
      break;

    case kRegexpRepeat:
      if (re->max() == -1) {
        StringAppendF(t_, "{%d,}", re->min());
      } else if (re->min() == re->max()) {
        StringAppendF(t_, "{%d}", re->min());
      } else {
        StringAppendF(t_, "{%d,%d}", re->min(), re->max());
      }
      if (re->parse_flags() & Regexp::NonGreedy) t_->append("?");
      if (prec < kLevelUnary) t_->append(")");
      break;

    case kRegexpAnyChar:
      t_->append(".");
      break;

    case kRegexpAnyByte:
      t_->append("\\C");
      break;

    case kRegexpBeginLine:
      t_->append("^");
      break;

    case kRegexpEndLine:
      t_->append("$");
      break;

    case kRegexpBeginText:
      t_->append("(?-m:^)");
      break;

    case kRegexpEndText:
      if (re->parse_flags() & Regexp::WasDollar) {
        t_->append("(?-m:$)");
      } else {
        t_->append("\\z");
      }
      break;

    case kRegexpWordBoundary:
      t_->append("\\b");
      break;

    case kRegexpNoWordBoundary:
      t_->append("\\B");
      break;

    case kRegexpCharClass: {
      CharClass* cc = re->cc();
      if (cc->size() == 0) {
        t_->append("[^\\x00-\\x{10ffff}]");
        break;
      }
      t_->append("[");
      // A class holding the non-character U+FFFE is most likely a negated
      // one: show it that way. A full class has no readable negation.
      if (cc->Contains(0xFFFE) && !cc->full()) {
        cc = cc->Negate();
        t_->append("^");
      }
      for (CharClass::iterator it = cc->begin(); it != cc->end(); ++it) {
        AppendCCRange(t_, it->lo, it->hi);
      }
      if (cc != re->cc()) cc->Delete();
      t_->append("]");
      break;
    }

    case kRegexpCapture:
      t_->append(")");
      break;

    case kRegexpHaveMatch:
      StringAppendF(t_, "(?HaveMatch:%d)", re->match_id());
      break;

    default:
      break;
  }

  // The parent is an alternation: separate from the next alternative.
  if (prec == kLevelAlternate) t_->append("|");
  return 0;
}

}  // namespace

std::string Regexp::ToString() {
  std::string t;
  ToStringWalker w(&t);
  w.WalkExponential(this, kLevelTop, kMaxVisits);
  if (w.stopped_early()) t.append(" [truncated]");
  return t;
}

}  // namespace rgx
