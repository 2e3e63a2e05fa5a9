// rgx::DFA: runs a program as a deterministic automaton whose states are
// built lazily, one transition at a time, and kept in a cache bounded by a
// memory budget. A state is the ordered list of program instructions alive
// at a text position plus the facts about the surrounding text that
// empty-width assertions still need. When the budget runs out the cache is
// reset and the search goes on, or gives up so that the caller can use an
// engine that needs no cache.
//
// Programs own their DFAs (Prog::GetDFA); callers search through
// Prog::SearchDFA. Many threads may search one DFA at once: each search
// holds the cache mutex shared (exclusively from its first reset on), reads
// transitions without a lock, and computes new ones under the work mutex.
// Lock order: cache mutex, then work mutex.
#ifndef UTIL_REGEXP_RGX_DFA_H_
#define UTIL_REGEXP_RGX_DFA_H_

#include <stdint.h>

#include <atomic>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/integral_types.h"
#include "base/mutex.h"
#include "strings/stringpiece.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/sparse_set.h"

namespace rgx {

class DFA {
 public:
  DFA(Prog* prog, Prog::MatchKind kind, int64 max_mem);
  ~DFA();

  DFA(const DFA&) = delete;
  DFA& operator=(const DFA&) = delete;

  // False when construction ran out of memory; every search then fails.
  bool ok() const { return !init_failed_; }
  Prog::MatchKind kind() const { return kind_; }

  // Searches text inside context. Returns whether there is a match and
  // sets *ep to where it ends (run forward) or starts (run backward).
  // *failed is set when the memory budget could not be kept.
  bool Search(StringPiece text, StringPiece context, bool anchored,
              bool want_earliest_match, bool run_forward, bool* failed,
              const char** ep, std::vector<int>* matches);

  // Builds every reachable state; their number (0 on failure).
  int BuildAllStates();

  // See Prog::PossibleMatchRange.
  bool PossibleMatchRange(std::string* min, std::string* max, int maxlen);

  // State flag word.
  enum {
    kStateEmptyMask = 0xFFF,     // empty-width flags that hold before the next byte
    kStateMatchBit = 0x1000,     // the byte that led here completed a match
    kStateLastWordBit = 0x2000,  // the byte that led here is a word byte
    kStateNeedShift = 16,        // needed empty-width flags, shifted
  };

  // The end-of-text pseudo-byte.
  static constexpr int kEndOfTextByte = 256;

  // A list mark separating groups of equal priority (longest match).
  static constexpr int kMark = -1;

  // First bytes of start infos.
  enum {
    kFirstByteUnset = -1,
    kFirstByteSeveral = -2,
    kFirstByteAbsent = -3,
  };

  // One allocation: this header, class count + 1 transition slots, then
  // the instruction list.
  struct State {
    int* inst;
    int ninst;
    uint32 flag;
    std::atomic<State*>* next() {
      return reinterpret_cast<std::atomic<State*>*>(this + 1);
    }
    bool IsMatch() const { return (flag & kStateMatchBit) != 0; }
  };

  // Special state values, never allocated.
  static State* const DeadState;
  static State* const FullMatchState;
  static bool IsSpecial(State* s) {
    return reinterpret_cast<uintptr_t>(s) <= 2;
  }

  // The cache mutex held shared by a search, upgraded by a reset.
  class RWLocker {
   public:
    explicit RWLocker(Mutex* mu);
    ~RWLocker();
    void LockForWriting();
    bool IsLockedForWriting() const { return writing_; }

   private:
    Mutex* mu_;
    bool writing_;
  };

  // A state's contents, kept across a cache reset and rebuilt by Restore.
  class StateSaver {
   public:
    StateSaver(DFA* dfa, State* state);
    ~StateSaver();
    // The state again, or null (logged) when it cannot be rebuilt.
    State* Restore();

   private:
    DFA* dfa_;
    int* inst_;
    int ninst_;
    uint32 flag_;
    bool is_special_;
    State* special_;
  };

  // Diagnostics.
  static std::string DumpState(State* s);

 private:
  friend class Prog;
  friend class DFATestPeer;  // reads the start analysis in tests

