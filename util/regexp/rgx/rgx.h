// RGX: a regular expression compiled once and matched many times, from
// any number of threads, in time linear in the text. Construction parses
// the pattern, splits off a literal prefix every match begins with, and
// compiles the rest; a match checks the prefix, runs the DFA to find
// whether and where a match lies, and runs a submatch engine (one-pass,
// bit-state or NFA) only when group positions are wanted.
//
//   RGX re("(\\w+):(\\d+)");
//   std::string key;
//   int value;
//   if (RGX::FullMatch("port:80", re, &key, &value)) ...
//
// Errors never throw: a pattern that fails keeps its error code and text
// (and logs the failure unless the options are quiet); every match on it
// returns false.
//
// Thread safety: a constructed RGX is shared read-only; matching takes no
// lock of its own, and the parts built on first use (reverse program, group
// count and names) are built once.
#ifndef UTIL_REGEXP_RGX_RGX_H_
#define UTIL_REGEXP_RGX_RGX_H_

#include <stddef.h>

#include <atomic>
#include <map>
#include <string>

#include "base/integral_types.h"
#include "base/once.h"
#include "strings/stringpiece.h"
#include "util/vorl/variadic_function.h"

namespace rgx {
class Prog;
class Regexp;
}  // namespace rgx

class RGX {
 public:
  // Error codes; 0 and 2-13 are the parser's.
  enum ErrorCode {
    kErrorNone = 0,
    kErrorInternal,
    kErrorBadEscape,
    kErrorBadCharClass,
    kErrorBadCharRange,
    kErrorMissingBracket,
    kErrorMissingParen,
    kErrorTrailingBackslash,
    kErrorRepeatArgument,
    kErrorRepeatSize,
    kErrorRepeatOp,
    kErrorBadPerlOp,
    kErrorBadUTF8,
    kErrorBadNamedCapture,
    kErrorPatternTooLarge,  // a program would exceed its share of max_mem
  };

  // Option presets.
  enum CannedOptions {
    kCannedDefault = 0,
    kCannedLatin1 = 1,
    kCannedPosix = 2,  // POSIX syntax, leftmost-longest
    kCannedQuiet = 3,  // no error logging
  };

  // Where a match may lie within the searched range.
  enum Anchor {
    kAnchorNone = 0,   // anywhere
    kAnchorStart = 1,  // starting at the range's start
    kAnchorBoth = 2,   // covering the whole range
  };

  // Parsing and matching options, copied into each RGX.
  class Options {
   public:
    enum Encoding { kUtf8 = 1, kLatin1 = 2 };
    static constexpr int64 kDefaultMaxMem = 8 << 20;

    Options()
        : encoding_(kUtf8), posix_syntax_(false), longest_match_(false),
          log_errors_(true), max_mem_(kDefaultMaxMem), literal_(false),
          never_nl_(false), dot_nl_(false), never_capture_(false),
          case_sensitive_(true), perl_classes_(false), word_boundary_(false),
          one_line_(false) {}
    Options(CannedOptions canned);  // NOLINT

    Encoding encoding() const { return encoding_; }
    void set_encoding(Encoding e) { encoding_ = e; }
    bool utf8() const { return encoding_ == kUtf8; }
    void set_utf8(bool b) { encoding_ = b ? kUtf8 : kLatin1; }
    bool posix_syntax() const { return posix_syntax_; }
    void set_posix_syntax(bool b) { posix_syntax_ = b; }
    bool longest_match() const { return longest_match_; }
    void set_longest_match(bool b) { longest_match_ = b; }
    bool log_errors() const { return log_errors_; }
    void set_log_errors(bool b) { log_errors_ = b; }
    int64 max_mem() const { return max_mem_; }
    void set_max_mem(int64 m) { max_mem_ = m; }
    bool literal() const { return literal_; }
    void set_literal(bool b) { literal_ = b; }
    bool never_nl() const { return never_nl_; }
    void set_never_nl(bool b) { never_nl_ = b; }
    bool dot_nl() const { return dot_nl_; }
    void set_dot_nl(bool b) { dot_nl_ = b; }
    bool never_capture() const { return never_capture_; }
    void set_never_capture(bool b) { never_capture_ = b; }
    bool case_sensitive() const { return case_sensitive_; }
    void set_case_sensitive(bool b) { case_sensitive_ = b; }
    bool perl_classes() const { return perl_classes_; }
    void set_perl_classes(bool b) { perl_classes_ = b; }
    bool word_boundary() const { return word_boundary_; }
    void set_word_boundary(bool b) { word_boundary_ = b; }
    bool one_line() const { return one_line_; }
    void set_one_line(bool b) { one_line_ = b; }

