// Whether a syntax tree means the same under PCRE's rules as under ours.
// They differ on repeated pieces that can match the empty string, on \v,
// on $ before a final newline and on ^ after every newline.

#include "base/logging.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/walker-inl.h"

namespace rgx {

namespace {

// Whether a tree can match the empty string.
class EmptyStringWalker : public Regexp::Walker<bool> {
 public:
  bool PostVisit(Regexp* re, bool parent_arg, bool pre_arg, bool* child_args,
                 int nchild_args) override {
    (void)parent_arg;
    (void)pre_arg;
    switch (re->op()) {
      case kRegexpNoMatch:
      case kRegexpLiteral:
      case kRegexpAnyChar:
      case kRegexpAnyByte:
      case kRegexpCharClass:
      case kRegexpLiteralString:
        return false;

      case kRegexpEmptyMatch:
      case kRegexpBeginLine:
      case kRegexpEndLine:
      case kRegexpNoWordBoundary:
      case kRegexpWordBoundary:
      case kRegexpBeginText:
      case kRegexpEndText:
      case kRegexpStar:
      case kRegexpQuest:
      case kRegexpHaveMatch:
        return true;

      case kRegexpConcat:
        for (int i = 0; i < nchild_args; i++) {
          if (!child_args[i]) return false;
        }
        return true;

      case kRegexpAlternate:
        for (int i = 0; i < nchild_args; i++) {
          if (child_args[i]) return true;
        }
        return false;

      case kRegexpPlus:
      case kRegexpCapture:
        return child_args[0];

      case kRegexpRepeat:
        return child_args[0] || re->min() == 0;

      default:
        return false;
    }
  }

  bool ShortVisit(Regexp* re, bool parent_arg) override {
    (void)re;
    LOG(ERROR) << "EmptyStringWalker::ShortVisit called";
    return parent_arg;
  }
};

bool CanBeEmptyString(Regexp* re) {
  EmptyStringWalker w;
  return w.Walk(re, true);
}

class PCREWalker : public Regexp::Walker<bool> {
 public:
  bool PostVisit(Regexp* re, bool parent_arg, bool pre_arg, bool* child_args,
                 int nchild_args) override {
    (void)parent_arg;
    (void)pre_arg;
    for (int i = 0; i < nchild_args; i++) {
      if (!child_args[i]) return false;
    }
    switch (re->op()) {
      // Repeating what can be empty loops differently.
      case kRegexpStar:
      case kRegexpPlus:
      case kRegexpQuest:
        if (CanBeEmptyString(re->sub()[0])) return false;
        break;
      case kRegexpRepeat:
        if (re->max() == -1 && CanBeEmptyString(re->sub()[0])) return false;
        break;
      // A vertical tab is white space in PCRE's \s.
      case kRegexpLiteral:
        if (re->rune() == '\v') return false;
        break;
      // $ matches before a final newline in PCRE.
      case kRegexpEndText:
      case kRegexpEmptyMatch:
        if (re->parse_flags() & Regexp::WasDollar) return false;
        break;
      // ^ matches after every newline, even a final one, in PCRE.
      case kRegexpBeginLine:
        return false;
      default:
        break;
    }
    return true;
  }

  bool ShortVisit(Regexp* re, bool parent_arg) override {
    (void)re;
    LOG(ERROR) << "PCREWalker::ShortVisit called";
    return parent_arg;
  }
};

}  // namespace

bool Regexp::MimicsPCRE() {
  PCREWalker w;
  return w.Walk(this, true);
}

}  // namespace rgx
