// The DFA's state cache: construction and budget, work queues, states,
// transitions and cache resets.
#include "util/regexp/rgx/dfa.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "util/hash/string_hash.h"

namespace rgx {

DFA::State* const DFA::DeadState = reinterpret_cast<DFA::State*>(1);
DFA::State* const DFA::FullMatchState = reinterpret_cast<DFA::State*>(2);

namespace {

// Bytes a state costs besides its list: header and slots (24 + 8 per
// class) and its entry in the hash set.
constexpr int64 kStateSetEntryCost = 32;

}  // namespace

DFA::DFA(Prog* prog, Prog::MatchKind kind, int64 max_mem)
    : prog_(prog),
      kind_(kind),
      init_failed_(false),
      q0_(nullptr),
      q1_(nullptr),
      stack_(nullptr),
      nastack_(0),
      mem_budget_(max_mem),
      state_budget_(0),
      state_cache_(10),
      cache_warned_(false) {
  const int nmark = kind_ == Prog::kLongestMatch ? prog_->size() : 0;
  nastack_ = 2 * prog_->size() + nmark;

  // The DFA object, the two queues and the stack.
  mem_budget_ -= 272;
  mem_budget_ -= 16 * static_cast<int64>(prog_->size() + nmark);
  mem_budget_ -= 4 * static_cast<int64>(nastack_);
  if (mem_budget_ < 0) {
    LOG(INFO) << StringPrintf("DFA out of memory: prog size %d mem %lld",
                              prog_->size(), static_cast<long long>(max_mem));
    init_failed_ = true;
    return;
  }
  state_budget_ = mem_budget_;

  // Room for at least twenty states with the longest possible list.
  const int64 one_state = 24 + 8 * static_cast<int64>(prog_->bytemap_range()) +
                          4 * static_cast<int64>(prog_->size() + nmark);
  if (state_budget_ < 20 * one_state) {
    LOG(INFO) << StringPrintf("DFA out of memory: prog size %d mem %lld",
                              prog_->size(), static_cast<long long>(max_mem));
    init_failed_ = true;
    return;
  }

  q0_ = new Workq(prog_->size(), nmark);
  q1_ = new Workq(prog_->size(), nmark);
  stack_ = new int[nastack_];
}

DFA::~DFA() {
  delete q0_;
  delete q1_;
  delete[] stack_;
  ClearCache();
}

size_t DFA::StateHash::operator()(const State* s) const {
  if (s == nullptr) return 0;
  return static_cast<size_t>(Hash64StringWithSeed(
      reinterpret_cast<const char*>(s->inst), sizeof s->inst[0] * s->ninst,
      s->flag));
}

bool DFA::StateEqual::operator()(const State* a, const State* b) const {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (a->ninst != b->ninst || a->flag != b->flag) return false;
  return memcmp(a->inst, b->inst, sizeof a->inst[0] * a->ninst) == 0;
}

void DFA::AddToQueue(Workq* q, int id, uint32 flag) {
  int* stk = stack_;
  int nstk = 0;
  stk[nstk++] = id;
  while (nstk > 0) {
    CHECK(nstk <= nastack_);
    id = stk[--nstk];
    if (id == kMark) {
      q->mark();
      continue;
    }
    if (id == 0 || q->contains(id)) continue;
    q->insert_new(id);
    Prog::Inst* ip = prog_->inst(id);
    switch (ip->opcode()) {
      case kInstByteRange:
      case kInstMatch:
      case kInstFail:
        break;
      case kInstCapture:
      case kInstNop:
        CHECK(nstk < nastack_);
        stk[nstk++] = ip->out();
        break;
      case kInstAlt:
      case kInstAltMatch:
        // out first, then the mark that ranks later starts lower, then out1.
        CHECK(nstk + 3 <= nastack_);
        stk[nstk++] = ip->out1();
        if (q->maxmark() > 0 && id == prog_->start_unanchored() &&
            id != prog_->start()) {
          stk[nstk++] = kMark;
        }
        stk[nstk++] = ip->out();
        break;
      case kInstEmptyWidth:
        if ((ip->empty() & ~flag) == 0) {
          CHECK(nstk < nastack_);
          stk[nstk++] = ip->out();
        }
        break;
      default:
        LOG(FATAL) << "unhandled opcode " << static_cast<int>(ip->opcode())
                   << " in AddToQueue";
        break;
    }
  }
}

DFA::State* DFA::WorkqToCachedState(Workq* q, uint32 flag) {
  mutex_.AssertHeld();
  int* inst = new int[q->size()];
  int n = 0;
  uint32 needflags = 0;
  bool sawmatch = false;
  bool sawmark = false;
  for (SparseSet::iterator it = q->begin(); it != q->end(); ++it) {
    const int id = *it;
    if (sawmatch && (kind_ == Prog::kFirstMatch || q->is_mark(id))) break;
    if (q->is_mark(id)) {
      if (n > 0 && inst[n - 1] != kMark) {
        sawmark = true;
        inst[n++] = kMark;
      }
      continue;
    }
    Prog::Inst* ip = prog_->inst(id);
    switch (ip->opcode()) {
      case kInstAltMatch:
        if (kind_ != Prog::kManyMatch &&
            (kind_ != Prog::kFirstMatch ||
             (it == q->begin() && ip->greedy(prog_))) &&
            (kind_ != Prog::kLongestMatch || !sawmark) &&
            (flag & kStateMatchBit)) {
          delete[] inst;
          return FullMatchState;
        }
        [[fallthrough]];
      case kInstByteRange:
      case kInstEmptyWidth:
      case kInstMatch:
      case kInstAlt:
        // Branches stay: an empty-width loop may lead back to them.
        inst[n++] = id;
        if (ip->opcode() == kInstEmptyWidth) needflags |= ip->empty();
        if (ip->opcode() == kInstMatch && !prog_->anchor_end()) sawmatch = true;
        break;
      default:
        break;
    }
  }
  CHECK(n <= q->size());
  if (n > 0 && inst[n - 1] == kMark) n--;

  // Without empty-width instructions the preceding byte does not matter.
  if (needflags == 0) flag &= kStateMatchBit;

  if (n == 0 && flag == 0) {
    delete[] inst;
    return DeadState;
  }

  // Equal-priority groups in a canonical order keep the state count down.
  if (kind_ == Prog::kLongestMatch) {
    int* ip = inst;
    int* ep = ip + n;
    while (ip < ep) {
      int* markp = ip;
      while (markp < ep && *markp != kMark) markp++;
      std::sort(ip, markp);
      if (markp < ep) markp++;
      ip = markp;
    }
  }

  flag |= needflags << kStateNeedShift;
  State* state = CachedState(inst, n, flag);
  delete[] inst;
  return state;
}

DFA::State* DFA::CachedState(int* inst, int ninst, uint32 flag) {
  mutex_.AssertHeld();
  State key;
  key.inst = inst;
  key.ninst = ninst;
  key.flag = flag;
  StateSet::iterator it = state_cache_.find(&key);
  if (it != state_cache_.end()) return *it;

  const int nnext = prog_->bytemap_range() + 1;
  const int64 cost = static_cast<int64>(sizeof(State)) +
                     nnext * static_cast<int64>(sizeof(std::atomic<State*>)) +
                     ninst * static_cast<int64>(sizeof(int));
  if (mem_budget_ < cost + kStateSetEntryCost) {
    mem_budget_ = -1;
    return nullptr;
  }
  mem_budget_ -= cost + kStateSetEntryCost;

  char* space = new char[cost];
  State* s = new (space) State;
  std::atomic<State*>* next = s->next();
  for (int i = 0; i < nnext; i++) new (&next[i]) std::atomic<State*>(nullptr);
  s->inst = reinterpret_cast<int*>(next + nnext);
  if (ninst > 0) memcpy(s->inst, inst, ninst * sizeof inst[0]);
  s->ninst = ninst;
  s->flag = flag;
  state_cache_.insert(s);
  return s;
}

void DFA::ClearCache() {
  std::vector<State*> v(state_cache_.begin(), state_cache_.end());
  state_cache_.clear();
  for (State* s : v) delete[] reinterpret_cast<char*>(s);
}

int DFA::CachedStateCount() {
  MutexLock l(&mutex_);
  return static_cast<int>(state_cache_.size());
}

void DFA::StateToWorkq(State* s, Workq* q) {
  q->clear();
  for (int i = 0; i < s->ninst; i++) {
    if (s->inst[i] == kMark) {
      q->mark();
    } else {
      q->insert_new(s->inst[i]);
    }
  }
}

void DFA::RunWorkqOnEmptyString(Workq* oldq, Workq* newq, uint32 flag) {
  newq->clear();
  for (SparseSet::iterator i = oldq->begin(); i != oldq->end(); ++i) {
    AddToQueue(newq, oldq->is_mark(*i) ? kMark : *i, flag);
  }
}

void DFA::RunWorkqOnByte(Workq* oldq, Workq* newq, int c, uint32 flag,
                         bool* ismatch) {
  newq->clear();
  for (SparseSet::iterator i = oldq->begin(); i != oldq->end(); ++i) {
    if (oldq->is_mark(*i)) {
      if (*ismatch) break;
      newq->mark();
      continue;
    }
    Prog::Inst* ip = prog_->inst(*i);
    switch (ip->opcode()) {
      case kInstByteRange:
        if (ip->Matches(c)) AddToQueue(newq, ip->out(), flag);
        break;
      case kInstMatch:
        if (prog_->anchor_end() && c != kEndOfTextByte) break;
        *ismatch = true;
        if (kind_ == Prog::kFirstMatch) return;
        break;
      default:
        break;
    }
  }
}

DFA::State* DFA::RunStateOnByte(State* s, int c) {
  if (IsSpecial(s)) {
    if (s == FullMatchState) return FullMatchState;
    if (s == DeadState) {
      LOG(FATAL) << "DeadState in RunStateOnByte";
    } else if (s == nullptr) {
      LOG(FATAL) << "NULL state in RunStateOnByte";
    } else {
      LOG(FATAL) << "Unexpected special state in RunStateOnByte";
    }
    return nullptr;
  }

  State* ns = s->next()[ByteMap(c)].load(std::memory_order_relaxed);
  if (ns != nullptr) return ns;

  StateToWorkq(s, q0_);

  const uint32 needflag = s->flag >> kStateNeedShift;
  uint32 beforeflag = s->flag & kStateEmptyMask;
  const uint32 oldbeforeflag = beforeflag;
  uint32 afterflag = 0;
  if (c == '\n') {
    beforeflag |= kEmptyEndLine;
    afterflag |= kEmptyBeginLine;
  }
  if (c == kEndOfTextByte) beforeflag |= kEmptyEndLine | kEmptyEndText;
  const bool islastword = (s->flag & kStateLastWordBit) != 0;
  const bool isword = c != kEndOfTextByte && Prog::IsWordChar(static_cast<uint8>(c));
  beforeflag |= isword == islastword ? kEmptyNonWordBoundary : kEmptyWordBoundary;

  // Only a newly true condition that some instruction waits for reopens
  // the empty-width arrows.
  if (beforeflag & ~oldbeforeflag & needflag) {
    RunWorkqOnEmptyString(q0_, q1_, beforeflag);
    std::swap(q0_, q1_);
  }
  bool ismatch = false;
  RunWorkqOnByte(q0_, q1_, c, afterflag, &ismatch);
  // A many-match search reports the matches of the queue before the end
  // of text.
  if (c != kEndOfTextByte || kind_ != Prog::kManyMatch) std::swap(q0_, q1_);

  uint32 flag = afterflag;
  if (ismatch) flag |= kStateMatchBit;
  if (isword) flag |= kStateLastWordBit;
  ns = WorkqToCachedState(q0_, flag);

  s->next()[ByteMap(c)].store(ns, std::memory_order_release);
  return ns;
}

DFA::State* DFA::RunStateOnByteUnlocked(State* s, int c) {
  MutexLock l(&mutex_);
  return RunStateOnByte(s, c);
}

DFA::RWLocker::RWLocker(Mutex* mu) : mu_(mu), writing_(false) { mu_->ReaderLock(); }

DFA::RWLocker::~RWLocker() {
  if (writing_) {
    mu_->WriterUnlock();
  } else {
    mu_->ReaderUnlock();
  }
}

void DFA::RWLocker::LockForWriting() {
  if (writing_) return;
  mu_->ReaderUnlock();
  mu_->Lock();
  writing_ = true;
}

void DFA::ResetCache(RWLocker* cache_lock) {
  const bool was_writing = cache_lock->IsLockedForWriting();
  cache_lock->LockForWriting();
  if (was_writing && !cache_warned_) {
    LOG(INFO) << "DFA memory cache could be too small: "
              << "only room for " << state_cache_.size() << " states.";
    cache_warned_ = true;
  }
  for (int i = 0; i < kNumStarts; i++) {
    start_[i].start.store(nullptr, std::memory_order_relaxed);
    start_[i].firstbyte.store(kFirstByteUnset, std::memory_order_relaxed);
  }
  ClearCache();
  mem_budget_ = state_budget_;
}

DFA::StateSaver::StateSaver(DFA* dfa, State* state)
    : dfa_(dfa), inst_(nullptr), ninst_(0), flag_(0), is_special_(false),
      special_(nullptr) {
  if (IsSpecial(state)) {
    is_special_ = true;
    special_ = state;
    return;
  }
  ninst_ = state->ninst;
  flag_ = state->flag;
  inst_ = new int[ninst_ > 0 ? ninst_ : 1];
  if (ninst_ > 0) memcpy(inst_, state->inst, ninst_ * sizeof inst_[0]);
}

DFA::StateSaver::~StateSaver() { delete[] inst_; }

DFA::State* DFA::StateSaver::Restore() {
  if (is_special_) return special_;
  MutexLock l(&dfa_->mutex_);
  State* s = dfa_->CachedState(inst_, ninst_, flag_);
  if (s == nullptr) LOG(FATAL) << "StateSaver failed to restore state.";
  return s;
}

namespace {

// The list entries: "|" for a mark, ids separated by ",".
std::string DumpList(const int* list, int n) {
  std::string s;
  const char* sep = "";
  for (int i = 0; i < n; i++) {
    if (list[i] == DFA::kMark) {
      s += "|";
      sep = "";
    } else {
      StringAppendF(&s, "%s%d", sep, list[i]);
      sep = ",";
    }
  }
  return s;
}

}  // namespace

std::string DFA::DumpState(State* s) {
  if (s == nullptr) return "_";
  if (s == DeadState) return "X";
  if (s == FullMatchState) return "*";
  std::string out = StringPrintf("(%p)", static_cast<void*>(s));
  out += DumpList(s->inst, s->ninst);
  StringAppendF(&out, " flag=%#x", s->flag);
  return out;
}

std::string DFA::DumpWorkq(Workq* q) {
  std::vector<int> list;
  for (SparseSet::iterator i = q->begin(); i != q->end(); ++i) {
    list.push_back(q->is_mark(*i) ? kMark : *i);
  }
  return DumpList(list.data(), static_cast<int>(list.size()));
}

void DeleteDFA(std::atomic<DFA*>* slot) {
  delete slot->load(std::memory_order_relaxed);
}

}  // namespace rgx