    void Copy(const Options& src) { *this = src; }

    // The parser flags these options stand for.
    int ParseFlags() const;

   private:
    Encoding encoding_;
    bool posix_syntax_;
    bool longest_match_;
    bool log_errors_;
    int64 max_mem_;
    bool literal_;
    bool never_nl_;
    bool dot_nl_;
    bool never_capture_;
    bool case_sensitive_;
    bool perl_classes_;
    bool word_boundary_;
    bool one_line_;
  };

  // A destination for one captured group: a pointer and the function that
  // parses the group's bytes into it.
  class Arg;

  RGX(const char* pattern);         // NOLINT
  RGX(const std::string& pattern);  // NOLINT
  RGX(const StringPiece& pattern);  // NOLINT
  RGX(const StringPiece& pattern, const Options& options);
  ~RGX();

  RGX(const RGX&) = delete;
  RGX& operator=(const RGX&) = delete;

  bool ok() const { return error_code() == kErrorNone; }
  const std::string& pattern() const { return pattern_; }
  const std::string& error() const { return *error_.load(std::memory_order_acquire); }
  ErrorCode error_code() const {
    return static_cast<ErrorCode>(error_code_.load(std::memory_order_acquire));
  }
  // The fragment of the pattern a parse error is about.
  const std::string& error_arg() const { return error_arg_; }
  const Options& options() const { return options_; }

  // Instructions of the program; -1 without one.
  int ProgramSize() const;
  // A histogram of the program's fan-out: bucket b counts instructions
  // whose fan-out f has 2^(b-1) < f <= 2^b. The largest bucket, or -1.
  int ProgramFanout(std::map<int, int>* histogram) const;

  // Groups, not counting the whole match; -1 when the pattern failed.
  int NumberOfCapturingGroups() const;
  // Name -> index and index -> name of the named groups.
  const std::map<std::string, int>& NamedCapturingGroups() const;
  const std::map<int, std::string>& CapturingGroupNames() const;

  // Searches text[startpos, endpos) (the whole text stays context for ^,
  // $ and \b) and fills submatch[0..nsubmatch): [0] the whole match, [i]
  // group i; a group that did not take part is a null view.
  bool Match(const StringPiece& text, int startpos, int endpos, Anchor anchor,
             StringPiece* submatch, int nsubmatch) const;
  bool Match(const StringPiece& text, int startpos, Anchor anchor,
             StringPiece* submatch, int nsubmatch) const {
    return Match(text, startpos, static_cast<int>(text.size()), anchor, submatch, nsubmatch);
  }

  // The match front ends: groups 1..n are parsed into args[0..n). Consume
  // matches at the front of *input and FindAndConsume anywhere; both then
  // remove everything up to the match's end. Too few groups, or a group
  // that does not parse, makes the result false.
  static bool FullMatchN(const StringPiece& text, const RGX& re, const Arg* const args[],
                         int n);
  static bool PartialMatchN(const StringPiece& text, const RGX& re,
                            const Arg* const args[], int n);
  static bool ConsumeN(StringPiece* input, const RGX& re, const Arg* const args[], int n);
  static bool FindAndConsumeN(StringPiece* input, const RGX& re, const Arg* const args[],
                              int n);

