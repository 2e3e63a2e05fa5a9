// The regular-expression parser: one left-to-right pass over the pattern
// with a stack of pending nodes (parse_state.h), without recursion.

#include <string>
#include <vector>

#include "base/logging.h"
#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/parse_state.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/unicode_casefold.h"
#include "util/regexp/rgx/walker-inl.h"
#include "util/utf/utf.h"

namespace rgx {

namespace {

// Checks the nesting of counted repetitions: starting from 1000, each
// repeat divides the budget by its count; a result of 0 means the product
// of nested counts exceeds 1000.
class RepetitionWalker : public Regexp::Walker<int> {
 public:
  int PreVisit(Regexp* re, int parent_arg, bool* stop) override {
    (void)stop;
    int arg = parent_arg;
    if (re->op() == kRegexpRepeat) {
      int m = re->max();
      if (m < 0) m = re->min();
      if (m > 0) arg /= m;
    }
    return arg;
  }

  int PostVisit(Regexp* re, int parent_arg, int pre_arg, int* child_args,
                int nchild_args) override {
    (void)re;
    (void)parent_arg;
    int arg = pre_arg;
    for (int i = 0; i < nchild_args; i++) {
      if (child_args[i] < arg) arg = child_args[i];
    }
    return arg;
  }

  int ShortVisit(Regexp* re, int parent_arg) override {
    (void)re;
    (void)parent_arg;
    LOG(ERROR) << "RepetitionWalker::ShortVisit called";
    return 0;
  }
};

bool IsAsciiDigit(Rune c) { return '0' <= c && c <= '9'; }
bool IsAsciiAlpha(Rune c) {
  return ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z');
}

bool IsHex(Rune c) {
  return IsAsciiDigit(c) || ('A' <= c && c <= 'F') || ('a' <= c && c <= 'f');
}

int UnHex(Rune c) {
  if ('0' <= c && c <= '9') return c - '0';
  if ('A' <= c && c <= 'F') return c - 'A' + 10;
  if ('a' <= c && c <= 'f') return c - 'a' + 10;
  LOG(FATAL) << "Bad hex digit " << c;
  return 0;
}

// A decimal number without leading zeros, below 10^9.
bool ParseInteger(StringPiece* s, int* np) {
  if (s->empty() || !IsAsciiDigit((*s)[0])) return false;
  // Disallow leading zeros.
  if (s->size() >= 2 && (*s)[0] == '0' && IsAsciiDigit((*s)[1])) return false;
  int n = 0;
  while (!s->empty() && IsAsciiDigit((*s)[0])) {
    if (n >= 100000000) return false;  // one more digit could overflow
    n = n * 10 + (*s)[0] - '0';
    s->remove_prefix(1);
  }
  *np = n;
  return true;
}

// '{n}', '{n,}' (hi -1) or '{n,m}' at the front of *sp, consumed on
// success. Anything else is not a repetition, and *sp is unchanged.
bool MaybeParseRepetition(StringPiece* sp, int* lo, int* hi) {
  StringPiece s = *sp;
  if (s.empty() || s[0] != '{') return false;
  s.remove_prefix(1);
  if (!ParseInteger(&s, lo)) return false;
  if (s.empty()) return false;
  if (s[0] == ',') {
    s.remove_prefix(1);
    if (s.empty()) return false;
    if (s[0] == '}') {
      *hi = -1;
    } else if (!ParseInteger(&s, hi)) {
      return false;
    }
  } else {
    *hi = *lo;
  }
  if (s.empty() || s[0] != '}') return false;
  s.remove_prefix(1);
  *sp = s;
  return true;
}

bool IsValidCaptureName(StringPiece name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (IsAsciiDigit(c) || IsAsciiAlpha(c) || c == '_') continue;
    return false;
  }
  return true;
}

void ConvertLatin1ToUTF8(StringPiece latin1, std::string* utf) {
  utf->clear();
  char buf[UTFmax];
  for (char c : latin1) {
    Rune r = static_cast<unsigned char>(c);
    utf->append(buf, runetochar(buf, &r));
  }
}

}  // namespace

