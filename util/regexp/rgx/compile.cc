// The compiler: fragments, the walk over the syntax tree, anchors and the
// finishing step. Character classes are in compile_char_class.cc.
#include "util/regexp/rgx/compiler.h"

#include <string.h>

#include <memory>
#include <utility>

#include "base/logging.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"
#include "util/utf/utf.h"

namespace rgx {

namespace {

// The value of the field that exit p names.
uint32 ReadExit(Prog::Inst* inst0, uint32 p) {
  Prog::Inst* ip = &inst0[p >> 1];
  if (p & 1) return static_cast<uint32>(ip->out1());
  return static_cast<uint32>(ip->out());
}

void WriteExit(Prog::Inst* inst0, uint32 p, uint32 val) {
  Prog::Inst* ip = &inst0[p >> 1];
  if (p & 1) {
    ip->set_out1(static_cast<int>(val));
  } else {
    ip->set_out(static_cast<int>(val));
  }
}

}  // namespace

PatchList PatchList::Deref(Prog::Inst* inst0, PatchList l) {
  return PatchList{ReadExit(inst0, l.p)};
}

void PatchList::Patch(Prog::Inst* inst0, PatchList l, uint32 val) {
  while (l.p != 0) {
    const uint32 next = ReadExit(inst0, l.p);
    WriteExit(inst0, l.p, val);
    l.p = next;
  }
}

PatchList PatchList::Append(Prog::Inst* inst0, PatchList l1, PatchList l2) {
  if (l1.p == 0) return l2;
  if (l2.p == 0) return l1;
  PatchList l = l1;
  for (;;) {
    PatchList next = Deref(inst0, l);
    if (next.p == 0) break;
    l = next;
  }
  WriteExit(inst0, l.p, l2.p);
  return l1;
}

Compiler::Compiler()
    : prog_(new Prog),
      failed_(false),
      encoding_(kEncodingUTF8),
      reversed_(false),
      max_ninst_(1),
      inst_(nullptr),
      inst_len_(0),
      inst_cap_(0),
      max_mem_(0),
      anchor_(kAnchorNone) {
  const int fail = AllocInst(1);
  inst_[fail].InitFail();
  max_ninst_ = 0;  // Setup supplies the real limit
}

Compiler::~Compiler() {
  delete prog_;
  delete[] inst_;
}

int Compiler::AllocInst(int n) {
  if (failed_ || inst_len_ + n > max_ninst_) {
    failed_ = true;
    return -1;
  }
  if (inst_len_ + n > inst_cap_) {
    int cap = inst_cap_ == 0 ? 8 : inst_cap_;
    while (inst_len_ + n > cap) cap *= 2;
    Prog::Inst* ip = new Prog::Inst[cap];  // zeroed by the constructor
    if (inst_ != nullptr) memcpy(static_cast<void*>(ip), inst_, inst_len_ * sizeof ip[0]);
    delete[] inst_;
    inst_ = ip;
    inst_cap_ = cap;
  }
  const int id = inst_len_;
  inst_len_ += n;
  return id;
}

void Compiler::Trim() {
  if (inst_len_ == inst_cap_) return;
  Prog::Inst* ip = new Prog::Inst[inst_len_];
  memcpy(static_cast<void*>(ip), inst_, inst_len_ * sizeof ip[0]);
  delete[] inst_;
  inst_ = ip;
  inst_cap_ = inst_len_;
}

// A lone no-op: entry kInstNop with out 0 whose only exit is its own out.
static bool IsNoop(Prog::Inst* inst0, Frag a) {
  return a.begin != 0 && inst0[a.begin].opcode() == kInstNop &&
         inst0[a.begin].out() == 0 && a.end.p == (a.begin << 1);
}

Frag Compiler::Cat(Frag a, Frag b) {
  if (a.begin == 0 || b.begin == 0) return NoMatch();
  if (IsNoop(inst_, a)) {
    PatchList::Patch(inst_, a.end, b.begin);
    return b;
  }
  if (reversed_) {
    PatchList::Patch(inst_, b.end, a.begin);
    return Frag(b.begin, a.end);
  }
  PatchList::Patch(inst_, a.end, b.begin);
  return Frag(a.begin, b.end);
}

Frag Compiler::Alt(Frag a, Frag b) {
  if (a.begin == 0) return b;
  if (b.begin == 0) return a;
  const int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitAlt(a.begin, b.begin);
  return Frag(id, PatchList::Append(inst_, a.end, b.end));
}

Frag Compiler::Star(Frag a, bool nongreedy) {
  const int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitAlt(0, 0);
  PatchList::Patch(inst_, a.end, id);
  if (nongreedy) {
    inst_[id].set_out1(a.begin);
    return Frag(id, PatchList::Mk(id << 1));
  }
  inst_[id].set_out(a.begin);
  return Frag(id, PatchList::Mk((id << 1) | 1));
}

Frag Compiler::Plus(Frag a, bool nongreedy) {
  return Frag(a.begin, Star(a, nongreedy).end);
}

Frag Compiler::Quest(Frag a, bool nongreedy) {
  if (a.begin == 0) return Nop();
  const int id = AllocInst(1);
  if (id < 0) return NoMatch();
  PatchList pl;
  if (nongreedy) {
    inst_[id].InitAlt(0, a.begin);
    pl = PatchList::Mk(id << 1);
  } else {
    inst_[id].InitAlt(a.begin, 0);
    pl = PatchList::Mk((id << 1) | 1);
  }
  return Frag(id, PatchList::Append(inst_, pl, a.end));
}

Frag Compiler::Nop() {
  const int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitNop(0);
  return Frag(id, PatchList::Mk(id << 1));
}

Frag Compiler::ByteRange(int lo, int hi, bool foldcase) {
  const int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitByteRange(lo, hi, foldcase, 0);
  prog_->set_byte_range_count(prog_->byte_range_count() + 1);
  prog_->MarkByteRange(lo, hi);
  if (foldcase && lo <= 'z' && hi >= 'a') {
    const int foldlo = lo < 'a' ? 'a' : lo;
    const int foldhi = hi > 'z' ? 'z' : hi;
    prog_->MarkByteRange(foldlo + 'A' - 'a', foldhi + 'A' - 'a');
  }
  return Frag(id, PatchList::Mk(id << 1));
}

Frag Compiler::Match(int32 match_id) {
  const int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitMatch(match_id);
  return Frag(id, PatchList{0});
}

Frag Compiler::EmptyWidth(EmptyOp empty) {
  const int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitEmptyWidth(empty, 0);
  if (empty & (kEmptyBeginLine | kEmptyEndLine)) prog_->MarkByteRange('\n', '\n');
  if (empty & (kEmptyWordBoundary | kEmptyNonWordBoundary)) {
    int j;
    for (int i = 0; i < 256; i = j) {
      for (j = i + 1; j < 256 && Prog::IsWordChar(static_cast<uint8>(i)) ==
                                     Prog::IsWordChar(static_cast<uint8>(j));
           j++) {
      }
      prog_->MarkByteRange(i, j - 1);
    }
  }
  return Frag(id, PatchList::Mk(id << 1));
}

Frag Compiler::Capture(Frag a, int n) {
  if (a.begin == 0) return NoMatch();
  const int id = AllocInst(2);
  if (id < 0) return NoMatch();
  inst_[id].InitCapture(2 * n, a.begin);
  inst_[id + 1].InitCapture(2 * n + 1, 0);
  PatchList::Patch(inst_, a.end, id + 1);
  return Frag(id, PatchList::Mk((id + 1) << 1));
}

Frag Compiler::Literal(Rune r, bool foldcase) {
  if (encoding_ == kEncodingLatin1 || r < Runeself) {
    return ByteRange(r, r, foldcase);
  }
  char buf[UTFmax];
  const int n = runetochar(buf, &r);
  Frag f = ByteRange(static_cast<uint8>(buf[0]), static_cast<uint8>(buf[0]), false);
  for (int i = 1; i < n; i++) {
    f = Cat(f, ByteRange(static_cast<uint8>(buf[i]), static_cast<uint8>(buf[i]), false));
  }
  return f;
}

Frag Compiler::DotStar() { return Star(ByteRange(0x00, 0xff, false), true); }

Frag Compiler::PreVisit(Regexp* re, Frag parent_arg, bool* stop) {
  (void)re;
  (void)parent_arg;
  if (failed_) *stop = true;
  return Frag();
}

Frag Compiler::ShortVisit(Regexp* re, Frag parent_arg) {
  (void)re;
  (void)parent_arg;
  failed_ = true;
  return NoMatch();
}

Frag Compiler::Copy(Frag arg) {
  (void)arg;
  LOG(FATAL) << "Compiler::Copy called!";
  failed_ = true;
  return NoMatch();
}

Frag Compiler::PostVisit(Regexp* re, Frag parent_arg, Frag pre_arg,
                         Frag* child_frags, int nchild_frags) {
  (void)parent_arg;
  (void)pre_arg;
  if (failed_) return NoMatch();
  switch (re->op()) {
    case kRegexpNoMatch:
      return NoMatch();
    case kRegexpEmptyMatch:
      return Nop();
    case kRegexpHaveMatch: {
      Frag f = Match(re->match_id());
      if (anchor_ != kAnchorBoth) {
        f = Cat(DotStar(), Cat(EmptyWidth(kEmptyEndText), f));
      }
      return f;
    }
    case kRegexpConcat: {
      Frag f = child_frags[0];
      for (int i = 1; i < nchild_frags; i++) f = Cat(f, child_frags[i]);
      return f;
    }
    case kRegexpAlternate: {
      Frag f = child_frags[0];
      for (int i = 1; i < nchild_frags; i++) f = Alt(f, child_frags[i]);
      return f;
    }
    case kRegexpStar:
      return Star(child_frags[0], (re->parse_flags() & Regexp::NonGreedy) != 0);
    case kRegexpPlus:
      return Plus(child_frags[0], (re->parse_flags() & Regexp::NonGreedy) != 0);
    case kRegexpQuest:
      return Quest(child_frags[0], (re->parse_flags() & Regexp::NonGreedy) != 0);
    case kRegexpLiteral:
      return Literal(re->rune(), (re->parse_flags() & Regexp::FoldCase) != 0);
    case kRegexpLiteralString: {
      if (re->nrunes() == 0) return Nop();
      const bool fold = (re->parse_flags() & Regexp::FoldCase) != 0;
      Frag f;
      for (int i = 0; i < re->nrunes(); i++) {
        Frag f1 = Literal(re->runes()[i], fold);
        f = i == 0 ? f1 : Cat(f, f1);
      }
      return f;
    }
    case kRegexpAnyChar:
      BeginRange();
      AddRuneRange(0, Runemax, false);
      return EndRange();
    case kRegexpAnyByte:
      return ByteRange(0x00, 0xff, false);
    case kRegexpCharClass:
      return CharClassFrag(re);
    case kRegexpCapture:
      if (re->cap() < 0) return child_frags[0];
      return Capture(child_frags[0], re->cap());
    case kRegexpBeginLine:
      return EmptyWidth(reversed_ ? kEmptyEndLine : kEmptyBeginLine);
    case kRegexpEndLine:
      return EmptyWidth(reversed_ ? kEmptyBeginLine : kEmptyEndLine);
    case kRegexpBeginText:
      return EmptyWidth(reversed_ ? kEmptyEndText : kEmptyBeginText);
    case kRegexpEndText:
      return EmptyWidth(reversed_ ? kEmptyBeginText : kEmptyEndText);
    case kRegexpWordBoundary:
      return EmptyWidth(kEmptyWordBoundary);
    case kRegexpNoWordBoundary:
      return EmptyWidth(kEmptyNonWordBoundary);
    default:
      break;
  }
  LOG(FATAL) << "Missing case in Compiler: " << static_cast<int>(re->op());
  failed_ = true;
  return NoMatch();
}

namespace {

// The end of a pattern an anchor is removed from.
enum class Edge { kStart, kEnd };

// Removes a leading \A (Edge::kStart) or a trailing \z (Edge::kEnd) from re,
// at most depth levels down, replacing *pre by the stripped tree. Returns
// whether one was removed.
bool StripAnchor(Regexp** pre, Edge edge, int depth) {
  Regexp* re = *pre;
  if (re == nullptr || depth >= 4) return false;
  if (re->op() == (edge == Edge::kStart ? kRegexpBeginText : kRegexpEndText)) {
    *pre = Regexp::LiteralString(nullptr, 0, re->parse_flags());
    re->Decref();
    return true;
  }
  switch (re->op()) {
    case kRegexpConcat:
      if (re->nsub() > 0) {
        const int n = re->nsub();
        const int at = edge == Edge::kStart ? 0 : n - 1;
        Regexp* sub = re->sub()[at]->Incref();
        if (StripAnchor(&sub, edge, depth + 1)) {
          Regexp** subcopy = new Regexp*[n];
          for (int i = 0; i < n; i++) subcopy[i] = i == at ? sub : re->sub()[i]->Incref();
          *pre = Regexp::Concat(subcopy, n, re->parse_flags());
          delete[] subcopy;
          re->Decref();
          return true;
        }
        sub->Decref();
      }
      break;
    case kRegexpCapture: {
      Regexp* sub = re->sub()[0]->Incref();
      if (StripAnchor(&sub, edge, depth + 1)) {
        *pre = Regexp::Capture(sub, re->parse_flags(), re->cap());
        re->Decref();
        return true;
      }
      sub->Decref();
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace

void Compiler::Setup(Regexp::ParseFlags flags, int64 max_mem, SetAnchor anchor) {
  prog_->set_flags(flags);
  if (flags & Regexp::Latin1) encoding_ = kEncodingLatin1;
  max_mem_ = max_mem;
  if (max_mem <= 0) {
    max_ninst_ = 100000;
  } else if (max_mem <= 400) {
    max_ninst_ = 0;  // nothing fits besides the program object
  } else {
    int64 m = (max_mem - 400) / 8;
    if (m > (1 << 24)) m = 1 << 24;
    if (m > Prog::Inst::kMaxInst) m = Prog::Inst::kMaxInst;
    max_ninst_ = static_cast<int>(m);
  }
  anchor_ = anchor;
}

Prog* Compiler::Compile(Regexp* re, bool reversed, int64 max_mem) {
  Compiler c;
  c.Setup(re->parse_flags(), max_mem, kAnchorBoth);
  c.reversed_ = reversed;

  Regexp* sre = re->Simplify();
  if (sre == nullptr) return nullptr;

  bool is_anchor_start = StripAnchor(&sre, Edge::kStart, 0);
  bool is_anchor_end = StripAnchor(&sre, Edge::kEnd, 0);

  Frag all = c.WalkExponential(sre, Frag(), 2 * c.max_ninst_);
  sre->Decref();
  if (c.failed_) return nullptr;

  c.reversed_ = false;
  all = c.Cat(all, c.Match(0));

  c.prog_->set_reversed(reversed);
  if (reversed) std::swap(is_anchor_start, is_anchor_end);
  c.prog_->set_start(all.begin);
  c.prog_->set_anchor_start(is_anchor_start);
  c.prog_->set_anchor_end(is_anchor_end);
  if (c.prog_->anchor_start()) {
    c.prog_->set_start_unanchored(all.begin);
  } else {
    Frag unanchored = c.Cat(c.DotStar(), all);
    c.prog_->set_start_unanchored(unanchored.begin);
  }
  return c.Finish();
}

Prog* Compiler::Finish() {
  if (failed_) return nullptr;
  if (prog_->start() == 0 && prog_->start_unanchored() == 0) {
    inst_len_ = 1;  // nothing can match: only the fail instruction
  }
  Trim();
  std::unique_ptr<Prog::Inst[]> insts(inst_);
  prog_->set_instructions(std::move(insts), inst_len_);
  inst_ = nullptr;
  inst_cap_ = 0;
  prog_->ComputeByteMap();
  prog_->Optimize();
  if (max_mem_ <= 0) {
    prog_->set_dfa_mem(1 << 20);
  } else {
    int64 m = max_mem_ - 400 - 8 * static_cast<int64>(prog_->size());
    prog_->set_dfa_mem(m < 0 ? 0 : m);
  }
  Prog* p = prog_;
  prog_ = nullptr;
  return p;
}

Prog* Compiler::CompileSet(Regexp::ParseFlags flags, int64 max_mem,
                           SetAnchor anchor, Regexp* re) {
  Compiler c;
  c.Setup(flags, max_mem, anchor);
  Frag all = c.WalkExponential(re, Frag(), 2 * c.max_ninst_);
  re->Decref();
  if (c.failed_) return nullptr;
  if (anchor == kAnchorNone) all = c.Cat(c.DotStar(), all);
  c.prog_->set_start(all.begin);
  c.prog_->set_start_unanchored(all.begin);
  c.prog_->set_anchor_start(true);
  c.prog_->set_anchor_end(true);
  Prog* prog = c.Finish();
  if (prog == nullptr) return nullptr;

  // Set matching has no other engine to fall back on: the DFA must fit.
  bool failed = false;
  StringPiece sp = "hello, world";
  prog->SearchDFA(sp, sp, Prog::kAnchored, Prog::kManyMatch, nullptr, &failed,
                  nullptr);
  if (failed) {
    delete prog;
    return nullptr;
  }
  return prog;
}

Prog* Prog::CompileSet(const RGX::Options& options, RGX::Anchor anchor, Regexp* re) {
  return Compiler::CompileSet(static_cast<Regexp::ParseFlags>(options.ParseFlags()),
                              options.max_mem(), static_cast<Compiler::SetAnchor>(anchor), re);
}

Prog* Regexp::CompileToProg(int64 max_mem) {
  return Compiler::Compile(this, false, max_mem);
}

Prog* Regexp::CompileToReverseProg(int64 max_mem) {
  return Compiler::Compile(this, true, max_mem);
}

}  // namespace rgx