  // The same with any number of arguments: RGX::FullMatch(text, re, &a, &b).
  static const vorl::VariadicFunction2<bool, const StringPiece&, const RGX&, Arg,
                                       RGX::FullMatchN>
      FullMatch;
  static const vorl::VariadicFunction2<bool, const StringPiece&, const RGX&, Arg,
                                       RGX::PartialMatchN>
      PartialMatch;
  static const vorl::VariadicFunction2<bool, StringPiece*, const RGX&, Arg, RGX::ConsumeN>
      Consume;
  static const vorl::VariadicFunction2<bool, StringPiece*, const RGX&, Arg,
                                       RGX::FindAndConsumeN>
      FindAndConsume;

  // The reversed program, built on first use; null when it would not fit
  // (the object then reports kErrorPatternTooLarge).
  rgx::Prog* ReverseProg() const;

  // Rewriting. A rewrite string refers to group d as a backslash and the
  // digit d, and to a backslash as two backslashes.
  //
  // Replaces the first match in *str; false when there is none.
  static bool Replace(std::string* str, const RGX& re, const StringPiece& rewrite);
  // Replaces every non-overlapping match; the number replaced.
  static int GlobalReplace(std::string* str, const RGX& re, const StringPiece& rewrite);
  // *out = the rewrite of the first match; false when there is none.
  static bool Extract(const StringPiece& text, const RGX& re, const StringPiece& rewrite,
                      std::string* out);
  // Appends the rewrite of vec[0..veclen) to *out; false (logged) on a bad
  // rewrite string.
  bool Rewrite(std::string* out, const StringPiece& rewrite, const StringPiece* vec,
               int veclen) const;
  // Whether rewrite is well formed and names no group beyond the pattern's.
  bool CheckRewriteString(const StringPiece& rewrite, std::string* error) const;
  // The largest group number rewrite names; 0 when none.
  static int MaxSubmatch(const StringPiece& rewrite);

  // unquoted with every byte that could mean something escaped, so that it
  // matches literally.
  static std::string QuoteMeta(const StringPiece& unquoted);

  // Strings min <= max such that every match's first maxlen bytes lie
  // between them; false when none can be given.
  bool PossibleMatchRange(std::string* min, std::string* max, int maxlen) const;

  // Integers in C syntax (0x... hexadecimal, 0... octal).
  static Arg CRadix(int* ptr);
  static Arg CRadix(unsigned int* ptr);
  static Arg CRadix(long long* ptr);           // NOLINT
  static Arg CRadix(unsigned long long* ptr);  // NOLINT

  // Stack room for the whole match and 16 groups.
  static constexpr int kSubmatchStackViews = 17;
  static constexpr int kOnePassSubmatchLimit = 5;
  static constexpr int kBitStateProgramLimit = 500;
  static constexpr int kBitStateBitLimit = 256 * 1024;

 private:
  void Init(const StringPiece& pattern, const Options& options);
  bool DoMatch(const StringPiece& text, Anchor anchor, int* consumed,
               const Arg* const args[], int n) const;
  // Sets the error of a failed reverse compile.
  void SetError(ErrorCode code, const std::string& text) const;

  static void InitReverseProg(const RGX* re);
  static void InitNumCaptures(const RGX* re);
  static void InitNamedGroups(const RGX* re);
  static void InitGroupNames(const RGX* re);

  std::string pattern_;
  Options options_;
  std::string required_prefix_;  // held in lower case when prefix_foldcase_
  bool prefix_foldcase_;
  rgx::Regexp* entire_regexp_;
  rgx::Regexp* suffix_regexp_;
  rgx::Prog* prog_;
  bool is_one_pass_;

  mutable rgx::Prog* reverse_prog_;
  mutable std::atomic<const std::string*> error_;  // the shared empty string when ok
  mutable std::atomic<int> error_code_;
  std::string error_arg_;
  mutable int num_captures_;
  mutable const std::map<std::string, int>* named_groups_;
  mutable const std::map<int, std::string>* group_names_;