int StringPieceToRune(Rune* r, StringPiece* sp, RegexpStatus* status) {
  const int avail = sp->size() < UTFmax ? static_cast<int>(sp->size()) : UTFmax;
  if (fullrune(sp->data(), avail)) {
    int n = chartorune(r, sp->data());
    if (*r > Runemax) {
      n = 1;
      *r = Runeerror;
    }
    if (!(n == 1 && *r == Runeerror)) {  // an encoded U+FFFD is fine
      sp->remove_prefix(n);
      return n;
    }
  }
  status->set_code(kRegexpBadUTF8);
  status->set_error_arg(StringPiece());
  return -1;
}

bool IsValidUTF8(StringPiece s, RegexpStatus* status) {
  StringPiece t = s;
  Rune r;
  while (!t.empty()) {
    if (StringPieceToRune(&r, &t, status) < 0) return false;
  }
  return true;
}

bool ParseEscape(StringPiece* s, Rune* rp, RegexpStatus* status,
                 int rune_max) {
  const char* begin = s->data();
  if (s->empty() || (*s)[0] != '\\') {
    status->set_code(kRegexpInternalError);
    status->set_error_arg(StringPiece());
    return false;
  }
  if (s->size() == 1) {
    status->set_code(kRegexpTrailingBackslash);
    status->set_error_arg(StringPiece());
    return false;
  }
  s->remove_prefix(1);  // backslash
  Rune c, c1;
  if (StringPieceToRune(&c, s, status) < 0) return false;
  int code;
  switch (c) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      // A lone digit would be a back-reference: not supported.
      if (s->empty() || (*s)[0] < '0' || (*s)[0] > '7') goto BadEscape;
      [[fallthrough]];
    case '0':
      // Up to two more octal digits; they need not form whole runes.
      code = c - '0';
      if (!s->empty() && '0' <= (c = (*s)[0]) && c <= '7') {
        code = code * 8 + c - '0';
        s->remove_prefix(1);
        if (!s->empty()) {
          c = (*s)[0];
          if ('0' <= c && c <= '7') {
            code = code * 8 + c - '0';
            s->remove_prefix(1);
          }
        }
      }
      if (code > rune_max) goto BadEscape;
      *rp = code;
      return true;

    case 'x':
      if (s->empty()) goto BadEscape;
      if (StringPieceToRune(&c, s, status) < 0) return false;
      if (c == '{') {
        // One or more hex digits in braces; the error argument grows with
        // what was consumed.
        if (s->empty()) goto BadEscape;
        if (StringPieceToRune(&c, s, status) < 0) return false;
        int nhex = 0;
        code = 0;
        while (IsHex(c)) {
          nhex++;
          code = code * 16 + UnHex(c);
          if (code > rune_max) goto BadEscape;
          if (s->empty()) goto BadEscape;
          if (StringPieceToRune(&c, s, status) < 0) return false;
        }
        if (c != '}' || nhex == 0) goto BadEscape;
        *rp = code;
        return true;
      }
      // Exactly two hex digits.
      if (s->empty()) goto BadEscape;
      if (StringPieceToRune(&c1, s, status) < 0) return false;
      if (!IsHex(c) || !IsHex(c1)) goto BadEscape;
      *rp = UnHex(c) * 16 + UnHex(c1);
      return true;

    case 'a':
      *rp = 7;
      return true;
    case 'f':
      *rp = 12;
      return true;
    case 'n':
      *rp = 10;
      return true;
    case 'r':
      *rp = 13;
      return true;
    case 't':
      *rp = 9;
      return true;
    case 'v':
      *rp = 11;
      return true;

    default:
      // An escaped punctuation character is itself.
      if (c < Runeself && !IsAsciiAlpha(c) && !IsAsciiDigit(c)) {
        *rp = c;
        return true;
      }
      break;
  }

