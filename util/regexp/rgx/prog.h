// rgx::Prog: the compiled form of one regular expression. A flat array of
// 8-byte instructions over bytes, with an anchored and an unanchored entry,
// the anchoring facts learnt at compile time, and a partition of the 256
// byte values into classes the program cannot tell apart. The compiler
// builds it; the DFA, NFA, bit-state and one-pass matchers execute it.
//
// After the compiler's finishing step (MarkByteRange, ComputeByteMap,
// Optimize) the instructions are read-only and the program may be searched
// by many threads at once; Flatten rewrites the array and must not run
// while the program is searched. The DFAs are created lazily under the DFA
// mutex.
#ifndef UTIL_REGEXP_RGX_PROG_H_
#define UTIL_REGEXP_RGX_PROG_H_

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "strings/stringpiece.h"
#include "util/regexp/rgx/rgx.h"

namespace rgx {

class DFA;
class Regexp;
class SparseSet;
template <typename Value>
class SparseArray;

// Opcodes of instructions (3 bits).
enum InstOp {
  kInstAlt = 0,    // continue at out and at out1; out preferred
  kInstAltMatch,   // kInstAlt marking a loop that matches whatever follows
  kInstByteRange,  // consume a byte in [lo, hi], continue at out
  kInstCapture,    // record the position in slot cap, continue at out
  kInstEmptyWidth, // continue at out if every flag in empty holds here
  kInstMatch,      // a match ends here
  kInstNop,        // continue at out
  kInstFail,       // never matches
  kNumInst,
};

// Empty-width assertions, a bit set.
enum EmptyOp {
  kEmptyBeginLine = 1 << 0,        // text start or after \n
  kEmptyEndLine = 1 << 1,          // text end or before \n
  kEmptyBeginText = 1 << 2,        // text start
  kEmptyEndText = 1 << 3,          // text end
  kEmptyWordBoundary = 1 << 4,     // exactly one side is a word byte
  kEmptyNonWordBoundary = 1 << 5,  // not a word boundary
  kEmptyAllFlags = (1 << 6) - 1,
};

// 256 bits: eight 32-bit words.
template <int kBits>
class Bitmap {
 public:
  Bitmap() { Reset(); }
  void Reset() {
    for (uint32& w : words_) w = 0;
  }
  void Set(int b) { words_[b / 32] |= 1u << (b % 32); }
  bool Test(int b) const { return (words_[b / 32] >> (b % 32)) & 1; }
  uint32 Word(int i) const { return words_[i]; }

 private:
  uint32 words_[kBits / 32];
};

class Prog {
 public:
  Prog();
  ~Prog();

  Prog(const Prog&) = delete;
  Prog& operator=(const Prog&) = delete;

  // Whether a search must start at the text's start.
  enum Anchor { kUnanchored, kAnchored };

  // What a search looks for: the leftmost match preferring earlier
  // alternatives (kFirstMatch), the leftmost-longest match, a match of the
  // whole text, or (DFA only) every pattern of a set that matches.
  enum MatchKind { kFirstMatch, kLongestMatch, kFullMatch, kManyMatch };

  // One instruction: two 32-bit words, copied as a plain value. Word 1
  // holds the opcode (bits 0-2), the last flag of flattened lists (bit 3)
  // and out (bits 4-31); word 2 depends on the opcode.
  class Inst {
   public:
    Inst() : out_opcode_(0), out1_(0) {}

    // Builders, each for an instruction not yet built.
    void InitAlt(uint32 out, uint32 out1);
    void InitByteRange(int lo, int hi, int foldcase, uint32 out);
    void InitCapture(int cap, uint32 out);
    void InitEmptyWidth(EmptyOp empty, uint32 out);
    void InitMatch(int id);
    // Leaves out at 0, as InitMatch and InitFail do; callers set it later.
    void InitNop(uint32 out);
    void InitFail();

    InstOp opcode() const { return static_cast<InstOp>(out_opcode_ & 7); }
    int last() const { return (out_opcode_ >> 3) & 1; }
    int out() const { return static_cast<int>(out_opcode_ >> 4); }

    // Keep the other fields of word 1.
    void set_out(int out) {
      out_opcode_ = (static_cast<uint32>(out) << 4) | (out_opcode_ & 15);
    }
    void set_opcode(InstOp opcode) {
      out_opcode_ = (out_opcode_ & ~7u) | static_cast<uint32>(opcode);
    }
    void set_out_opcode(int out, InstOp opcode) {
      out_opcode_ = (static_cast<uint32>(out) << 4) | (out_opcode_ & 8) |
                    static_cast<uint32>(opcode);
    }
    void set_last() { out_opcode_ |= 8; }

