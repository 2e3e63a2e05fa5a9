#include "util/regexp/rgx/regexp.h"

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/once.h"
#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/walker-inl.h"

namespace rgx {

// The true counts of nodes referenced more than 65534 times, created on the
// first overflow.
Mutex* ref_mutex;
std::map<Regexp*, int>* ref_map;  // guarded by ref_mutex

namespace {

TavrelOnceType ref_once = TAVREL_ONCE_INIT;

void InitRefStorage() {
  ref_mutex = new Mutex;
  ref_map = new std::map<Regexp*, int>;
}

const char* const kErrorStrings[] = {
    "no error",
    "unexpected error",
    "invalid escape sequence",
    "invalid character class",
    "invalid character class range",
    "missing ]",
    "missing )",
    "trailing \\",
    "no argument for repetition operator",
    "invalid repetition size",
    "bad repetition operator",
    "invalid perl operator",
    "invalid UTF-8",
    "invalid named capture group",
};

}  // namespace

std::string RegexpStatus::CodeText(RegexpStatusCode code) {
  if (code < 0 || code >= static_cast<int>(arraysize(kErrorStrings))) {
    code = kRegexpInternalError;
  }
  return kErrorStrings[code];
}

std::string RegexpStatus::Text() const {
  if (error_arg_.empty()) return CodeText(code_);
  std::string s = CodeText(code_);
  s.append(": ");
  s.append(error_arg_.data(), error_arg_.size());
  return s;
}

Regexp::Regexp(RegexpOp op, ParseFlags parse_flags)
    : op_(static_cast<uint8>(op)),
      simple_(false),
      parse_flags_(static_cast<uint16>(parse_flags)),
      ref_(1),
      nsub_(0),
      down_(nullptr) {
  subone_ = nullptr;
  the_union_[0] = nullptr;
  the_union_[1] = nullptr;
}

Regexp::~Regexp() {
  if (nsub_ > 0) LOG(FATAL) << "Regexp not destroyed.";
  switch (op_) {
    case kRegexpLiteralString:
      delete[] runes_;
      break;
    case kRegexpCapture:
    case kLeftParen:
      delete name_;
      break;
    case kRegexpCharClass:
      if (cc_ != nullptr) cc_->Delete();
      delete ccb_;
      break;
    default:
      break;
  }
}

int Regexp::min() {
  CHECK(op_ == kRegexpRepeat);
  return min_;
}

int Regexp::max() {
  CHECK(op_ == kRegexpRepeat);
  return max_;
}

Rune Regexp::rune() {
  CHECK(op_ == kRegexpLiteral);
  return rune_;
}

int Regexp::cap() {
  CHECK(op_ == kRegexpCapture);
  return cap_;
}

const std::string* Regexp::name() {
  CHECK(op_ == kRegexpCapture);
  return name_;
}

Rune* Regexp::runes() {
  CHECK(op_ == kRegexpLiteralString);
  return runes_;
}

int Regexp::nrunes() {
  CHECK(op_ == kRegexpLiteralString);
  return nrunes_;
}

CharClass* Regexp::cc() {
  CHECK(op_ == kRegexpCharClass);
  return cc_;
}

CharClassBuilder* Regexp::ccb() {
  CHECK(op_ == kRegexpCharClass);
  return ccb_;
}

int Regexp::match_id() {
  CHECK(op_ == kRegexpHaveMatch);
  return match_id_;
}

// Reference counting

int Regexp::Ref() {
  if (ref_ < kRefOverflow) return ref_;
  MutexLock l(ref_mutex);
  return (*ref_map)[this];
}

Regexp* Regexp::Incref() {
  if (ref_ >= kMaxRef - 1) {
    TavrelOnceInit(&ref_once, &InitRefStorage);
    MutexLock l(ref_mutex);
    if (ref_ == kRefOverflow) {
      (*ref_map)[this]++;
    } else {
      // Leaving the inline count: the map takes over.
      (*ref_map)[this] = kMaxRef;
      ref_ = kRefOverflow;
    }
    return this;
  }
  ref_++;
  return this;
}

void Regexp::Decref() {
  if (ref_ == kRefOverflow) {
    MutexLock l(ref_mutex);
    const int r = (*ref_map)[this] - 1;
    if (r < kMaxRef) {
      ref_ = static_cast<uint16>(r);
      ref_map->erase(this);
    } else {
      (*ref_map)[this] = r;
    }
    return;
  }
  ref_--;
  if (ref_ == 0) Destroy();
}

bool Regexp::QuickDestroy() {
  if (nsub_ == 0) {
    delete this;
    return true;
  }
  return false;
}

void Regexp::Destroy() {
  if (QuickDestroy()) return;

  // The nodes to delete form a stack threaded through down_.
  down_ = nullptr;
  Regexp* stack = this;
  while (stack != nullptr) {
    Regexp* re = stack;
    stack = re->down_;
    if (re->ref_ != 0) LOG(FATAL) << "Bad reference count " << re->ref_;
    if (re->nsub_ > 0) {
      Regexp** subs = re->sub();
      for (int i = 0; i < re->nsub_; i++) {
        Regexp* sub = subs[i];
        if (sub == nullptr) continue;
        if (sub->ref_ == kRefOverflow) {
          sub->Decref();
        } else {
          --sub->ref_;
        }
        if (sub->ref_ == 0 && !sub->QuickDestroy()) {
          sub->down_ = stack;
          stack = sub;
        }
      }
      if (re->nsub_ > 1) delete[] subs;
      re->nsub_ = 0;
    }
    delete re;
  }
}

void Regexp::AllocSub(int n) {
  if (n < 0 || n > kMaxNsub) LOG(FATAL) << "Cannot AllocSub " << n;
  if (n > 1) submany_ = new Regexp*[n];
  nsub_ = static_cast<uint16>(n);
}

void Regexp::AddRuneToString(Rune r) {
  CHECK(op_ == kRegexpLiteralString);
  if (nrunes_ == 0) {
    // Start with 8.
    runes_ = new Rune[8];
  } else if (nrunes_ >= 8 && (nrunes_ & (nrunes_ - 1)) == 0) {
    // Double at each power of two.
    Rune* old = runes_;
    runes_ = new Rune[nrunes_ * 2];
    for (int i = 0; i < nrunes_; i++) runes_[i] = old[i];
    delete[] old;
  }
  runes_[nrunes_++] = r;
}

void Regexp::Swap(Regexp* that) {
  // Plain bytes: the child pointer, when inline, moves with its node.
  char tmp[sizeof(Regexp)];
  void* vthis = this;
  void* vthat = that;
  memmove(tmp, vthis, sizeof tmp);
  memmove(vthis, vthat, sizeof tmp);
  memmove(vthat, tmp, sizeof tmp);
}

// Factories

Regexp* Regexp::Plus(Regexp* sub, ParseFlags flags) {
  if (sub->op() == kRegexpPlus && flags == sub->parse_flags()) return sub;
  Regexp* re = new Regexp(kRegexpPlus, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  return re;
}

Regexp* Regexp::Star(Regexp* sub, ParseFlags flags) {
  if (sub->op() == kRegexpStar && flags == sub->parse_flags()) return sub;
  Regexp* re = new Regexp(kRegexpStar, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  return re;
}

Regexp* Regexp::Quest(Regexp* sub, ParseFlags flags) {
  if (sub->op() == kRegexpQuest && flags == sub->parse_flags()) return sub;
  Regexp* re = new Regexp(kRegexpQuest, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  return re;
}

Regexp* Regexp::ConcatOrAlternate(RegexpOp op, Regexp** sub, int nsub,
                                  ParseFlags flags, bool can_factor) {
  if (nsub == 1) return sub[0];
  if (nsub == 0) {
    if (op == kRegexpAlternate) return new Regexp(kRegexpNoMatch, flags);
    return new Regexp(kRegexpEmptyMatch, flags);
  }

  std::vector<Regexp*> subcopy;
  if (op == kRegexpAlternate && can_factor) {
    // Factoring rewrites the array: work on a copy.
    subcopy.assign(sub, sub + nsub);
    sub = subcopy.data();
    nsub = FactorAlternation(sub, nsub, flags);
    if (nsub == 1) return sub[0];
  }

  Regexp* re = new Regexp(op, flags);
  if (nsub > kMaxNsub) {
    // Too many children for one node: a second level of nodes of op.
    const int nbigsub = (nsub + kMaxNsub - 1) / kMaxNsub;
    re->AllocSub(nbigsub);
    Regexp** subs = re->sub();
    for (int i = 0; i < nbigsub - 1; i++) {
      subs[i] = ConcatOrAlternate(op, sub + i * kMaxNsub, kMaxNsub, flags,
                                  false);
    }
    subs[nbigsub - 1] =
        ConcatOrAlternate(op, sub + (nbigsub - 1) * kMaxNsub,
                          nsub - (nbigsub - 1) * kMaxNsub, flags, false);
    return re;
  }

  re->AllocSub(nsub);
  Regexp** subs = re->sub();
  for (int i = 0; i < nsub; i++) subs[i] = sub[i];
  return re;
}

Regexp* Regexp::Concat(Regexp** sub, int nsub, ParseFlags flags) {
  return ConcatOrAlternate(kRegexpConcat, sub, nsub, flags, false);
}

Regexp* Regexp::Alternate(Regexp** sub, int nsub, ParseFlags flags) {
  return ConcatOrAlternate(kRegexpAlternate, sub, nsub, flags, true);
}

Regexp* Regexp::AlternateNoFactor(Regexp** sub, int nsub, ParseFlags flags) {
  return ConcatOrAlternate(kRegexpAlternate, sub, nsub, flags, false);
}

Regexp* Regexp::Capture(Regexp* sub, ParseFlags flags, int cap) {
  Regexp* re = new Regexp(kRegexpCapture, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  re->cap_ = cap;
  return re;
}

Regexp* Regexp::Repeat(Regexp* sub, ParseFlags flags, int min, int max) {
  Regexp* re = new Regexp(kRegexpRepeat, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  re->min_ = min;
  re->max_ = max;
  return re;
}

Regexp* Regexp::NewLiteral(Rune rune, ParseFlags flags) {
  Regexp* re = new Regexp(kRegexpLiteral, flags);
  re->rune_ = rune;
  return re;
}

Regexp* Regexp::LiteralString(Rune* runes, int nrunes, ParseFlags flags) {
  if (nrunes <= 0) return new Regexp(kRegexpEmptyMatch, flags);
  if (nrunes == 1) return NewLiteral(runes[0], flags);
  Regexp* re = new Regexp(kRegexpLiteralString, flags);
  for (int i = 0; i < nrunes; i++) re->AddRuneToString(runes[i]);
  return re;
}

Regexp* Regexp::NewCharClass(CharClass* cc, ParseFlags flags) {
  Regexp* re = new Regexp(kRegexpCharClass, flags);
  re->cc_ = cc;
  return re;
}

Regexp* Regexp::HaveMatch(int match_id, ParseFlags flags) {
  Regexp* re = new Regexp(kRegexpHaveMatch, flags);
  re->match_id_ = match_id;
  return re;
}

// Equality

namespace {

// The nodes themselves, without their children.
bool TopEqual(Regexp* a, Regexp* b) {
  if (a->op() != b->op()) return false;

  switch (a->op()) {
    case kRegexpNoMatch:
    case kRegexpEmptyMatch:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
    case kRegexpBeginLine:
    case kRegexpEndLine:
    case kRegexpWordBoundary:
    case kRegexpNoWordBoundary:
    case kRegexpBeginText:
      return true;

    case kRegexpEndText:
      // The parse flags remember whether it was \z or (?-m:$).
      return ((a->parse_flags() ^ b->parse_flags()) & Regexp::WasDollar) == 0;

    case kRegexpLiteral:
      return a->rune() == b->rune() &&
             ((a->parse_flags() ^ b->parse_flags()) & Regexp::FoldCase) == 0;

    case kRegexpLiteralString:
      return a->nrunes() == b->nrunes() &&
             ((a->parse_flags() ^ b->parse_flags()) & Regexp::FoldCase) == 0 &&
             memcmp(a->runes(), b->runes(), a->nrunes() * sizeof a->runes()[0]) == 0;

    case kRegexpAlternate:
    case kRegexpConcat:
      return a->nsub() == b->nsub();

    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
      return ((a->parse_flags() ^ b->parse_flags()) & Regexp::NonGreedy) == 0;

    case kRegexpRepeat:
      return ((a->parse_flags() ^ b->parse_flags()) & Regexp::NonGreedy) == 0 &&
             a->min() == b->min() && a->max() == b->max();

    case kRegexpCapture:
      if (a->cap() != b->cap()) return false;
      if (a->name() == nullptr || b->name() == nullptr) {
        return a->name() == b->name();
      }
      return *a->name() == *b->name();

    case kRegexpHaveMatch:
      return a->match_id() == b->match_id();

    case kRegexpCharClass: {
      CharClass* acc = a->cc();
      CharClass* bcc = b->cc();
      if (acc->size() != bcc->size() || acc->nranges() != bcc->nranges()) {
        return false;
      }
      for (CharClass::iterator ai = acc->begin(), bi = bcc->begin();
           ai != acc->end(); ++ai, ++bi) {
        if (ai->lo != bi->lo || ai->hi != bi->hi) return false;
      }
      return true;
    }

    default:
      break;
  }
  LOG(FATAL) << "Unexpected op in Regexp::Equal: " << a->op();
  return false;
}

}  // namespace

bool Regexp::Equal(Regexp* a, Regexp* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (!TopEqual(a, b)) return false;

  // Most operations have no children; do those fast.
  switch (a->op()) {
    case kRegexpAlternate:
    case kRegexpConcat:
    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
    case kRegexpRepeat:
    case kRegexpCapture:
      break;
    default:
      return true;
  }

  // Pairs whose tops are equal and whose children remain to compare.
  std::vector<Regexp*> stk;
  for (;;) {
    switch (a->op()) {
      case kRegexpAlternate:
      case kRegexpConcat:
        for (int i = 0; i < a->nsub(); i++) {
          Regexp* a2 = a->sub()[i];
          Regexp* b2 = b->sub()[i];
          if (!TopEqual(a2, b2)) return false;
          stk.push_back(a2);
          stk.push_back(b2);
        }
        break;

      case kRegexpStar:
      case kRegexpPlus:
      case kRegexpQuest:
      case kRegexpRepeat:
      case kRegexpCapture: {
        Regexp* a2 = a->sub()[0];
        Regexp* b2 = b->sub()[0];
        if (!TopEqual(a2, b2)) return false;
        a = a2;
        b = b2;
        continue;
      }

      default:
        break;
    }

    const size_t n = stk.size();
    if (n == 0) break;
    CHECK(n >= 2);
    a = stk[n - 2];
    b = stk[n - 1];
    stk.resize(n - 2);
  }
  return true;
}

// Capture queries

namespace {

class NumCapturesWalker : public Regexp::Walker<int> {
 public:
  NumCapturesWalker() : ncapture_(0) {}
  int ncapture() const { return ncapture_; }

  int PreVisit(Regexp* re, int parent_arg, bool* stop) override {
    (void)stop;
    if (re->op() == kRegexpCapture) ncapture_++;
    return parent_arg;
  }

  int ShortVisit(Regexp* re, int parent_arg) override {
    (void)re;
    LOG(ERROR) << "NumCapturesWalker::ShortVisit called";
    return parent_arg;
  }

 private:
  int ncapture_;
};

class NamedCapturesWalker : public Regexp::Walker<int> {
 public:
  NamedCapturesWalker() : map_(nullptr) {}
  ~NamedCapturesWalker() override { delete map_; }

  std::map<std::string, int>* TakeMap() {
    std::map<std::string, int>* m = map_;
    map_ = nullptr;
    return m;
  }

  int PreVisit(Regexp* re, int parent_arg, bool* stop) override {
    (void)stop;
    if (re->op() == kRegexpCapture && re->name() != nullptr) {
      if (map_ == nullptr) map_ = new std::map<std::string, int>;
      // The first group of a name wins.
      map_->insert({*re->name(), re->cap()});
    }
    return parent_arg;
  }

  int ShortVisit(Regexp* re, int parent_arg) override {
    (void)re;
    LOG(ERROR) << "NamedCapturesWalker::ShortVisit called";
    return parent_arg;
  }

 private:
  std::map<std::string, int>* map_;
};

class CaptureNamesWalker : public Regexp::Walker<int> {
 public:
  CaptureNamesWalker() : map_(nullptr) {}
  ~CaptureNamesWalker() override { delete map_; }

  std::map<int, std::string>* TakeMap() {
    std::map<int, std::string>* m = map_;
    map_ = nullptr;
    return m;
  }

  int PreVisit(Regexp* re, int parent_arg, bool* stop) override {
    (void)stop;
    if (re->op() == kRegexpCapture && re->name() != nullptr) {
      if (map_ == nullptr) map_ = new std::map<int, std::string>;
      (*map_)[re->cap()] = *re->name();
    }
    return parent_arg;
  }

  int ShortVisit(Regexp* re, int parent_arg) override {
    (void)re;
    LOG(ERROR) << "CaptureNamesWalker::ShortVisit called";
    return parent_arg;
  }

 private:
  std::map<int, std::string>* map_;
};

}  // namespace

int Regexp::NumCaptures() {
  NumCapturesWalker w;
  w.Walk(this, 0);
  return w.ncapture();
}

std::map<std::string, int>* Regexp::NamedCaptures() {
  NamedCapturesWalker w;
  w.Walk(this, 0);
  return w.TakeMap();
}

std::map<int, std::string>* Regexp::CaptureNames() {
  CaptureNamesWalker w;
  w.Walk(this, 0);
  return w.TakeMap();
}

// Required prefix

bool Regexp::RequiredPrefix(std::string* prefix, bool* foldcase,
                            Regexp** suffix) {
  prefix->clear();
  *foldcase = false;
  *suffix = nullptr;
  if (op_ != kRegexpConcat) return false;

  int i = 0;
  while (i < nsub_ && sub()[i]->op_ == kRegexpBeginText) i++;
  if (i == 0 || i >= nsub_) return false;

  Regexp* re = sub()[i];
  if (re->op_ != kRegexpLiteral && re->op_ != kRegexpLiteralString) {
    return false;
  }

  i++;
  if (i < nsub_) {
    for (int j = i; j < nsub_; j++) sub()[j]->Incref();
    *suffix = Concat(sub() + i, nsub_ - i, parse_flags());
  } else {
    *suffix = new Regexp(kRegexpEmptyMatch, parse_flags());
  }

  const bool latin1 = (re->parse_flags() & Latin1) != 0;
  Rune* runes = re->op_ == kRegexpLiteral ? &re->rune_ : re->runes_;
  const int nrunes = re->op_ == kRegexpLiteral ? 1 : re->nrunes_;
  for (int j = 0; j < nrunes; j++) {
    if (latin1) {
      prefix->push_back(static_cast<char>(runes[j] & 0xFF));
    } else if (runes[j] < Runeself) {
      prefix->push_back(static_cast<char>(runes[j]));
    } else {
      char buf[UTFmax];
      prefix->append(buf, runetochar(buf, &runes[j]));
    }
  }
  *foldcase = (re->parse_flags() & FoldCase) != 0;
  return true;
}

// Simple form

bool Regexp::ComputeSimple() {
  Regexp** subs;
  switch (op_) {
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
      return true;
    case kRegexpConcat:
    case kRegexpAlternate:
      subs = sub();
      for (int i = 0; i < nsub_; i++) {
        if (!subs[i]->simple()) return false;
      }
      return true;
    case kRegexpCharClass:
      // Empty and full classes are rewritten by the simplifier.
      if (ccb_ != nullptr) return !ccb_->empty() && !ccb_->full();
      return !cc_->empty() && !cc_->full();
    case kRegexpCapture:
      return sub()[0]->simple();
    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest: {
      Regexp* s = sub()[0];
      if (!s->simple()) return false;
      switch (s->op_) {
        case kRegexpStar:
        case kRegexpPlus:
        case kRegexpQuest:
        case kRegexpEmptyMatch:
        case kRegexpNoMatch:
          return false;
        default:
          return true;
      }
    }
    case kRegexpRepeat:
      return false;
  }
  LOG(FATAL) << "Case not handled in ComputeSimple: " << static_cast<int>(op_);
  return false;
}

}  // namespace rgx
