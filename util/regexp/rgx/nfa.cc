// rgx::NFA: runs a program over a text in lock step, one byte at a time,
// keeping at most one thread per instruction, and so finds the leftmost
// match with its submatches in time proportional to text size x program
// size. One NFA serves one search on one thread; the program is only read.
// Also Prog::Fanout, which walks the program the same way.
#include <string.h>

#include <string>
#include <utility>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/sparse_array.h"
#include "util/regexp/rgx/sparse_set.h"

namespace rgx {

class NFA {
 public:
  explicit NFA(Prog* prog);
  ~NFA();

  NFA(const NFA&) = delete;
  NFA& operator=(const NFA&) = delete;

  // Searches text inside context; submatch[i] gets group i for
  // i < nsubmatch.
  bool Search(StringPiece text, StringPiece context, bool anchored, bool longest,
              StringPiece* submatch, int nsubmatch);

 private:
  struct Thread {
    union {
      int id;        // the instruction the thread waits at
      Thread* next;  // free-list link
    };
    const char** capture;
  };

  // An entry of the stack that follows empty arrows.
  struct AddState {
    AddState() : id(0), restore_index(-1), restore_value(nullptr) {}
    explicit AddState(int id) : id(id), restore_index(-1), restore_value(nullptr) {}
    AddState(int id, const char* value, int index)
        : id(id), restore_index(index), restore_value(value) {}
    int id;
    int restore_index;
    const char* restore_value;
  };

  typedef SparseArray<Thread*> Threadq;

  Thread* AllocThread();
  void FreeThread(Thread* t);
  void CopyCapture(const char** dst, const char** src);
  void AddToThreadq(Threadq* q, int id0, int flag, const char* p,
                    const char** capture);
  int Step(Threadq* runq, Threadq* nextq, int c, int flag, const char* p);
  int ComputeFirstByte();
  std::string FormatCapture(const char** capture);