    int out1() const {
      CHECK(opcode() == kInstAlt || opcode() == kInstAltMatch);
      return static_cast<int>(out1_);
    }
    void set_out1(int out1) {
      CHECK(opcode() == kInstAlt || opcode() == kInstAltMatch);
      out1_ = static_cast<uint32>(out1);
    }
    int cap() const {
      CHECK(opcode() == kInstCapture);
      return cap_;
    }
    int lo() const {
      CHECK(opcode() == kInstByteRange);
      return lo_;
    }
    int hi() const {
      CHECK(opcode() == kInstByteRange);
      return hi_;
    }
    int foldcase() const {
      CHECK(opcode() == kInstByteRange);
      return foldcase_;
    }
    int match_id() const {
      CHECK(opcode() == kInstMatch);
      return match_id_;
    }
    EmptyOp empty() const {
      CHECK(opcode() == kInstEmptyWidth);
      return static_cast<EmptyOp>(empty_);
    }

    // For kInstAltMatch: whether the any-byte loop is the preferred branch.
    bool greedy(Prog* p) const {
      CHECK(opcode() == kInstAltMatch);
      return p->inst(out())->opcode() == kInstByteRange;
    }

    // Whether byte c (256 for end of text, which never matches) is in the
    // range; a folding range is stored in lower case.
    bool Matches(int c) const {
      CHECK(opcode() == kInstByteRange);
      if (foldcase_ && 'A' <= c && c <= 'Z') c += 'a' - 'A';
      return lo_ <= c && c <= hi_;
    }

    // One line of text for dumps.
    std::string Dump() const;

    // Ids fit in 28 bits.
    static constexpr int kMaxInst = (1 << 28) - 1;

   private:
    uint32 out_opcode_;
    union {
      uint32 out1_;     // kInstAlt, kInstAltMatch
      int32 cap_;       // kInstCapture
      int32 match_id_;  // kInstMatch
      struct {          // kInstByteRange
        uint8 lo_;
        uint8 hi_;
        uint8 foldcase_;
        uint8 unused_;
      };
      uint32 empty_;    // kInstEmptyWidth
    };
  };

  // Entries: start() is anchored (0 when nothing can match);
  // start_unanchored() first skips any prefix.
  int start() const { return start_; }
  void set_start(int start) { start_ = start; }
  int start_unanchored() const { return start_unanchored_; }
  void set_start_unanchored(int start) { start_unanchored_ = start; }

  // The pattern began (anchor_start) or ended (anchor_end) with a text
  // anchor, removed from the instructions; the roles swap in a reversed
  // program.
  bool anchor_start() const { return anchor_start_; }
  void set_anchor_start(bool b) { anchor_start_ = b; }
  bool anchor_end() const { return anchor_end_; }
  void set_anchor_end(bool b) { anchor_end_ = b; }

  bool reversed() const { return reversed_; }
  void set_reversed(bool reversed) { reversed_ = reversed; }

  int size() const { return size_; }
  Inst* inst(int id) { return &inst_[id]; }

  // Takes over the instructions of a finished compile (size of them,
  // instruction 0 being kInstFail).
  void set_instructions(std::unique_ptr<Inst[]> inst, int size);

  // The parse flags of the pattern.
  int flags() const { return flags_; }
  void set_flags(int flags) { flags_ = flags; }

  // Byte-range instructions kept by the compiler.
  int byte_range_count() const { return byte_range_count_; }
  void set_byte_range_count(int n) { byte_range_count_ = n; }

  int64 dfa_mem() const { return dfa_mem_; }
  void set_dfa_mem(int64 dfa_mem) { dfa_mem_ = dfa_mem; }

  // Byte classes: bit b of byterange() ends a class at byte b; bytemap()
  // numbers each byte's class; bytemap_range() counts the classes.
  const Bitmap<256>& byterange() const { return byterange_; }
  const uint8* bytemap() const { return bytemap_; }
  int bytemap_range() const { return bytemap_range_; }
  // The highest byte of each class.
  const uint8* unbytemap() const { return unbytemap_.get(); }

  // Marks lo..hi (0 <= lo <= hi <= 255) as distinguishable from its
  // neighbours.
  void MarkByteRange(int lo, int hi);
  // Numbers the classes marked so far.
  void ComputeByteMap();
  // Removes no-op hops and marks match-everything loops (once, after
  // compiling).
  void Optimize();
  // Rewrites the program into instruction lists (at most once).
  void Flatten();