BadEscape:
  status->set_code(kRegexpBadEscape);
  status->set_error_arg(StringPiece(begin, s->data() - begin));
  return false;
}

Regexp::ParseState::ParseState(ParseFlags flags, StringPiece whole_regexp,
                               RegexpStatus* status)
    : flags_(flags),
      whole_regexp_(whole_regexp),
      status_(status),
      stacktop_(nullptr),
      ncap_(0),
      rune_max_((flags & Latin1) ? 0xFF : Runemax) {}

Regexp::ParseState::~ParseState() {
  // Release whatever an unfinished parse left; Destroy uses the down links.
  Regexp* next;
  for (Regexp* re = stacktop_; re != nullptr; re = next) {
    next = re->down_;
    re->down_ = nullptr;
    re->Decref();
  }
}

Regexp* Regexp::ParseState::FinishRegexp(Regexp* re) {
  if (re == nullptr) return nullptr;
  re->down_ = nullptr;
  if (re->op_ == kRegexpCharClass && re->ccb_ != nullptr) {
    CharClassBuilder* ccb = re->ccb_;
    re->ccb_ = nullptr;
    re->cc_ = ccb->GetCharClass();
    delete ccb;
  }
  return re;
}

bool Regexp::ParseState::PushRegexp(Regexp* re) {
  MaybeConcatString(-1, NoParseFlags);

  // A class of one rune is a literal; a class of an ASCII letter in both
  // cases is a folding literal.
  if (re->op_ == kRegexpCharClass && re->ccb_ != nullptr) {
    re->ccb_->RemoveAbove(rune_max_);
    if (re->ccb_->size() == 1) {
      const Rune r = re->ccb_->begin()->lo;
      re->Decref();
      re = new Regexp(kRegexpLiteral, flags_);
      re->rune_ = r;
    } else if (re->ccb_->size() == 2) {
      const Rune r = re->ccb_->begin()->lo;
      if ('A' <= r && r <= 'Z' && re->ccb_->Contains(r + 'a' - 'A')) {
        re->Decref();
        re = new Regexp(kRegexpLiteral, flags_ | FoldCase);
        re->rune_ = r + 'a' - 'A';
      }
    }
  }

  if (!IsMarker(re->op())) re->simple_ = re->ComputeSimple();
  re->down_ = stacktop_;
  stacktop_ = re;
  return true;
}

bool Regexp::ParseState::PushLiteral(Rune r) {
  // Under FoldCase a rune with other case forms becomes their class.
  if ((flags_ & FoldCase) && CycleFoldRune(r) != r) {
    Regexp* re = new Regexp(kRegexpCharClass, flags_ & ~FoldCase);
    re->ccb_ = new CharClassBuilder;
    const Rune r1 = r;
    do {
      if (!(flags_ & NeverNL) || r != '\n') re->ccb_->AddRange(r, r);
      r = CycleFoldRune(r);
    } while (r != r1);
    return PushRegexp(re);
  }

  // A newline under NeverNL can never match.
  if ((flags_ & NeverNL) && r == '\n') {
    return PushRegexp(new Regexp(kRegexpNoMatch, flags_));
  }

  if (MaybeConcatString(r, flags_)) return true;

  Regexp* re = new Regexp(kRegexpLiteral, flags_);
  re->rune_ = r;
  return PushRegexp(re);
}

bool Regexp::ParseState::PushCarat() {
  if (flags_ & OneLine) return PushSimpleOp(kRegexpBeginText);
  return PushSimpleOp(kRegexpBeginLine);
}

bool Regexp::ParseState::PushWordBoundary(bool word) {
  if (word) return PushSimpleOp(kRegexpWordBoundary);
  return PushSimpleOp(kRegexpNoWordBoundary);
}

