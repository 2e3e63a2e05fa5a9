// The parsed form of a regular expression: a tree of reference-counted
// rgx::Regexp nodes, each with an operation, the parse flags in force where
// it was written, its children and an operation-specific payload. The
// parser builds it (Regexp::Parse), the simplifier rewrites it, the printer
// turns it back into pattern text, and the compiler walks it into a program.
//
//   rgx::RegexpStatus status;
//   rgx::Regexp* re = rgx::Regexp::Parse("a(b|c)*", rgx::Regexp::LikePerl,
//                                        &status);
//   if (re == nullptr) LOG(ERROR) << status.Text();
//   ...
//   re->Decref();
//
// Every factory takes over the child references passed to it and returns a
// node holding one reference for the caller. Trees are shared freely
// through Incref; the last Decref destroys a node and, iteratively, every
// child whose count falls to zero. Nothing here recurses on the process
// stack, so arbitrarily deep trees are safe.
//
// Thread safety: node fields, the reference count included, are plain data;
// a tree is built, shared and released by one thread at a time. Walks that
// only read a tree (printing, counting) may run concurrently. The map that
// holds counts above 65534 is global and locked.
#ifndef UTIL_REGEXP_RGX_REGEXP_H_
#define UTIL_REGEXP_RGX_REGEXP_H_

#include <map>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/stringpiece.h"
#include "util/utf/utf.h"

namespace rgx {

// Operation of a node. The values are stored in 8 bits and shared with the
// compiler and the printer. kLeftParen and kVerticalBar only ever appear on
// the parser's stack.
enum RegexpOp {
  kRegexpNoMatch = 1,         // matches nothing
  kRegexpEmptyMatch,          // matches the empty string
  kRegexpLiteral,             // one rune
  kRegexpLiteralString,       // a sequence of runes
  kRegexpConcat,              // the children in sequence
  kRegexpAlternate,           // one of the children, leftmost preferred
  kRegexpStar,                // zero or more of the child
  kRegexpPlus,                // one or more of the child
  kRegexpQuest,               // zero or one of the child
  kRegexpRepeat,              // min to max of the child (max -1: unbounded)
  kRegexpCapture,             // capturing group
  kRegexpAnyChar,             // any character
  kRegexpAnyByte,             // any byte
  kRegexpBeginLine,           // beginning of a line
  kRegexpEndLine,             // end of a line
  kRegexpWordBoundary,        // word boundary
  kRegexpNoWordBoundary,      // not a word boundary
  kRegexpBeginText,           // beginning of the text
  kRegexpEndText,             // end of the text
  kRegexpCharClass,           // one character of a class
  kRegexpHaveMatch,           // a match has been found (many-match sets)
  kLeftParen = 22,            // parser stack: open group
  kVerticalBar = 23,          // parser stack: alternation bar
};

// Error codes of the parser; CodeText gives their texts.
enum RegexpStatusCode {
  kRegexpSuccess = 0,
  kRegexpInternalError,       // "unexpected error"
  kRegexpBadEscape,           // "invalid escape sequence"
  kRegexpBadCharClass,        // "invalid character class" (never produced)
  kRegexpBadCharRange,        // "invalid character class range"
  kRegexpMissingBracket,      // "missing ]"
  kRegexpMissingParen,        // "missing )"
  kRegexpTrailingBackslash,   // "trailing \"
  kRegexpRepeatArgument,      // "no argument for repetition operator"
  kRegexpRepeatSize,          // "invalid repetition size"
  kRegexpRepeatOp,            // "bad repetition operator"
  kRegexpBadPerlOp,           // "invalid perl operator"
  kRegexpBadUTF8,             // "invalid UTF-8"
  kRegexpBadNamedCapture,     // "invalid named capture group"
};

// The outcome of a parse: a code and the offending text. The argument is a
// view into the pattern, or into the scratch string the status owns (the
// UTF-8 copy of a Latin-1 pattern).
class RegexpStatus {
 public:
  RegexpStatus() : code_(kRegexpSuccess), tmp_(nullptr) {}
  ~RegexpStatus() { delete tmp_; }
  RegexpStatus(const RegexpStatus&) = delete;
  RegexpStatus& operator=(const RegexpStatus&) = delete;

  void set_code(RegexpStatusCode code) { code_ = code; }
  void set_error_arg(StringPiece error_arg) { error_arg_ = error_arg; }
  // Takes ownership of tmp, freeing the previous scratch string.
  void set_tmp(std::string* tmp) {
    delete tmp_;
    tmp_ = tmp;
  }
  RegexpStatusCode code() const { return code_; }
  StringPiece error_arg() const { return error_arg_; }
  bool ok() const { return code_ == kRegexpSuccess; }

