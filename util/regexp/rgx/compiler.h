// rgx::Compiler: turns a parsed regular expression into a program. The
// tree is simplified, a leading start-of-text and a trailing end-of-text
// anchor become program flags, and a bottom-up walk builds one fragment of
// instructions per node; character classes become byte-range automata for
// UTF-8 or Latin-1 text. The instruction count is bounded by a memory
// budget: running out makes the compile fail with no program.
//
// Callers use Regexp::CompileToProg and Regexp::CompileToReverseProg; this
// header is for the compiler's own files. A compiler serves one compile on
// one thread; different compiles may run at once.
#ifndef UTIL_REGEXP_RGX_COMPILER_H_
#define UTIL_REGEXP_RGX_COMPILER_H_

#include <map>

#include "base/integral_types.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/walker-inl.h"

namespace rgx {

// A list of dangling exits threaded through the exits themselves: p >> 1
// is an instruction id, p & 1 names its out (0) or out1 (1); 0 is empty.
struct PatchList {
  uint32 p;

  static PatchList Mk(uint32 p) { return PatchList{p}; }
  // The element after l.
  static PatchList Deref(Prog::Inst* inst0, PatchList l);
  // Stores val into every exit of l.
  static void Patch(Prog::Inst* inst0, PatchList l, uint32 val);
  // l1 followed by l2.
  static PatchList Append(Prog::Inst* inst0, PatchList l1, PatchList l2);
};

// A compiled piece: its entry (0 = cannot match) and its dangling exits.
struct Frag {
  uint32 begin;
  PatchList end;

  Frag() : begin(0), end{0} {}
  Frag(uint32 begin, PatchList end) : begin(begin), end(end) {}
};

class Compiler : public Regexp::Walker<Frag> {
 public:
  // Anchoring of a set compile's patterns (same values as RGX::Anchor).
  enum SetAnchor { kAnchorNone = 0, kAnchorStart, kAnchorBoth };

  Compiler();
  ~Compiler() override;

  // A new program for re, or null when it would not fit in max_mem.
  static Prog* Compile(Regexp* re, bool reversed, int64 max_mem);

  // A program matching any of the alternatives of re (each ending in a
  // kRegexpHaveMatch node), or null; consumes one reference of re.
  static Prog* CompileSet(Regexp::ParseFlags flags, int64 max_mem,
                          SetAnchor anchor, Regexp* re);

  Frag PreVisit(Regexp* re, Frag parent_arg, bool* stop) override;
  Frag PostVisit(Regexp* re, Frag parent_arg, Frag pre_arg, Frag* child_args,
                 int nchild_args) override;
  Frag ShortVisit(Regexp* re, Frag parent_arg) override;
  Frag Copy(Frag arg) override;

  // Fragment builders; each gives the no-match fragment once allocation
  // fails.
  Frag NoMatch() { return Frag(); }
  Frag Cat(Frag a, Frag b);
  Frag Alt(Frag a, Frag b);
  Frag Star(Frag a, bool nongreedy);
  Frag Plus(Frag a, bool nongreedy);
  Frag Quest(Frag a, bool nongreedy);
  Frag Nop();
  Frag ByteRange(int lo, int hi, bool foldcase);
  Frag Match(int32 id);
  Frag EmptyWidth(EmptyOp op);
  Frag Capture(Frag a, int n);
  Frag Literal(Rune r, bool foldcase);
  Frag DotStar();

  // Character classes: a class is begun, its rune ranges added, and the
  // alternation of all their byte sequences ended.
  void BeginRange();
  void AddRuneRange(Rune lo, Rune hi, bool foldcase);
  Frag EndRange();

 private:
  enum Encoding { kEncodingUTF8 = 1, kEncodingLatin1 };

  void Setup(Regexp::ParseFlags flags, int64 max_mem, SetAnchor anchor);
  Prog* Finish();

  // The id of the first of n new instructions, or -1 (the compile fails).
  int AllocInst(int n);
  void Trim();

  void AddRuneRangeLatin1(Rune lo, Rune hi, bool foldcase);
  void AddRuneRangeUTF8(Rune lo, Rune hi, bool foldcase);
  void Add_80_10ffff();
  int UncachedRuneByteSuffix(uint8 lo, uint8 hi, bool foldcase, int next);
  int CachedRuneByteSuffix(uint8 lo, uint8 hi, bool foldcase, int next);
  bool IsCachedRuneByteSuffix(int id);
  void AddSuffix(int id);
  int AddSuffixRecursive(int root, int id);
  Frag FindByteRange(int root, int id);
  bool ByteRangeEqual(int id1, int id2);

  Frag CharClassFrag(Regexp* re);

  Prog* prog_;
  bool failed_;
  Encoding encoding_;
  bool reversed_;
  int max_ninst_;
  Prog::Inst* inst_;
  int inst_len_;
  int inst_cap_;
  int64 max_mem_;
  std::map<uint64, int> rune_cache_;
  Frag rune_range_;
  SetAnchor anchor_;
};

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_COMPILER_H_
