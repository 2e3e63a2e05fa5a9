#include "util/regexp/rgx/prog.h"

#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "util/regexp/rgx/sparse_array.h"
#include "util/regexp/rgx/sparse_set.h"

namespace rgx {

void Prog::Inst::InitAlt(uint32 out, uint32 out1) {
  CHECK(out_opcode_ == 0);
  set_out_opcode(static_cast<int>(out), kInstAlt);
  out1_ = out1;
}

void Prog::Inst::InitByteRange(int lo, int hi, int foldcase, uint32 out) {
  CHECK(out_opcode_ == 0);
  set_out_opcode(static_cast<int>(out), kInstByteRange);
  lo_ = static_cast<uint8>(lo & 0xFF);
  hi_ = static_cast<uint8>(hi & 0xFF);
  foldcase_ = static_cast<uint8>(foldcase & 0xFF);
}

void Prog::Inst::InitCapture(int cap, uint32 out) {
  CHECK(out_opcode_ == 0);
  set_out_opcode(static_cast<int>(out), kInstCapture);
  cap_ = cap;
}

void Prog::Inst::InitEmptyWidth(EmptyOp empty, uint32 out) {
  CHECK(out_opcode_ == 0);
  set_out_opcode(static_cast<int>(out), kInstEmptyWidth);
  empty_ = static_cast<uint32>(empty);
}

void Prog::Inst::InitMatch(int id) {
  CHECK(out_opcode_ == 0);
  set_opcode(kInstMatch);
  match_id_ = id;
}

void Prog::Inst::InitNop(uint32 out) {
  (void)out;
  CHECK(out_opcode_ == 0);
  set_opcode(kInstNop);
}

void Prog::Inst::InitFail() {
  CHECK(out_opcode_ == 0);
  set_opcode(kInstFail);
}

std::string Prog::Inst::Dump() const {
  switch (opcode()) {
    case kInstAlt:
      return StringPrintf("alt -> %d | %d", out(), out1_);
    case kInstAltMatch:
      return StringPrintf("altmatch -> %d | %d", out(), out1_);
    case kInstByteRange:
      return StringPrintf("byte%s [%02x-%02x] -> %d", foldcase_ ? "/i" : "",
                          lo_, hi_, out());
    case kInstCapture:
      return StringPrintf("capture %d -> %d", cap_, out());
    case kInstEmptyWidth:
      return StringPrintf("emptywidth %#x -> %d", empty_, out());
    case kInstMatch:
      return StringPrintf("match! %d", match_id_);
    case kInstNop:
      return StringPrintf("nop -> %d", out());
    case kInstFail:
      return StringPrintf("fail");
    default:
      return StringPrintf("opcode %d", static_cast<int>(opcode()));
  }
}

Prog::Prog()
    : anchor_start_(false),
      anchor_end_(false),
      reversed_(false),
      did_flatten_(false),
      start_(0),
      start_unanchored_(0),
      size_(0),
      byte_range_count_(0),
      bytemap_range_(0),
      flags_(0),
      dfa_mem_(0),
      bytemap_(),
      dfa_first_(nullptr),
      dfa_longest_(nullptr),
      dfa_deleter_(nullptr),
      did_onepass_(false),
      onepass_start_(nullptr),
      onepass_statesize_(0) {}

Prog::~Prog() {
  if (dfa_deleter_ != nullptr) {
    dfa_deleter_(&dfa_first_);
    dfa_deleter_(&dfa_longest_);
  }
}

void Prog::set_instructions(std::unique_ptr<Inst[]> inst, int size) {
  inst_ = std::move(inst);
  size_ = size;
}

namespace {

// Enqueues id unless it is 0 or already queued.
void AddToQueue(SparseSet* q, int id) {
  if (id != 0 && !q->contains(id)) q->insert_new(id);
}

// Whether the instruction leads to a match through captures and no-ops.
bool IsMatch(Prog* prog, Prog::Inst* ip) {
  for (;;) {
    switch (ip->opcode()) {
      case kInstAlt:
      case kInstAltMatch:
      case kInstByteRange:
      case kInstFail:
      case kInstEmptyWidth:
        return false;
      case kInstCapture:
      case kInstNop:
        ip = prog->inst(ip->out());
        break;
      case kInstMatch:
        return true;
      default:
        LOG(FATAL) << "Unexpected opcode in IsMatch: " << ip->opcode();
        return false;
    }
  }
}

// Whether ip is an any-byte loop back to id.
bool IsAnyByteLoop(Prog::Inst* ip, int id) {
  return ip->opcode() == kInstByteRange && ip->out() == id &&
         ip->lo() == 0x00 && ip->hi() == 0xFF;
}

}  // namespace

void Prog::MarkByteRange(int lo, int hi) {
  CHECK_GE(lo, 0);
  CHECK_GE(hi, 0);
  CHECK_LE(lo, 255);
  CHECK_LE(hi, 255);
  CHECK_LE(lo, hi);
  // Bit b set: a class ends at byte b.
  if (lo > 0) byterange_.Set(lo - 1);
  byterange_.Set(hi);
}

void Prog::ComputeByteMap() {
  int n = 0;
  uint32 bits = 0;
  for (int b = 0; b < 256; b++) {
    if ((b & 31) == 0) bits = byterange_.Word(b >> 5);
    bytemap_[b] = static_cast<uint8>(n);
    n += bits & 1;
    bits >>= 1;
  }
  bytemap_range_ = bytemap_[255] + 1;
  unbytemap_.reset(new uint8[bytemap_range_]);
  for (int b = 0; b < 256; b++) unbytemap_[bytemap_[b]] = static_cast<uint8>(b);
}

void Prog::Optimize() {
  SparseSet q(size_);

  // Skip chains of no-ops. The unanchored prefix before start is left as
  // it is.
  AddToQueue(&q, start_);
  for (SparseSet::iterator i = q.begin(); i != q.end(); ++i) {
    Inst* ip = inst(*i);
    int j = ip->out();
    while (j != 0 && inst(j)->opcode() == kInstNop) j = inst(j)->out();
    ip->set_out(j);
    AddToQueue(&q, j);
    if (ip->opcode() == kInstAlt) {
      j = ip->out1();
      while (j != 0 && inst(j)->opcode() == kInstNop) j = inst(j)->out();
      ip->set_out1(j);
      AddToQueue(&q, j);
    }
  }

  // Mark the loops that match whatever follows: an alternation between an
  // any-byte loop back to itself and a path to a match.
  q.clear();
  AddToQueue(&q, start_);
  for (SparseSet::iterator i = q.begin(); i != q.end(); ++i) {
    const int id = *i;
    Inst* ip = inst(id);
    AddToQueue(&q, ip->out());
    if (ip->opcode() == kInstAlt) {
      AddToQueue(&q, ip->out1());
      Inst* j = inst(ip->out());
      Inst* k = inst(ip->out1());
      if ((IsAnyByteLoop(j, id) && IsMatch(this, k)) ||
          (IsMatch(this, j) && IsAnyByteLoop(k, id))) {
        ip->set_opcode(kInstAltMatch);
      }
    }
  }
}

uint32 Prog::EmptyFlags(StringPiece text, const char* p) {
  const char* const begin = text.data();
  const char* const end = text.data() + text.size();
  uint32 flags = 0;

  // ^ and \A
  if (p == begin) {
    flags |= kEmptyBeginText | kEmptyBeginLine;
  } else if (p[-1] == '\n') {
    flags |= kEmptyBeginLine;
  }

  // $ and \z
  if (p == end) {
    flags |= kEmptyEndText | kEmptyEndLine;
  } else if (p[0] == '\n') {
    flags |= kEmptyEndLine;
  }

  // \b and \B
  if (begin == end) {
    // No boundary in an empty text.
  } else if (p == begin) {
    if (IsWordChar(p[0])) flags |= kEmptyWordBoundary;
  } else if (p == end) {
    if (IsWordChar(p[-1])) flags |= kEmptyWordBoundary;
  } else if (IsWordChar(p[-1]) != IsWordChar(p[0])) {
    flags |= kEmptyWordBoundary;
  }
  if (!(flags & kEmptyWordBoundary)) flags |= kEmptyNonWordBoundary;

  return flags;
}

// Flattening

void Prog::MarkRoots(SparseArray<int>* rootmap, SparseSet* reachable,
                     std::vector<int>* stk) {
  // The fail instruction is the root of its own list, then the entries.
  rootmap->set_new(0, rootmap->size());
  if (!rootmap->has_index(start_unanchored_)) {
    rootmap->set_new(start_unanchored_, rootmap->size());
  }
  if (!rootmap->has_index(start_)) rootmap->set_new(start_, rootmap->size());

  // The successor of every non-branching instruction starts a list.
  reachable->clear();
  stk->clear();
  stk->push_back(start_unanchored_);
  while (!stk->empty()) {
    int id = stk->back();
    stk->pop_back();
    while (!reachable->contains(id)) {
      reachable->insert_new(id);
      Inst* ip = inst(id);
      bool more = true;
      switch (ip->opcode()) {
        case kInstAltMatch:
        case kInstAlt:
          stk->push_back(ip->out1());
          id = ip->out();
          break;
        case kInstByteRange:
        case kInstCapture:
        case kInstEmptyWidth:
          if (!rootmap->has_index(ip->out())) {
            rootmap->set_new(ip->out(), rootmap->size());
          }
          id = ip->out();
          break;
        case kInstNop:
          id = ip->out();
          break;
        case kInstMatch:
        case kInstFail:
          more = false;
          break;
        default:
          LOG(FATAL) << "unhandled opcode: " << ip->opcode();
          more = false;
          break;
      }
      if (!more) break;
    }
  }
}

void Prog::EmitList(int root, SparseArray<int>* rootmap,
                    std::vector<Inst>* flat, SparseSet* reachable,
                    std::vector<int>* stk) {
  reachable->clear();
  stk->clear();
  stk->push_back(root);
  while (!stk->empty()) {
    int id = stk->back();
    stk->pop_back();
    while (!reachable->contains(id)) {
      reachable->insert_new(id);

      if (id != root && rootmap->has_index(id)) {
        // Another list: a no-op leads there.
        flat->emplace_back();
        flat->back().set_opcode(kInstNop);
        flat->back().set_out(rootmap->find(id)->value());
        break;
      }

      Inst* ip = inst(id);
      bool more = true;
      switch (ip->opcode()) {
        case kInstAltMatch:
          flat->emplace_back();
          flat->back().set_opcode(kInstAltMatch);
          flat->back().set_out(static_cast<int>(flat->size()));
          flat->back().set_out1(static_cast<int>(flat->size()) + 1);
          [[fallthrough]];
        case kInstAlt:
          stk->push_back(ip->out1());
          id = ip->out();
          break;
        case kInstByteRange:
        case kInstCapture:
        case kInstEmptyWidth:
          flat->push_back(*ip);
          flat->back().set_out(rootmap->find(ip->out())->value());
          more = false;
          break;
        case kInstNop:
          id = ip->out();
          break;
        case kInstMatch:
        case kInstFail:
          flat->push_back(*ip);
          more = false;
          break;
        default:
          LOG(FATAL) << "unhandled opcode: " << ip->opcode();
          more = false;
          break;
      }
      if (!more) break;
    }
  }
}

void Prog::Flatten() {
  if (did_flatten_) return;
  did_flatten_ = true;

  SparseSet reachable(size_);
  std::vector<int> stk;
  stk.reserve(size_);

  // Pass 1: the roots of the lists, numbered in order.
  SparseArray<int> rootmap(size_);
  MarkRoots(&rootmap, &reachable, &stk);

  // Pass 2: one list per root; outs hold root numbers for now.
  std::vector<int> flatmap(rootmap.size());
  std::vector<Inst> flat;
  flat.reserve(size_);
  for (SparseArray<int>::iterator i = rootmap.begin(); i != rootmap.end(); ++i) {
    flatmap[i->value()] = static_cast<int>(flat.size());
    EmitList(i->index(), &rootmap, &flat, &reachable, &stk);
    flat.back().set_last();
  }

  // Pass 3: root numbers become list positions (kInstAltMatch has its
  // positions already).
  for (Inst& ip : flat) {
    if (ip.opcode() != kInstAltMatch) ip.set_out(flatmap[ip.out()]);
  }

  // The entries: list 1 is start_unanchored's, list 2 start's when they
  // differ.
  if (start_unanchored_ == 0) {
    CHECK(start() == 0);
  } else if (start_unanchored_ == start_) {
    start_unanchored_ = flatmap[1];
    start_ = flatmap[1];
  } else {
    start_unanchored_ = flatmap[1];
    start_ = flatmap[2];
  }

  size_ = static_cast<int>(flat.size());
  inst_.reset(new Inst[size_]);
  for (int i = 0; i < size_; i++) inst_[i] = flat[i];
}

// Dumps

namespace {

std::string ProgToString(Prog* prog, SparseSet* q) {
  std::string s;
  for (SparseSet::iterator i = q->begin(); i != q->end(); ++i) {
    const int id = *i;
    Prog::Inst* ip = prog->inst(id);
    StringAppendF(&s, "%d. %s\n", id, ip->Dump().c_str());
    AddToQueue(q, ip->out());
    if (ip->opcode() == kInstAlt || ip->opcode() == kInstAltMatch) {
      AddToQueue(q, ip->out1());
    }
  }
  return s;
}

std::string FlattenedProgToString(Prog* prog, int start) {
  std::string s;
  for (int id = start; id < prog->size(); id++) {
    Prog::Inst* ip = prog->inst(id);
    StringAppendF(&s, ip->last() ? "%d. %s\n" : "%d+ %s\n", id,
                  ip->Dump().c_str());
  }
  return s;
}

}  // namespace

std::string Prog::Dump() {
  if (did_flatten_) return FlattenedProgToString(this, start_);
  SparseSet q(size_);
  AddToQueue(&q, start_);
  return ProgToString(this, &q);
}

std::string Prog::DumpUnanchored() {
  if (did_flatten_) return FlattenedProgToString(this, start_unanchored_);
  SparseSet q(size_);
  AddToQueue(&q, start_unanchored_);
  return ProgToString(this, &q);
}

}  // namespace rgx