  // Ordered work queue of instruction ids and marks (ids from n on).
  class Workq : public SparseSet {
   public:
    Workq(int n, int maxmark)
        : SparseSet(n + maxmark), n_(n), maxmark_(maxmark), nextmark_(n),
          last_was_mark_(true) {}
    bool is_mark(int i) const { return i >= n_; }
    int maxmark() const { return maxmark_; }
    int size() const { return n_ + maxmark_; }
    void clear() {
      SparseSet::clear();
      nextmark_ = n_;
    }
    void mark() {
      if (last_was_mark_) return;
      last_was_mark_ = true;
      SparseSet::insert_new(nextmark_++);
    }
    void insert_new(int id) {
      last_was_mark_ = false;
      SparseSet::insert_new(id);
    }

   private:
    int n_;
    int maxmark_;
    int nextmark_;
    bool last_was_mark_;
  };

  struct StateHash {
    size_t operator()(const State* s) const;
  };
  struct StateEqual {
    bool operator()(const State* a, const State* b) const;
  };
  typedef std::unordered_set<State*, StateHash, StateEqual> StateSet;

  // Search parameters.
  struct SearchParams {
    SearchParams(StringPiece text, StringPiece context, RWLocker* cache_lock)
        : text(text), context(context), anchored(false),
          want_earliest_match(false), run_forward(false), start(nullptr),
          firstbyte(kFirstByteUnset), cache_lock(cache_lock), failed(false),
          ep(nullptr), matches(nullptr) {}
    StringPiece text;
    StringPiece context;
    bool anchored;
    bool want_earliest_match;
    bool run_forward;
    State* start;
    int firstbyte;
    RWLocker* cache_lock;
    bool failed;
    const char* ep;
    std::vector<int>* matches;
  };

  // Start condition slots.
  enum {
    kStartAtTextBegin = 0,
    kStartAtLineBegin = 2,
    kStartAfterWord = 4,
    kStartAfterNonWord = 6,
    kStartAnchoredOffset = 1,
    kNumStarts = 8,
  };

  struct StartInfo {
    StartInfo() : start(nullptr), firstbyte(kFirstByteUnset) {}
    std::atomic<State*> start;
    std::atomic<int> firstbyte;
  };

  // All with the work mutex held.
  void AddToQueue(Workq* q, int id, uint32 flag);
  State* WorkqToCachedState(Workq* q, uint32 flag);
  State* CachedState(int* inst, int ninst, uint32 flag);
  void StateToWorkq(State* s, Workq* q);
  void RunWorkqOnEmptyString(Workq* oldq, Workq* newq, uint32 flag);
  void RunWorkqOnByte(Workq* oldq, Workq* newq, int c, uint32 flag,
                      bool* ismatch);
  State* RunStateOnByte(State* s, int c);
  // RunStateOnByte under the work mutex.
  State* RunStateOnByteUnlocked(State* s, int c);

  int ByteMap(int c) const {
    return c == kEndOfTextByte ? prog_->bytemap_range() : prog_->bytemap()[c];
  }

  void ResetCache(RWLocker* cache_lock);
  void ClearCache();
  int CachedStateCount();

  bool AnalyzeSearch(SearchParams* params);
  bool AnalyzeSearchHelper(SearchParams* params, StartInfo* info, uint32 flags);

  template <bool have_firstbyte, bool want_earliest_match, bool run_forward>
  bool InlinedSearchLoop(SearchParams* params);
  bool SearchFFF(SearchParams* params);
  bool SearchFFT(SearchParams* params);
  bool SearchFTF(SearchParams* params);
  bool SearchFTT(SearchParams* params);
  bool SearchTFF(SearchParams* params);
  bool SearchTFT(SearchParams* params);
  bool SearchTTF(SearchParams* params);
  bool SearchTTT(SearchParams* params);
  bool FastSearchLoop(SearchParams* params);

  std::string DumpWorkq(Workq* q);

  Prog* prog_;
  Prog::MatchKind kind_;
  bool init_failed_;

  Mutex mutex_;  // the work mutex
  Workq* q0_;    // guarded by mutex_
  Workq* q1_;    // guarded by mutex_
  int* stack_;   // guarded by mutex_
  int nastack_;

  Mutex cache_mutex_;
  int64 mem_budget_;    // guarded by mutex_
  int64 state_budget_;
  StateSet state_cache_;  // guarded by mutex_ under cache_mutex_ shared
  StartInfo start_[kNumStarts];
  bool cache_warned_;   // guarded by cache_mutex_ held exclusively
};

// Deletes the DFA held in a slot, if any.
void DeleteDFA(std::atomic<DFA*>* slot);

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_DFA_H_