bool Regexp::ParseState::PushDollar() {
  if (flags_ & OneLine) {
    // Remember that it was written $: it prints as (?-m:$).
    const ParseFlags oflags = flags_;
    flags_ = flags_ | WasDollar;
    const bool ret = PushSimpleOp(kRegexpEndText);
    flags_ = oflags;
    return ret;
  }
  return PushSimpleOp(kRegexpEndLine);
}

bool Regexp::ParseState::PushDot() {
  if ((flags_ & DotNL) && !(flags_ & NeverNL)) {
    return PushSimpleOp(kRegexpAnyChar);
  }
  // Everything but \n.
  Regexp* re = new Regexp(kRegexpCharClass, flags_ & ~FoldCase);
  re->ccb_ = new CharClassBuilder;
  re->ccb_->AddRange(0, '\n' - 1);
  re->ccb_->AddRange('\n' + 1, rune_max_);
  return PushRegexp(re);
}

bool Regexp::ParseState::PushSimpleOp(RegexpOp op) {
  return PushRegexp(new Regexp(op, flags_));
}

bool Regexp::ParseState::PushRepeatOp(RegexpOp op, StringPiece s,
                                      bool nongreedy) {
  if (stacktop_ == nullptr || IsMarker(stacktop_->op())) {
    status_->set_code(kRegexpRepeatArgument);
    status_->set_error_arg(s);
    return false;
  }
  ParseFlags fl = flags_;
  if (nongreedy) fl = fl ^ NonGreedy;

  Regexp* re = new Regexp(op, fl);
  re->AllocSub(1);
  re->down_ = stacktop_->down_;
  re->sub()[0] = FinishRegexp(stacktop_);
  re->simple_ = re->ComputeSimple();
  stacktop_ = re;
  return true;
}

bool Regexp::ParseState::PushRepetition(int min, int max, StringPiece s,
                                        bool nongreedy) {
  if ((max != -1 && max < min) || min > kRepeatLimit || max > kRepeatLimit) {
    status_->set_code(kRegexpRepeatSize);
    status_->set_error_arg(s);
    return false;
  }
  if (stacktop_ == nullptr || IsMarker(stacktop_->op())) {
    status_->set_code(kRegexpRepeatArgument);
    status_->set_error_arg(s);
    return false;
  }
  ParseFlags fl = flags_;
  if (nongreedy) fl = fl ^ NonGreedy;

  Regexp* re = new Regexp(kRegexpRepeat, fl);
  re->min_ = min;
  re->max_ = max;
  re->AllocSub(1);
  re->down_ = stacktop_->down_;
  re->sub()[0] = FinishRegexp(stacktop_);
  re->simple_ = re->ComputeSimple();
  stacktop_ = re;

  // Nested counts multiply; their product may not exceed the limit.
  if (min >= 2 || max >= 2) {
    RepetitionWalker w;
    if (w.Walk(stacktop_, kRepeatLimit) == 0) {
      status_->set_code(kRegexpRepeatSize);
      status_->set_error_arg(s);
      return false;
    }
  }
  return true;
}

bool Regexp::ParseState::DoLeftParen(StringPiece name) {
  Regexp* re = new Regexp(kLeftParen, flags_);
  re->cap_ = ++ncap_;
  if (!name.empty()) re->name_ = new std::string(name.data(), name.size());
  return PushRegexp(re);
}

bool Regexp::ParseState::DoLeftParenNoCapture() {
  Regexp* re = new Regexp(kLeftParen, flags_);
  re->cap_ = -1;
  return PushRegexp(re);
}

