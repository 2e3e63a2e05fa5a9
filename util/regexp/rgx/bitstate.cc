// rgx::BitState: a backtracking matcher for small programs on short texts.
// It explores the program depth-first but marks every (instruction, text
// position) pair it has visited and never visits one twice, so its work is
// bounded by program size x (text size + 1). One BitState serves one search
// on one thread; the program is only read.
#include <string.h>

#include "base/logging.h"
#include "util/regexp/rgx/prog.h"

namespace rgx {

class BitState {
 public:
  explicit BitState(Prog* prog);
  ~BitState();

  BitState(const BitState&) = delete;
  BitState& operator=(const BitState&) = delete;

  // Searches text inside context; to be called once.
  bool Search(StringPiece text, StringPiece context, bool anchored, bool longest,
              StringPiece* submatch, int nsubmatch);

 private:
  struct Job {
    int id;
    int arg;  // 0: first visit; 1: finish an earlier visit
    const char* p;
  };

  bool ShouldVisit(int id, const char* p);
  void Push(int id, const char* p, int arg);
  bool GrowStack();
  bool TrySearch(int id, const char* p);

  Prog* prog_;
  StringPiece text_;
  StringPiece context_;
  bool anchored_;
  bool longest_;
  bool endmatch_;
  StringPiece* submatch_;
  int nsubmatch_;
  const char** cap_;
  int ncap_;
  uint32* visited_;
  int nvisited_;
  Job* job_;
  int njob_;
  int maxjob_;
};

BitState::BitState(Prog* prog)
    : prog_(prog),
      anchored_(false),
      longest_(false),
      endmatch_(false),
      submatch_(nullptr),
      nsubmatch_(0),
      cap_(nullptr),
      ncap_(0),
      visited_(nullptr),
      nvisited_(0),
      job_(nullptr),
      njob_(0),
      maxjob_(0) {}

BitState::~BitState() {
  delete[] visited_;
  delete[] job_;
  delete[] cap_;
}

bool BitState::ShouldVisit(int id, const char* p) {
  const size_t n = static_cast<size_t>(id) * (text_.size() + 1) +
                   static_cast<size_t>(p - text_.begin());
  if (visited_[n / 32] & (1u << (n & 31))) return false;
  visited_[n / 32] |= 1u << (n & 31);
  return true;
}

bool BitState::GrowStack() {
  const int maxjob = maxjob_ * 2;
  Job* job = new Job[maxjob];
  memmove(job, job_, njob_ * sizeof job_[0]);
  delete[] job_;
  job_ = job;
  maxjob_ = maxjob;
  if (njob_ >= maxjob_) {
    LOG(FATAL) << "Job stack overflow.";
    return false;
  }
  return true;
}

void BitState::Push(int id, const char* p, int arg) {
  if (njob_ >= maxjob_ && !GrowStack()) return;
  if (prog_->inst(id)->opcode() == kInstFail) return;
  if (arg == 0 && !ShouldVisit(id, p)) return;
  Job* j = &job_[njob_++];
  j->id = id;
  j->p = p;
  j->arg = arg;
}

bool BitState::TrySearch(int id0, const char* p0) {
  bool matched = false;
  const char* end = text_.end();
  njob_ = 0;
  Push(id0, p0, 0);
  while (njob_ > 0) {
    --njob_;
    int id = job_[njob_].id;
    const char* p = job_[njob_].p;
    int arg = job_[njob_].arg;

    // Follow single successors at once, without the stack.
    for (;;) {
      Prog::Inst* ip = prog_->inst(id);
      bool next_job = false;
      int next_id = 0;
      switch (ip->opcode()) {
        case kInstAlt:
          if (arg == 0) {
            Push(id, p, 1);  // come back for out1
            next_id = ip->out();
          } else if (arg == 1) {
            next_id = ip->out1();
            arg = 0;
          } else {
            LOG(FATAL) << "Bad arg in kInstAlt: " << arg;
            next_job = true;
          }
          break;

        case kInstAltMatch:
          // The loop may run to the end of the text. Greedy: only the match
          // at the end can win. Otherwise the match here comes first, the
          // one at the end after it.
          if (ip->greedy(prog_)) {
            Push(ip->out1(), end, 0);
            next_job = true;
          } else {
            Push(ip->out(), end, 0);
            next_id = ip->out();
          }
          break;

        case kInstByteRange: {
          const int c = p < end ? static_cast<uint8>(*p) : -1;
          if (c >= 0 && ip->Matches(c)) {
            next_id = ip->out();
            p++;
          } else {
            next_job = true;
          }
          break;
        }

        case kInstCapture:
          if (arg == 0) {
            if (0 <= ip->cap() && ip->cap() < ncap_) {
              // The old value travels in the continuation's p.
              Push(id, cap_[ip->cap()], 1);
              cap_[ip->cap()] = p;
            }
            next_id = ip->out();
          } else if (arg == 1) {
            cap_[ip->cap()] = p;
            next_job = true;
          } else {
            LOG(FATAL) << "Bad arg in kInstCapture: " << arg;
            next_job = true;
          }
          break;

        case kInstEmptyWidth:
          if (ip->empty() & ~Prog::EmptyFlags(context_, p)) {
            next_job = true;
          } else {
            next_id = ip->out();
          }
          break;

        case kInstNop:
          next_id = ip->out();
          break;

        case kInstMatch: {
          if (endmatch_ && p != end) {
            next_job = true;
            break;
          }
          if (nsubmatch_ == 0) return true;
          matched = true;
          cap_[1] = p;
          if (submatch_[0].data() == nullptr ||
              (longest_ && p > submatch_[0].end())) {
            for (int i = 0; i < nsubmatch_; i++) {
              submatch_[i] = cap_[2 * i] == nullptr
                                 ? StringPiece()
                                 : StringPiece(cap_[2 * i], static_cast<size_t>(
                                                                cap_[2 * i + 1] - cap_[2 * i]));
            }
          }
          if (!longest_) return true;
          if (p == end) return true;  // nothing longer is possible
          next_job = true;
          break;
        }

        default:
          LOG(FATAL) << "Unexpected opcode: " << static_cast<int>(ip->opcode()) << " arg "
                     << arg;
          next_job = true;
          break;
      }
      if (next_job) break;
      // Go to next_id at p: only when the pair is new.
      if (!ShouldVisit(next_id, p)) break;
      id = next_id;
      arg = 0;
    }
  }
  return matched;
}

bool BitState::Search(StringPiece text, StringPiece context, bool anchored, bool longest,
                      StringPiece* submatch, int nsubmatch) {
  text_ = text;
  context_ = context.data() == nullptr ? text : context;
  if (prog_->anchor_start() && context_.begin() != text.begin()) return false;
  if (prog_->anchor_end() && context_.end() != text.end()) return false;
  anchored_ = anchored || prog_->anchor_start();
  longest_ = longest || prog_->anchor_end();
  endmatch_ = prog_->anchor_end();
  submatch_ = submatch;
  nsubmatch_ = nsubmatch;
  for (int i = 0; i < nsubmatch_; i++) submatch_[i] = StringPiece();

  const size_t nbits = static_cast<size_t>(prog_->size()) * (text.size() + 1);
  nvisited_ = static_cast<int>((nbits + 31) / 32);
  visited_ = new uint32[nvisited_];
  memset(visited_, 0, nvisited_ * sizeof visited_[0]);

  ncap_ = 2 * nsubmatch;
  if (ncap_ < 2) ncap_ = 2;
  cap_ = new const char*[ncap_];
  for (int i = 0; i < ncap_; i++) cap_[i] = nullptr;

  maxjob_ = 256;
  job_ = new Job[maxjob_];

  if (anchored_) {
    cap_[0] = text.begin();
    return TrySearch(prog_->start(), text.begin());
  }
  // Every start in order, the end included; the bitmap is kept, so a pair
  // that failed from an earlier start is not tried again.
  for (const char* p = text.begin(); p <= text.end(); p++) {
    cap_[0] = p;
    if (TrySearch(prog_->start(), p)) return true;
  }
  return false;
}

bool Prog::SearchBitState(StringPiece text, StringPiece context, Anchor anchor,
                          MatchKind kind, StringPiece* match, int nmatch) {
  StringPiece sp;
  if (kind == kFullMatch) {
    anchor = kAnchored;
    if (nmatch < 1) {
      match = &sp;
      nmatch = 1;
    }
  }
  BitState b(this);
  if (!b.Search(text, context, anchor == kAnchored, kind != kFirstMatch, match, nmatch)) {
    return false;
  }
  if (kind == kFullMatch && match[0].end() != text.end()) return false;
  return true;
}

}  // namespace rgx