  Prog* prog_;
  int start_;
  int ncapture_;
  bool longest_;
  bool endmatch_;
  const char* context_begin_;
  const char* text_end_;
  Threadq q0_;
  Threadq q1_;
  const char** match_;
  bool matched_;
  AddState* add_stack_;
  int nastack_;
  int first_byte_;
  Thread* free_threads_;
};

NFA::NFA(Prog* prog)
    : prog_(prog),
      start_(prog->start()),
      ncapture_(0),
      longest_(false),
      endmatch_(false),
      context_begin_(nullptr),
      text_end_(nullptr),
      q0_(prog->size()),
      q1_(prog->size()),
      match_(nullptr),
      matched_(false),
      add_stack_(new AddState[2 * prog->size()]),
      nastack_(2 * prog->size()),
      first_byte_(ComputeFirstByte()),
      free_threads_(nullptr) {}

NFA::~NFA() {
  delete[] match_;
  delete[] add_stack_;
  Thread* next;
  for (Thread* t = free_threads_; t != nullptr; t = next) {
    next = t->next;
    delete[] t->capture;
    delete t;
  }
}

NFA::Thread* NFA::AllocThread() {
  Thread* t = free_threads_;
  if (t == nullptr) {
    t = new Thread;
    t->capture = new const char*[ncapture_];
    return t;
  }
  free_threads_ = t->next;
  return t;
}

void NFA::FreeThread(Thread* t) {
  if (t == nullptr) return;
  t->next = free_threads_;
  free_threads_ = t;
}

void NFA::CopyCapture(const char** dst, const char** src) {
  for (int i = 0; i < ncapture_; i += 2) {
    dst[i] = src[i];
    dst[i + 1] = src[i + 1];
  }
}

void NFA::AddToThreadq(Threadq* q, int id0, int flag, const char* p,
                       const char** capture) {
  if (id0 == 0) return;
  AddState* stk = add_stack_;
  int nstk = 0;
  stk[nstk++] = AddState(id0);
  while (nstk > 0) {
    CHECK(nstk <= nastack_);
    const AddState a = stk[--nstk];
    if (a.restore_index >= 0) capture[a.restore_index] = a.restore_value;
    const int id = a.id;
    if (id == 0 || q->has_index(id)) continue;

    // Visited; a thread is stored only where input is awaited.
    Threadq::iterator entry = q->set_new(id, nullptr);
    Prog::Inst* ip = prog_->inst(id);
    switch (ip->opcode()) {
      case kInstAltMatch: {
        Thread* t = AllocThread();
        t->id = id;
        CopyCapture(t->capture, capture);
        entry->value() = t;
        [[fallthrough]];
      }
      case kInstAlt:
        // out explored first.
        CHECK(nstk + 2 <= nastack_);
        stk[nstk++] = AddState(ip->out1());
        stk[nstk++] = AddState(ip->out());
        break;
      case kInstNop:
        CHECK(nstk < nastack_);
        stk[nstk++] = AddState(ip->out());
        break;
      case kInstCapture: {
        const int j = ip->cap();
        CHECK(nstk + 2 <= nastack_);
        if (j < ncapture_) {
          // Undone once everything reached from here is added.
          stk[nstk++] = AddState(0, capture[j], j);
          capture[j] = p;
        }
        stk[nstk++] = AddState(ip->out());
        break;
      }
      case kInstMatch:
      case kInstByteRange: {
        Thread* t = AllocThread();
        t->id = id;
        CopyCapture(t->capture, capture);
        entry->value() = t;
        break;
      }
      case kInstEmptyWidth:
        if ((ip->empty() & ~flag) == 0) {
          CHECK(nstk < nastack_);
          stk[nstk++] = AddState(ip->out());
        }
        break;
      case kInstFail:
        break;
      default:
        LOG(FATAL) << "unhandled " << static_cast<int>(ip->opcode()) << " in AddToThreadq";
        break;
    }
  }
}

int NFA::Step(Threadq* runq, Threadq* nextq, int c, int flag, const char* p) {
  nextq->clear();
  for (Threadq::iterator i = runq->begin(); i != runq->end(); ++i) {
    Thread* t = i->value();
    if (t == nullptr) continue;

    if (longest_ && matched_ && match_[0] < t->capture[0]) {
      // Starts after the match found: can only be worse.
      FreeThread(t);
      continue;
    }

    Prog::Inst* ip = prog_->inst(t->id);
    switch (ip->opcode()) {
      case kInstByteRange:
        if (ip->Matches(c)) AddToThreadq(nextq, ip->out(), flag, p + 1, t->capture);
        break;

      case kInstAltMatch: {
        if (i != runq->begin()) break;
        // The loop at the head matches whatever follows: finish now.
        const bool greedy = ip->greedy(prog_);
        if (greedy || longest_) {
          CopyCapture(match_, t->capture);
          FreeThread(t);
          for (++i; i != runq->end(); ++i) FreeThread(i->value());
          runq->clear();
          matched_ = true;
          return greedy ? ip->out1() : ip->out();
        }
        break;
      }

      case kInstMatch: {
        if (endmatch_ && p != text_end_) break;
        const char* old = t->capture[1];
        t->capture[1] = p;
        if (longest_) {
          if (!matched_ || t->capture[0] < match_[0] ||
              (t->capture[0] == match_[0] && p > match_[1])) {
            CopyCapture(match_, t->capture);
            matched_ = true;
          }
          t->capture[1] = old;
        } else {
          // Leftmost-first: this thread outranks every one after it.
          CopyCapture(match_, t->capture);
          matched_ = true;
          t->capture[1] = old;
          FreeThread(t);
          for (++i; i != runq->end(); ++i) FreeThread(i->value());
          runq->clear();
          return 0;
        }
        break;
      }

      default:
        LOG(FATAL) << "Unhandled " << static_cast<int>(ip->opcode()) << " in step";
        break;
    }
    FreeThread(t);
  }
  runq->clear();
  return 0;
}

std::string NFA::FormatCapture(const char** capture) {
  std::string s;
  for (int i = 0; i < ncapture_; i += 2) {
    if (capture[i] == nullptr) {
      s += "(?,?)";
    } else if (capture[i + 1] == nullptr) {
      StringAppendF(&s, "(%d,?)", static_cast<int>(capture[i] - context_begin_));
    } else {
      StringAppendF(&s, "(%d,%d)", static_cast<int>(capture[i] - context_begin_),
                    static_cast<int>(capture[i + 1] - context_begin_));
    }
  }
  return s;
}

namespace {

bool StringPieceContains(StringPiece a, StringPiece b) {
  return b.begin() >= a.begin() && b.end() <= a.end();
}

}  // namespace

bool NFA::Search(StringPiece text, StringPiece context, bool anchored, bool longest,
                 StringPiece* submatch, int nsubmatch) {
  if (start_ == 0) return false;
  if (context.data() == nullptr) context = text;
  if (!StringPieceContains(context, text)) {
    LOG(FATAL) << "Bad args: context does not contain text "
               << static_cast<const void*>(context.data()) << "+" << context.size() << " "
               << static_cast<const void*>(text.data()) << "+" << text.size();
    return false;
  }

  if (prog_->anchor_start() && context.begin() != text.begin()) return false;
  if (prog_->anchor_end() && context.end() != text.end()) return false;
  anchored |= prog_->anchor_start();
  if (prog_->anchor_end()) {
    longest = true;
    endmatch_ = true;
    text_end_ = text.end();
  }

  if (nsubmatch < 0) {
    LOG(FATAL) << "Bad args: nsubmatch=" << nsubmatch;
    return false;
  }
  ncapture_ = nsubmatch == 0 ? 2 : 2 * nsubmatch;
  longest_ = longest;
  match_ = new const char*[ncapture_];
  for (int i = 0; i < ncapture_; i++) match_[i] = nullptr;
  matched_ = false;
  context_begin_ = context.begin();

  Threadq* runq = &q0_;
  Threadq* nextq = &q1_;
  runq->clear();
  nextq->clear();

  int c = -1;
  bool wasword = false;
  if (text.begin() > context.begin()) {
    c = static_cast<uint8>(text.begin()[-1]);
    wasword = Prog::IsWordChar(static_cast<uint8>(c));
  }

  for (const char* p = text.begin();; p++) {
    // The empty-width conditions at p.
    int flag = 0;
    if (p == context.begin()) {
      flag |= kEmptyBeginText | kEmptyBeginLine;
    } else if (p <= context.end() && p[-1] == '\n') {
      flag |= kEmptyBeginLine;
    }
    if (p == context.end()) {
      flag |= kEmptyEndText | kEmptyEndLine;
    } else if (p < context.end() && p[0] == '\n') {
      flag |= kEmptyEndLine;
    }
    bool isword = p < context.end() && Prog::IsWordChar(static_cast<uint8>(p[0]));
    flag |= isword != wasword ? kEmptyWordBoundary : kEmptyNonWordBoundary;

    const int id = Step(runq, nextq, c, flag, p - 1);
    CHECK(runq->size() == 0);
    std::swap(nextq, runq);
    nextq->clear();

    if (id != 0) {
      // A match-everything loop: the match runs to the end of the text.
      p = text.end();
      for (int j = id;;) {
        Prog::Inst* ip = prog_->inst(j);
        if (ip->opcode() == kInstCapture) {
          if (ip->cap() < ncapture_) match_[ip->cap()] = p;
          j = ip->out();
        } else if (ip->opcode() == kInstNop) {
          j = ip->out();
        } else if (ip->opcode() == kInstEmptyWidth) {
          if (ip->empty() & ~(kEmptyEndLine | kEmptyEndText)) {
            LOG(FATAL) << "Unexpected empty-width in short circuit: " << ip->empty();
            break;
          }
          j = ip->out();
        } else if (ip->opcode() == kInstMatch) {
          match_[1] = p;
          matched_ = true;
          break;
        } else {
          LOG(FATAL) << "Unexpected opcode in short circuit: "
                     << static_cast<int>(ip->opcode());
          break;
        }
      }
      break;
    }

    if (p > text.end()) break;

    // A new thread at p, unless a match was found already.
    if (!matched_ && (!anchored || p == text.begin())) {
      if (!anchored && first_byte_ >= 0 && runq->size() == 0 && p < text.end() &&
          static_cast<uint8>(p[0]) != first_byte_) {
        p = static_cast<const char*>(memchr(p, first_byte_, text.end() - p));
        if (p == nullptr) {
          p = text.end();
          isword = false;
        } else {
          isword = Prog::IsWordChar(static_cast<uint8>(p[0]));
        }
        flag = static_cast<int>(Prog::EmptyFlags(context, p));
      }
      match_[0] = p;
      AddToThreadq(runq, start_, flag, p, match_);
      match_[0] = nullptr;
    }

    if (runq->size() == 0) break;

    c = p < text.end() ? static_cast<uint8>(p[0]) : 0;
    wasword = isword;
  }

  for (Threadq::iterator i = runq->begin(); i != runq->end(); ++i) FreeThread(i->value());

  if (matched_) {
    for (int i = 0; i < nsubmatch; i++) {
      submatch[i] = match_[2 * i] == nullptr
                        ? StringPiece()
                        : StringPiece(match_[2 * i],
                                      static_cast<size_t>(match_[2 * i + 1] - match_[2 * i]));
    }
    VLOG(2) << "NFA match " << FormatCapture(match_);
    return true;
  }
  VLOG(1) << "No matches found";
  return false;
}

int NFA::ComputeFirstByte() {
  if (start_ == 0) return -1;
  int b = -1;
  SparseSet q(prog_->size());
  q.insert(start_);
  for (SparseSet::iterator it = q.begin(); it != q.end(); ++it) {
    Prog::Inst* ip = prog_->inst(*it);
    switch (ip->opcode()) {
      case kInstMatch:
        return -1;  // the empty string matches
      case kInstByteRange:
        if (ip->lo() != ip->hi()) return -1;
        if (ip->foldcase() && 'a' <= ip->lo() && ip->lo() <= 'z') return -1;
        if (b == -1) {
          b = ip->lo();
        } else if (b != ip->lo()) {
          return -1;
        }
        break;
      case kInstNop:
      case kInstCapture:
      case kInstEmptyWidth:
        if (ip->out()) q.insert(ip->out());
        break;
      case kInstAlt:
      case kInstAltMatch:
        if (ip->out()) q.insert(ip->out());
        if (ip->out1()) q.insert(ip->out1());
        break;
      case kInstFail:
        break;
      default:
        LOG(FATAL) << "unhandled " << static_cast<int>(ip->opcode()) << " in ComputeFirstByte";
        return -1;
    }
  }
  return b;
}

bool Prog::SearchNFA(StringPiece text, StringPiece context, Anchor anchor,
                     MatchKind kind, StringPiece* match, int nmatch) {
  NFA nfa(this);
  StringPiece sp;
  if (kind == kFullMatch) {
    anchor = kAnchored;
    if (nmatch == 0) {
      match = &sp;
      nmatch = 1;
    }
  }
  if (!nfa.Search(text, context, anchor == kAnchored, kind != kFirstMatch, match, nmatch)) {
    return false;
  }
  if (kind == kFullMatch && match[0].end() != text.end()) return false;
  return true;
}

void Prog::Fanout(SparseArray<int>* fanout) {
  CHECK(fanout->max_size() == size());
  SparseSet reachable(size());
  fanout->clear();
  fanout->set_new(start(), 0);
  for (SparseArray<int>::iterator i = fanout->begin(); i != fanout->end(); ++i) {
    int* count = &i->value();
    reachable.clear();
    reachable.insert(i->index());
    for (SparseSet::iterator j = reachable.begin(); j != reachable.end(); ++j) {
      Prog::Inst* ip = inst(*j);
      switch (ip->opcode()) {
        case kInstByteRange:
          (*count)++;
          if (!fanout->has_index(ip->out())) fanout->set_new(ip->out(), 0);
          break;
        case kInstAlt:
        case kInstAltMatch:
          reachable.insert(ip->out1());
          reachable.insert(ip->out());
          break;
        case kInstCapture:
        case kInstEmptyWidth:
        case kInstNop:
          reachable.insert(ip->out());
          break;
        case kInstMatch:
        case kInstFail:
          break;
        default:
          LOG(FATAL) << "unhandled " << static_cast<int>(ip->opcode())
                     << " in Prog::Fanout()";
          break;
      }
    }
  }
}

}  // namespace rgx