  // The instructions reachable from start() (Dump) or start_unanchored()
  // (DumpUnanchored), one "%d. %s\n" line each; after flattening, every
  // instruction from the entry on, "%d+ %s\n" for all but the last of a
  // list.
  std::string Dump();
  std::string DumpUnanchored();

  // A program matching any of the alternatives of re, each ending in a
  // kRegexpHaveMatch node, for many-match DFA searches; null when it would
  // not fit in options.max_mem() or its DFA has no room to run (set
  // matching has no other engine). Consumes one reference of re.
  static Prog* CompileSet(const RGX::Options& options, RGX::Anchor anchor, Regexp* re);

  // DFA search (dfa_search.cc). Whether text (inside context, whose bytes
  // beyond the text decide the assertions at its edges) has a match; match,
  // when not null, gets [text start, match end) for a forward program and
  // [match start, text end) for a reversed one. *failed is set, and the
  // result is false, when the DFA ran out of memory: the caller must fall
  // back to another engine. matches gets a many-match search's pattern
  // ids. Any number of threads may search at once.
  bool SearchDFA(StringPiece text, StringPiece context, Anchor anchor,
                 MatchKind kind, StringPiece* match, bool* failed,
                 std::vector<int>* matches);
  // The DFA of a kind, built on first use.
  DFA* GetDFA(MatchKind kind);
  // Builds every reachable state of a DFA; their number.
  int BuildEntireDFA(MatchKind kind);
  // Strings min <= max bounding every match's first maxlen bytes; false
  // when none can be given.
  bool PossibleMatchRange(std::string* min, std::string* max, int maxlen);

  // NFA search with submatches (nfa.cc): match[i] gets group i for
  // i < nmatch; groups that did not take part are null views.
  bool SearchNFA(StringPiece text, StringPiece context, Anchor anchor,
                 MatchKind kind, StringPiece* match, int nmatch);
  // For each instruction that starts a byte step, the number of byte
  // ranges reachable from it without reading; fanout->max_size() must be
  // size().
  void Fanout(SparseArray<int>* fanout);

  // Backtracking search bounded by a visited bitmap of size() x
  // (text size + 1) bits (bitstate.cc).
  bool SearchBitState(StringPiece text, StringPiece context, Anchor anchor,
                      MatchKind kind, StringPiece* match, int nmatch);

  // Whether every anchored match can be followed by reading each byte once
  // with one set of registers; builds the tables the first time (before
  // the program is shared). SearchOnePass needs an anchored search and
  // nmatch <= 5 (onepass.cc).
  bool IsOnePass();
  bool SearchOnePass(StringPiece text, StringPiece context, Anchor anchor,
                     MatchKind kind, StringPiece* match, int nmatch);

  // Word bytes: A-Z, a-z, 0-9 and _.
  static bool IsWordChar(uint8 c) {
    return ('A' <= c && c <= 'Z') || ('a' <= c && c <= 'z') ||
           ('0' <= c && c <= '9') || c == '_';
  }

  // The EmptyOp flags that hold at p, a position within text (its end
  // included).
  static uint32 EmptyFlags(StringPiece text, const char* p);

 private:
  void MarkRoots(SparseArray<int>* rootmap, SparseSet* reachable,
                 std::vector<int>* stk);
  void EmitList(int root, SparseArray<int>* rootmap, std::vector<Inst>* flat,
                SparseSet* reachable, std::vector<int>* stk);

  bool anchor_start_;
  bool anchor_end_;
  bool reversed_;
  bool did_flatten_;

  int start_;
  int start_unanchored_;
  int size_;
  int byte_range_count_;
  int bytemap_range_;
  int flags_;

  std::unique_ptr<Inst[]> inst_;

  int64 dfa_mem_;  // bytes the DFAs may use

  Bitmap<256> byterange_;
  uint8 bytemap_[256];
  std::unique_ptr<uint8[]> unbytemap_;

  // The two DFAs, built on first use under dfa_mutex_; deleted through
  // dfa_deleter_ (set once a DFA exists).
  Mutex dfa_mutex_;
  std::atomic<DFA*> dfa_first_;    // kFirstMatch and kManyMatch
  std::atomic<DFA*> dfa_longest_;  // kLongestMatch and kFullMatch
  void (*dfa_deleter_)(std::atomic<DFA*>*);

  // One-pass tables: nodes of onepass_statesize_ bytes; onepass_start_ is
  // null when the program is not one-pass.
  bool did_onepass_;
  std::unique_ptr<uint8[]> onepass_nodes_;
  uint8* onepass_start_;
  int onepass_statesize_;
};

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_PROG_H_