  // Copies code and argument (not the scratch string).
  void Copy(const RegexpStatus& status) {
    code_ = status.code_;
    error_arg_ = status.error_arg_;
  }

  // The code's text; a code outside the table gives "unexpected error".
  static std::string CodeText(RegexpStatusCode code);
  // The code's text, followed by ": " and the argument when there is one.
  std::string Text() const;

 private:
  RegexpStatusCode code_;
  StringPiece error_arg_;
  std::string* tmp_;
};

class CharClass;
class CharClassBuilder;
class Prog;

class Regexp {
 public:
  // Parse flags, stored in 16 bits per node.
  enum ParseFlags {
    NoParseFlags = 0,
    FoldCase = 1 << 0,        // case-insensitive match
    Literal = 1 << 1,         // the whole pattern is a literal string
    ClassNL = 1 << 2,         // negated and named classes may match \n
    DotNL = 1 << 3,           // . matches \n
    OneLine = 1 << 4,         // ^ and $ only at the text's ends
    Latin1 = 1 << 5,          // pattern and text are Latin-1
    NonGreedy = 1 << 6,       // repetition prefers fewer repeats
    PerlClasses = 1 << 7,     // \d \s \w \D \S \W
    PerlB = 1 << 8,           // \b \B
    PerlX = 1 << 9,           // Perl extensions
    UnicodeGroups = 1 << 10,  // \p{...} \P{...}
    NeverNL = 1 << 11,        // never match \n, even if written
    NeverCapture = 1 << 12,   // plain parentheses do not capture
    LikePerl = ClassNL | OneLine | PerlClasses | PerlB | PerlX | UnicodeGroups,
    WasDollar = 1 << 15,      // kRegexpEndText written as $, not \z
    AllParseFlags = (1 << 16) - 1,
  };

  // Accessors. The payload accessors require the matching operation; any
  // other is a fatal programming error.
  RegexpOp op() { return static_cast<RegexpOp>(op_); }
  int nsub() { return nsub_; }
  bool simple() { return simple_ != 0; }
  ParseFlags parse_flags() { return static_cast<ParseFlags>(parse_flags_); }
  int Ref();  // the true reference count

  // The first child pointer; the array of all nsub() children.
  Regexp** sub() {
    if (nsub_ <= 1) return &subone_;
    return submany_;
  }

  int min();
  int max();
  Rune rune();
  int cap();
  const std::string* name();
  Rune* runes();
  int nrunes();
  CharClass* cc();
  CharClassBuilder* ccb();
  int match_id();

  Regexp* Incref();
  void Decref();

  // Parses pattern under flags: the root with one reference, or null with
  // status filled (a null status is replaced by a private one).
  static Regexp* Parse(StringPiece s, ParseFlags flags, RegexpStatus* status);

  // A new reference to the simplified form of this tree, or null.
  Regexp* Simplify();

  // Parses, simplifies and prints src into *dst; false with status set on
  // a parse or simplification failure.
  static bool SimplifyRegexp(StringPiece src, ParseFlags flags,
                             std::string* dst, RegexpStatus* status);

  // A new program for this tree, forward or reading the text backwards,
  // or null when it would not fit in max_mem bytes (0 or less: 100000
  // instructions and 2^20 bytes for the DFAs).
  Prog* CompileToProg(int64 max_mem);
  Prog* CompileToReverseProg(int64 max_mem);

  // The tree as pattern text (at most 100,000 nodes' worth, then
  // " [truncated]").
  std::string ToString();

  // The number of capture nodes.
  int NumCaptures();
  // Name -> index of the named groups (the first group of a name wins), or
  // null when there are none; the caller owns the map.
  std::map<std::string, int>* NamedCaptures();
  // Index -> name of the named groups, or null; the caller owns the map.
  std::map<int, std::string>* CaptureNames();

  // True when the tree means the same under PCRE's rules.
  bool MimicsPCRE();

  // For a concatenation that starts with one or more \A followed by a
  // literal or literal string: that literal's text (UTF-8, or Latin-1
  // bytes), its fold flag, and a new reference to the rest (an empty match
  // when nothing follows). False otherwise; the tree is unchanged.
  bool RequiredPrefix(std::string* prefix, bool* foldcase, Regexp** suffix);

  // Factories. Each consumes the references of its children.
  static Regexp* Plus(Regexp* sub, ParseFlags flags);
  static Regexp* Star(Regexp* sub, ParseFlags flags);
  static Regexp* Quest(Regexp* sub, ParseFlags flags);
  static Regexp* Concat(Regexp** subs, int nsubs, ParseFlags flags);
  static Regexp* Alternate(Regexp** subs, int nsubs, ParseFlags flags);
  static Regexp* AlternateNoFactor(Regexp** subs, int nsubs, ParseFlags flags);
  static Regexp* Capture(Regexp* sub, ParseFlags flags, int cap);
  static Regexp* Repeat(Regexp* sub, ParseFlags flags, int min, int max);
  static Regexp* NewLiteral(Rune rune, ParseFlags flags);
  static Regexp* NewCharClass(CharClass* cc, ParseFlags flags);
  static Regexp* LiteralString(Rune* runes, int nrunes, ParseFlags flags);
  static Regexp* HaveMatch(int match_id, ParseFlags flags);