bool Regexp::ParseState::DoVerticalBar() {
  MaybeConcatString(-1, NoParseFlags);
  DoConcatenation();

  // Below the bar lie the alternatives finished so far; the top is the one
  // just finished.
  Regexp* r1;
  Regexp* r2;
  if ((r1 = stacktop_) != nullptr && (r2 = r1->down_) != nullptr &&
      r2->op() == kVerticalBar) {
    Regexp* r3 = r2->down_;
    if (r3 != nullptr &&
        (r1->op() == kRegexpAnyChar || r3->op() == kRegexpAnyChar)) {
      // Any character subsumes a literal, a class or another any character.
      if (r3->op() == kRegexpAnyChar &&
          (r1->op() == kRegexpLiteral || r1->op() == kRegexpCharClass ||
           r1->op() == kRegexpAnyChar)) {
        stacktop_ = r2;
        r1->down_ = nullptr;
        r1->Decref();
        return true;
      }
      if (r1->op() == kRegexpAnyChar &&
          (r3->op() == kRegexpLiteral || r3->op() == kRegexpCharClass ||
           r3->op() == kRegexpAnyChar)) {
        r1->down_ = r3->down_;
        r2->down_ = r1;
        stacktop_ = r2;
        r3->down_ = nullptr;
        r3->Decref();
        return true;
      }
    }
    // Move the new alternative below the bar.
    r1->down_ = r2->down_;
    r2->down_ = r1;
    stacktop_ = r2;
    return true;
  }
  return PushSimpleOp(kVerticalBar);
}

bool Regexp::ParseState::DoRightParen() {
  DoAlternation();

  Regexp* r1;
  Regexp* r2;
  if ((r1 = stacktop_) == nullptr || (r2 = r1->down_) == nullptr ||
      r2->op() != kLeftParen) {
    status_->set_code(kRegexpMissingParen);
    status_->set_error_arg(whole_regexp_);
    return false;
  }

  stacktop_ = r2->down_;
  Regexp* re = r2;
  flags_ = re->parse_flags();  // the flags from before the group

  if (re->cap_ > 0) {
    // The marker becomes the capture node.
    re->op_ = kRegexpCapture;
    re->AllocSub(1);
    re->sub()[0] = FinishRegexp(r1);
    re->simple_ = re->ComputeSimple();
  } else {
    re->down_ = nullptr;
    re->Decref();
    re = r1;
  }
  return PushRegexp(re);
}

Regexp* Regexp::ParseState::DoFinish() {
  DoAlternation();
  Regexp* re = stacktop_;
  if (re != nullptr && re->down_ != nullptr) {
    status_->set_code(kRegexpMissingParen);
    status_->set_error_arg(whole_regexp_);
    return nullptr;
  }
  stacktop_ = nullptr;
  return FinishRegexp(re);
}

bool Regexp::ParseState::MaybeConcatString(int r, ParseFlags flags) {
  Regexp* top;
  Regexp* below;
  if ((top = stacktop_) == nullptr || (below = top->down_) == nullptr) {
    return false;
  }
  if (top->op_ != kRegexpLiteral && top->op_ != kRegexpLiteralString) {
    return false;
  }
  if (below->op_ != kRegexpLiteral && below->op_ != kRegexpLiteralString) {
    return false;
  }
  if ((top->parse_flags_ & FoldCase) != (below->parse_flags_ & FoldCase)) {
    return false;
  }

  if (below->op_ == kRegexpLiteral) {
    // Turn it into a string.
    const Rune rune = below->rune_;
    below->op_ = kRegexpLiteralString;
    below->nrunes_ = 0;
    below->runes_ = nullptr;
    below->AddRuneToString(rune);
  }

  // Move the top's runes into the piece below.
  if (top->op_ == kRegexpLiteral) {
    below->AddRuneToString(top->rune_);
  } else {
    for (int i = 0; i < top->nrunes_; i++) below->AddRuneToString(top->runes_[i]);
    top->nrunes_ = 0;
    delete[] top->runes_;
    top->runes_ = nullptr;
  }

  // Reuse the emptied node for the new rune, if there is one.
  if (r >= 0) {
    top->op_ = kRegexpLiteral;
    top->rune_ = r;
    top->parse_flags_ = static_cast<uint16>(flags);
    return true;
  }

  stacktop_ = below;
  top->down_ = nullptr;
  top->Decref();
  return false;
}

