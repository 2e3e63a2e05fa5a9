// The parser's working state, shared by the pattern parser (parse.cc) and
// the character-class parser (parse_char_class.cc). Not part of the public
// interface: callers use Regexp::Parse.
//
// The state keeps a stack of pending nodes chained through their down
// links: finished pieces, the group marker kLeftParen and the alternation
// marker kVerticalBar. It collapses the stack into concatenations and
// alternations at '|', ')' and the end, so nesting costs heap memory, never
// process stack.
#ifndef UTIL_REGEXP_RGX_PARSE_STATE_H_
#define UTIL_REGEXP_RGX_PARSE_STATE_H_

#include "strings/stringpiece.h"
#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/regexp.h"
#include "util/utf/utf.h"

namespace rgx {

// The largest count of a counted repetition.
constexpr int kRepeatLimit = 1000;

// Results of the sub-parsers of bracket expressions and escapes.
enum SubParseResult {
  kSubParseDone,    // recognised and consumed
  kSubParseFailed,  // status set
  kSubParseNone,    // not this construct; nothing consumed
};

// Reads the rune at the front of *sp into *r and consumes it; returns its
// length, or -1 with kRegexpBadUTF8 in status for an invalid or incomplete
// sequence.
int StringPieceToRune(Rune* r, StringPiece* sp, RegexpStatus* status);

// Whether s is entirely valid UTF-8; sets kRegexpBadUTF8 otherwise.
bool IsValidUTF8(StringPiece s, RegexpStatus* status);

// Reads an escape at a backslash into *rp, refusing runes above rune_max.
bool ParseEscape(StringPiece* s, Rune* rp, RegexpStatus* status,
                 int rune_max);

class Regexp::ParseState {
 public:
  ParseState(ParseFlags flags, StringPiece whole_regexp, RegexpStatus* status);
  ~ParseState();

  ParseState(const ParseState&) = delete;
  ParseState& operator=(const ParseState&) = delete;

  ParseFlags flags() const { return flags_; }
  int rune_max() const { return rune_max_; }

  // Each returns false with the status set on failure.
  bool PushRegexp(Regexp* re);
  bool PushLiteral(Rune r);
  bool PushDot();
  bool PushCarat();
  bool PushDollar();
  bool PushWordBoundary(bool word);
  bool PushSimpleOp(RegexpOp op);
  // The operator *, + or ? (text s) over the top piece.
  bool PushRepeatOp(RegexpOp op, StringPiece s, bool nongreedy);
  // {min,max} (text s) over the top piece.
  bool PushRepetition(int min, int max, StringPiece s, bool nongreedy);

  static bool IsMarker(RegexpOp op) { return op >= kLeftParen; }

  // Opens a capturing group, named when name is not empty.
  bool DoLeftParen(StringPiece name);
  bool DoLeftParenNoCapture();
  bool DoVerticalBar();
  bool DoRightParen();
  // The root with one reference, or null with the status set.
  Regexp* DoFinish();

  // Reads '(?flags)', '(?flags:' or '(?P<name>' at the front of *s.
  bool ParsePerlFlags(StringPiece* s);

  // Reads a bracket expression at '[' into a class node that still holds
  // its builder.
  bool ParseCharClass(StringPiece* s, Regexp** out_re, RegexpStatus* status);
  bool ParseCCRange(StringPiece* s, RuneRange* rr, StringPiece whole_class,
                    RegexpStatus* status);
  bool ParseCCCharacter(StringPiece* s, Rune* rp, StringPiece whole_class,
                        RegexpStatus* status);

 private:
  void DoConcatenation();
  void DoAlternation();
  void DoCollapse(RegexpOp op);
  // Merges the two top literal pieces; see parse.cc.
  bool MaybeConcatString(int r, ParseFlags flags);
  // Clears the down link and turns a class builder into its class.
  Regexp* FinishRegexp(Regexp* re);

  ParseFlags flags_;
  StringPiece whole_regexp_;
  RegexpStatus* status_;
  Regexp* stacktop_;
  int ncap_;  // capturing groups opened so far
  int rune_max_;
};

// Named classes (unicode_groups.cc).
struct URange16 {
  uint16 lo;
  uint16 hi;
};

struct URange32 {
  Rune lo;
  Rune hi;
};

struct UGroup {
  const char* name;
  int sign;  // +1 for the class, -1 for its complement
  const URange16* r16;
  int nr16;
  const URange32* r32;
  int nr32;
};

extern const UGroup perl_groups[];
extern const int num_perl_groups;
extern const UGroup posix_groups[];
extern const int num_posix_groups;

// The group whose whole name is name, or null.
const UGroup* LookupPerlGroup(StringPiece name);
const UGroup* LookupPosixGroup(StringPiece name);

// Adds group g (sign +1) or its complement (sign -1) under parse_flags.
void AddUGroup(CharClassBuilder* cc, const UGroup* g, int sign,
               Regexp::ParseFlags parse_flags);

// '\d' and friends at the front of *s when PerlClasses is on: the group,
// with its two bytes consumed; else null.
const UGroup* MaybeParsePerlCCEscape(StringPiece* s,
                                     Regexp::ParseFlags parse_flags);

// '\p...' or '\P...' at the front of *s when UnicodeGroups is on.
SubParseResult ParseUnicodeGroup(StringPiece* s, Regexp::ParseFlags parse_flags,
                                 CharClassBuilder* cc, RegexpStatus* status);

// '[:name:]' at the front of *s.
SubParseResult ParseCCName(StringPiece* s, Regexp::ParseFlags parse_flags,
                           CharClassBuilder* cc, RegexpStatus* status);

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_PARSE_STATE_H_