  // Structural equality, without recursion.
  static bool Equal(Regexp* a, Regexp* b);

  // Alternation factoring: rewrites the n alternatives of subs (one
  // reference each) in place, factoring out common leading strings and
  // pieces, merging runs of literals and classes into one class and runs
  // of empty alternatives into one; returns the new count. The order of
  // alternatives and the language matched are kept. Nested factoring goes
  // at most maxdepth levels deep (8 for FactorAlternation).
  static int FactorAlternation(Regexp** subs, int nsubs, ParseFlags flags);
  static int FactorAlternationRecursive(Regexp** subs, int nsubs,
                                        ParseFlags flags, int maxdepth);

  // The walker framework of every whole-tree computation (walker-inl.h).
  template <typename T>
  class Walker;

  // Maximum number of children of one node; more are split into a tree of
  // nodes of the same operation.
  static constexpr int kMaxNsub = 65535;

 private:
  friend class CoalesceWalker;
  friend class SimplifyWalker;

  // The real count lives in the overflow map when ref_ is kRefOverflow.
  static constexpr uint16 kRefOverflow = 65535;
  static constexpr int kMaxRef = 65535;

  Regexp(RegexpOp op, ParseFlags parse_flags);
  ~Regexp();  // only Destroy and QuickDestroy delete nodes

  void Destroy();
  bool QuickDestroy();

  // Sets the child count, allocating the array when n > 1. n outside
  // 0..65535 is fatal.
  void AllocSub(int n);

  // Appends a rune to a kRegexpLiteralString.
  void AddRuneToString(Rune r);

  // Exchanges the entire contents of two nodes.
  void Swap(Regexp* that);

  // Whether this subtree is in simplified form.
  bool ComputeSimple();

  static Regexp* ConcatOrAlternate(RegexpOp op, Regexp** subs, int nsubs,
                                   ParseFlags flags, bool can_factor);

  // Helpers of factoring: the leading runes of re and their fold flag; the
  // same removed; the leading piece of re; the same removed (consuming and
  // returning a reference).
  static Rune* LeadingString(Regexp* re, int* nrune, ParseFlags* flags);
  static void RemoveLeadingString(Regexp* re, int n);
  static Regexp* LeadingRegexp(Regexp* re);
  static Regexp* RemoveLeadingRegexp(Regexp* re);

  // Parser state (parse_state.h).
  class ParseState;

  uint8 op_;
  uint8 simple_;
  uint16 parse_flags_;
  uint16 ref_;
  uint16 nsub_;
  union {
    Regexp** submany_;  // nsub_ > 1
    Regexp* subone_;    // nsub_ == 1
  };
  // Link of the parser's stack and of Destroy's explicit stack.
  Regexp* down_;

  union {
    struct {  // kRegexpRepeat
      int max_;
      int min_;
    };
    struct {  // kRegexpCapture, kLeftParen
      int cap_;
      std::string* name_;
    };
    struct {  // kRegexpLiteralString
      int nrunes_;
      Rune* runes_;
    };
    struct {  // kRegexpCharClass
      CharClass* cc_;
      CharClassBuilder* ccb_;
    };
    Rune rune_;      // kRegexpLiteral
    int match_id_;   // kRegexpHaveMatch
    void* the_union_[2];
  };

  DISALLOW_COPY_AND_ASSIGN(Regexp);
};

inline Regexp::ParseFlags operator|(Regexp::ParseFlags a, Regexp::ParseFlags b) {
  return static_cast<Regexp::ParseFlags>(static_cast<int>(a) | static_cast<int>(b));
}
inline Regexp::ParseFlags operator&(Regexp::ParseFlags a, Regexp::ParseFlags b) {
  return static_cast<Regexp::ParseFlags>(static_cast<int>(a) & static_cast<int>(b));
}
inline Regexp::ParseFlags operator^(Regexp::ParseFlags a, Regexp::ParseFlags b) {
  return static_cast<Regexp::ParseFlags>(static_cast<int>(a) ^ static_cast<int>(b));
}
inline Regexp::ParseFlags operator~(Regexp::ParseFlags a) {
  return static_cast<Regexp::ParseFlags>(~static_cast<int>(a) &
                                         Regexp::AllParseFlags);
}

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_REGEXP_H_