void Regexp::ParseState::DoConcatenation() {
  Regexp* r1 = stacktop_;
  if (r1 == nullptr || IsMarker(r1->op())) {
    // An empty alternative.
    PushRegexp(new Regexp(kRegexpEmptyMatch, flags_));
  }
  DoCollapse(kRegexpConcat);
}

void Regexp::ParseState::DoAlternation() {
  DoVerticalBar();
  // The top is now the bar.
  Regexp* r1 = stacktop_;
  stacktop_ = r1->down_;
  r1->down_ = nullptr;
  r1->Decref();
  DoCollapse(kRegexpAlternate);
}

void Regexp::ParseState::DoCollapse(RegexpOp op) {
  // Count the pieces down to the marker, splicing in the children of
  // pieces that already are op.
  int n = 0;
  Regexp* next = nullptr;
  Regexp* sub;
  for (sub = stacktop_; sub != nullptr && !IsMarker(sub->op()); sub = next) {
    next = sub->down_;
    if (sub->op_ == op) {
      n += sub->nsub_;
    } else {
      n++;
    }
  }

  // A single piece stays as it is.
  if (stacktop_ != nullptr && stacktop_->down_ == next) return;

  std::vector<Regexp*> subs(n);
  next = nullptr;
  int i = n;
  for (sub = stacktop_; sub != nullptr && !IsMarker(sub->op()); sub = next) {
    next = sub->down_;
    if (sub->op_ == op) {
      Regexp** sub_subs = sub->sub();
      for (int k = sub->nsub_ - 1; k >= 0; k--) subs[--i] = sub_subs[k]->Incref();
      sub->down_ = nullptr;
      sub->Decref();
    } else {
      subs[--i] = FinishRegexp(sub);
    }
  }

  Regexp* re = ConcatOrAlternate(op, subs.data(), n, flags_, true);
  re->simple_ = re->ComputeSimple();
  re->down_ = next;
  stacktop_ = re;
}

bool Regexp::ParseState::ParsePerlFlags(StringPiece* s) {
  StringPiece t = *s;

  if (!(flags_ & PerlX) || t.size() < 2 || t[0] != '(' || t[1] != '?') {
    status_->set_code(kRegexpInternalError);
    LOG(FATAL) << "Bad call to ParseState::ParsePerlFlags";
    return false;
  }

  t.remove_prefix(2);  // "(?"

  // A named group: (?P<name>expr).
  if (t.size() >= 2 && t[0] == 'P' && t[1] == '<') {
    const StringPiece::size_type end = t.find('>', 2);
    if (end == StringPiece::npos) {
      if (!IsValidUTF8(*s, status_)) return false;
      status_->set_code(kRegexpBadNamedCapture);
      status_->set_error_arg(*s);
      return false;
    }
    const StringPiece capture(s->data(), end + 3);  // "(?P<name>"
    const StringPiece name(t.data() + 2, end - 2);   // "name"
    if (!IsValidUTF8(name, status_)) return false;
    if (!IsValidCaptureName(name)) {
      status_->set_code(kRegexpBadNamedCapture);
      status_->set_error_arg(capture);
      return false;
    }
    if (!DoLeftParen(name)) return false;
    s->remove_prefix(capture.size());
    return true;
  }

  bool negated = false;
  bool sawflag = false;
  int nflags = flags_;
  Rune c;
  for (bool done = false; !done;) {
    if (t.empty()) goto BadPerlOp;
    if (StringPieceToRune(&c, &t, status_) < 0) return false;
    switch (c) {
      default:
        goto BadPerlOp;

      case 'i':
        sawflag = true;
        if (negated) {
          nflags &= ~FoldCase;
        } else {
          nflags |= FoldCase;
        }
        break;

      case 'm':  // the opposite of OneLine
        sawflag = true;
        if (negated) {
          nflags |= OneLine;
        } else {
          nflags &= ~OneLine;
        }
        break;

      case 's':
        sawflag = true;
        if (negated) {
          nflags &= ~DotNL;
        } else {
          nflags |= DotNL;
        }
        break;

      case 'U':
        sawflag = true;
        if (negated) {
          nflags &= ~NonGreedy;
        } else {
          nflags |= NonGreedy;
        }
        break;

      case '-':
        if (negated) goto BadPerlOp;
        negated = true;
        // A '-' must be followed by at least one flag.
        sawflag = false;
        break;

      case ':':
        // A non-capturing group; the marker keeps the flags from before.
        if (!DoLeftParenNoCapture()) return false;
        done = true;
        break;

      case ')':
        done = true;
        break;
    }
  }

  if (negated && !sawflag) goto BadPerlOp;

  flags_ = static_cast<ParseFlags>(nflags);
  *s = t;
  return true;

BadPerlOp:
  status_->set_code(kRegexpBadPerlOp);
  status_->set_error_arg(StringPiece(s->data(), t.data() - s->data()));
  return false;
}