  mutable TavrelOnceDynamic rprog_once_;
  mutable TavrelOnceDynamic num_captures_once_;
  mutable TavrelOnceDynamic named_groups_once_;
  mutable TavrelOnceDynamic group_names_once_;
};

class RGX::Arg {
 public:
  typedef bool (*Parser)(const char* text, int n, void* dest);

  Arg() : destination_(nullptr), parser_(parse_null) {}
  // A null destination skips its group; any other untyped one fails.
  Arg(void* p) : destination_(p), parser_(parse_null) {}            // NOLINT
  Arg(std::nullptr_t) : destination_(nullptr), parser_(parse_null) {}  // NOLINT
  Arg(int* p) : destination_(p), parser_(parse_int) {}                 // NOLINT
  Arg(unsigned int* p) : destination_(p), parser_(parse_uint) {}       // NOLINT
  Arg(long* p) : destination_(p), parser_(parse_long) {}               // NOLINT
  Arg(unsigned long* p) : destination_(p), parser_(parse_ulong) {}     // NOLINT
  Arg(long long* p) : destination_(p), parser_(parse_longlong) {}      // NOLINT
  Arg(std::string* p) : destination_(p), parser_(parse_string) {}      // NOLINT
  Arg(StringPiece* p) : destination_(p), parser_(parse_stringpiece) {}  // NOLINT
  Arg(float* p) : destination_(p), parser_(parse_float) {}             // NOLINT
  Arg(double* p) : destination_(p), parser_(parse_double) {}           // NOLINT
  // Any destination with a parser of its own (parse_int_hex, ...).
  template <typename T>
  Arg(T* p, Parser parser) : destination_(p), parser_(parser) {}

  bool Parse(const char* text, int n) const { return parser_(text, n, destination_); }

  static bool parse_null(const char* text, int n, void* dest);
  static bool parse_string(const char* text, int n, void* dest);
  static bool parse_stringpiece(const char* text, int n, void* dest);
  static bool parse_char(const char* text, int n, void* dest);
  static bool parse_uchar(const char* text, int n, void* dest);
  static bool parse_float(const char* text, int n, void* dest);
  static bool parse_double(const char* text, int n, void* dest);

#define RGX_INTEGER_PARSERS(name)                                                  \
  static bool parse_##name##_radix(const char* text, int n, void* dest, int radix); \
  static bool parse_##name(const char* text, int n, void* dest);                    \
  static bool parse_##name##_hex(const char* text, int n, void* dest);              \
  static bool parse_##name##_octal(const char* text, int n, void* dest);            \
  static bool parse_##name##_cradix(const char* text, int n, void* dest);
  RGX_INTEGER_PARSERS(short)
  RGX_INTEGER_PARSERS(ushort)
  RGX_INTEGER_PARSERS(int)
  RGX_INTEGER_PARSERS(uint)
  RGX_INTEGER_PARSERS(long)
  RGX_INTEGER_PARSERS(ulong)
  RGX_INTEGER_PARSERS(longlong)
  RGX_INTEGER_PARSERS(ulonglong)
#undef RGX_INTEGER_PARSERS

 private:
  static bool parse_double_float(const char* text, int n, bool is_float, void* dest);

  void* destination_;
  Parser parser_;
};

// An RGX built on first use, for patterns in static storage: a plain
// aggregate, complete before any initialiser runs.
//
//   static LazyRGX kWord = {"\\w+"};
//   if (RGX::FullMatch(s, *kWord)) ...
//
// Any number of threads may call get(); one RGX is built and never freed.
struct LazyRGX {
  const char* pattern_;
  RGX::CannedOptions options_;
  mutable TavrelOnceType once_;
  mutable RGX* ptr_;

  RGX* get() const;
  RGX& operator*() const { return *get(); }
  RGX* operator->() const { return get(); }

  static void Init(const LazyRGX* lazy);
};

#endif  // UTIL_REGEXP_RGX_RGX_H_