Regexp* Regexp::Parse(StringPiece s, ParseFlags global_flags,
                      RegexpStatus* status) {
  RegexpStatus xstatus;
  if (status == nullptr) status = &xstatus;

  ParseState ps(global_flags, s, status);
  StringPiece t = s;

  // A Latin-1 pattern is parsed as its UTF-8 form; the status owns it so
  // that error arguments may point into it.
  if (global_flags & Latin1) {
    std::string* tmp = new std::string;
    ConvertLatin1ToUTF8(t, tmp);
    status->set_tmp(tmp);
    t = *tmp;
  }

  if (global_flags & Literal) {
    while (!t.empty()) {
      Rune r;
      if (StringPieceToRune(&r, &t, status) < 0) return nullptr;
      if (!ps.PushLiteral(r)) return nullptr;
    }
    return ps.DoFinish();
  }

  StringPiece last_repeat;  // the previous step's operator, if it was one
  while (!t.empty()) {
    StringPiece is_repeat;
    switch (t[0]) {
      default: {
        Rune r;
        if (StringPieceToRune(&r, &t, status) < 0) return nullptr;
        if (!ps.PushLiteral(r)) return nullptr;
        break;
      }

      case '(':
        if ((ps.flags() & PerlX) && t.size() >= 2 && t[1] == '?') {
          if (!ps.ParsePerlFlags(&t)) return nullptr;
          break;
        }
        if (ps.flags() & NeverCapture) {
          if (!ps.DoLeftParenNoCapture()) return nullptr;
        } else {
          if (!ps.DoLeftParen(StringPiece())) return nullptr;
        }
        t.remove_prefix(1);  // '('
        break;

      case '|':
        if (!ps.DoVerticalBar()) return nullptr;
        t.remove_prefix(1);
        break;

      case ')':
        if (!ps.DoRightParen()) return nullptr;
        t.remove_prefix(1);
        break;

      case '^':
        if (!ps.PushCarat()) return nullptr;
        t.remove_prefix(1);
        break;

      case '$':
        if (!ps.PushDollar()) return nullptr;
        t.remove_prefix(1);
        break;

      case '.':
        if (!ps.PushDot()) return nullptr;
        t.remove_prefix(1);
        break;

      case '[': {
        Regexp* re;
        if (!ps.ParseCharClass(&t, &re, status)) return nullptr;
        if (!ps.PushRegexp(re)) return nullptr;
        break;
      }

      case '*':
      case '+':
      case '?': {
        const RegexpOp op = t[0] == '*'   ? kRegexpStar
                            : t[0] == '+' ? kRegexpPlus
                                          : kRegexpQuest;
        const char* opbegin = t.data();
        bool nongreedy = false;
        t.remove_prefix(1);
        if (ps.flags() & PerlX) {
          if (!t.empty() && t[0] == '?') {
            nongreedy = true;
            t.remove_prefix(1);
          }
          if (!last_repeat.empty()) {
            // Perl does not stack repetition operators.
            status->set_code(kRegexpRepeatOp);
            status->set_error_arg(
                StringPiece(last_repeat.data(), t.data() - last_repeat.data()));
            return nullptr;
          }
        }
        const StringPiece opstr(opbegin, t.data() - opbegin);
        if (!ps.PushRepeatOp(op, opstr, nongreedy)) return nullptr;
        is_repeat = opstr;
        break;
      }

      case '{': {
        const char* opbegin = t.data();
        int lo, hi;
        if (!MaybeParseRepetition(&t, &lo, &hi)) {
          // Not a repetition: a literal brace.
          if (!ps.PushLiteral('{')) return nullptr;
          t.remove_prefix(1);
          break;
        }
        bool nongreedy = false;
        if (ps.flags() & PerlX) {
          if (!t.empty() && t[0] == '?') {
            nongreedy = true;
            t.remove_prefix(1);
          }
          if (!last_repeat.empty()) {
            status->set_code(kRegexpRepeatOp);
            status->set_error_arg(
                StringPiece(last_repeat.data(), t.data() - last_repeat.data()));
            return nullptr;
          }
        }
        const StringPiece opstr(opbegin, t.data() - opbegin);
        if (!ps.PushRepetition(lo, hi, opstr, nongreedy)) return nullptr;
        is_repeat = opstr;
        break;
      }

      case '\\': {
        if ((ps.flags() & PerlB) && t.size() >= 2 &&
            (t[1] == 'b' || t[1] == 'B')) {
          if (!ps.PushWordBoundary(t[1] == 'b')) return nullptr;
          t.remove_prefix(2);
          break;
        }

        if ((ps.flags() & PerlX) && t.size() >= 2) {
          if (t[1] == 'A') {
            if (!ps.PushSimpleOp(kRegexpBeginText)) return nullptr;
            t.remove_prefix(2);
            break;
          }
          if (t[1] == 'z') {
            if (!ps.PushSimpleOp(kRegexpEndText)) return nullptr;
            t.remove_prefix(2);
            break;
          }
          if (t[1] == 'C') {
            if (!ps.PushSimpleOp(kRegexpAnyByte)) return nullptr;
            t.remove_prefix(2);
            break;
          }
          if (t[1] == 'Q') {
            // Literal text up to \E or the end.
            t.remove_prefix(2);
            while (!t.empty()) {
              if (t.size() >= 2 && t[0] == '\\' && t[1] == 'E') {
                t.remove_prefix(2);
                break;
              }
              Rune r;
              if (StringPieceToRune(&r, &t, status) < 0) return nullptr;
              if (!ps.PushLiteral(r)) return nullptr;
            }
            break;
          }
        }

        if (t.size() >= 2 && (t[1] == 'p' || t[1] == 'P')) {
          Regexp* re = new Regexp(kRegexpCharClass, ps.flags() & ~FoldCase);
          re->ccb_ = new CharClassBuilder;
          const SubParseResult r =
              ParseUnicodeGroup(&t, ps.flags(), re->ccb_, status);
          if (r == kSubParseDone) {
            if (!ps.PushRegexp(re)) return nullptr;
            break;
          }
          re->Decref();
          if (r == kSubParseFailed) return nullptr;
        }

        const UGroup* g = MaybeParsePerlCCEscape(&t, ps.flags());
        if (g != nullptr) {
          Regexp* re = new Regexp(kRegexpCharClass, ps.flags() & ~FoldCase);
          re->ccb_ = new CharClassBuilder;
          AddUGroup(re->ccb_, g, g->sign, ps.flags());
          if (!ps.PushRegexp(re)) return nullptr;
          break;
        }

        Rune r;
        if (!ParseEscape(&t, &r, status, ps.rune_max())) return nullptr;
        if (!ps.PushLiteral(r)) return nullptr;
        break;
      }
    }
    last_repeat = is_repeat;
  }

  return ps.DoFinish();
}

}  // namespace rgx
