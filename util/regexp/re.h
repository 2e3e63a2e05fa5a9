// RE: the older regular-expression class, for callers that need
// Perl-compatible backtracking semantics. It compiles a pattern with PCRE
// and offers full and partial matching with typed capture arguments,
// consuming matches from the front of a text, replacement with \0..\9
// rewrites, extraction and quoting.
//
//   RE re("(\\w+):(\\d+)");
//   std::string host;
//   int port;
//   if (RE::FullMatch("example:80", re, &host, &port)) ...
//
//   StringPiece input(text);
//   std::string word;
//   while (RE::FindAndConsume(&input, RE("(\\w+)"), &word)) ...
//
// Unlike the RGX engine there is no linear-time guarantee: every match runs
// under a match limit and a recursion (stack) limit, from RE_Options or
// the flags regexp_match_limit and regexp_stack_limit. A match that hits a
// limit counts as no match and raises a flag that stays set until
// ClearHitLimit(). A pattern that fails to compile gives an object whose
// matches all fail and whose error() says why; nothing throws or aborts.
//
// Matching is const and thread-safe; construction and destruction need
// exclusive access.
#ifndef UTIL_REGEXP_RE_H_
#define UTIL_REGEXP_RE_H_

#include <cstddef>
#include <string>

#include "base/atomicops.h"
#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "strings/stringpiece.h"

DECLARE_int32(regexp_stack_limit);
DECLARE_int32(regexp_match_limit);

struct real_pcre;  // PCRE's compiled pattern

// Options of an RE: the option bits (only RE::UTF8 is accepted), the match
// and stack limits (0 or less: the flags' values) and whether errors are
// logged.
class RE_Options {
 public:
  RE_Options()
      : option_(0), match_limit_(0), stack_limit_(0), report_errors_(true) {}
  explicit RE_Options(int option)
      : option_(option), match_limit_(0), stack_limit_(0), report_errors_(true) {}

  int option() const { return option_; }
  RE_Options& set_option(int option) {
    option_ = option;
    return *this;
  }
  // The most backtracking steps of one match.
  int match_limit() const { return match_limit_; }
  RE_Options& set_match_limit(int limit) {
    match_limit_ = limit;
    return *this;
  }
  // The stack, in bytes, one match may use.
  int stack_limit() const { return stack_limit_; }
  RE_Options& set_stack_limit(int limit) {
    stack_limit_ = limit;
    return *this;
  }
  bool report_errors() const { return report_errors_; }
  RE_Options& set_report_errors(bool report) {
    report_errors_ = report;
    return *this;
  }

 private:
  int32 option_;
  int32 match_limit_;
  int32 stack_limit_;
  bool report_errors_;
};

class RE {
 public:
  // Option bits.
  typedef int Option;
  // The pattern and the texts are UTF-8.
  static constexpr Option UTF8 = 0x0800;

  enum Anchor {
    UNANCHORED,    // the match may start anywhere
    ANCHOR_START,  // the match starts at the text's start
    ANCHOR_BOTH,   // the match is the whole text
  };

  // A typed capture destination: a pointer to the caller's variable and a
  // function that parses a captured group's bytes into it. The parsers are
  // strict: the whole capture must be used, numbers must fit their type,
  // integers refuse leading white space. A group that did not take part in
  // the match reaches the parser as zero bytes. A null destination checks
  // without storing.
  class Arg {
   public:
    typedef bool (*Parser)(const char* text, int n, void* dest);

    // Skips a group: parses only when the destination is null.
    Arg() : arg_(nullptr), parser_(parse_null) {}
    Arg(void* p) : arg_(p), parser_(parse_null) {}  // NOLINT
    Arg(std::nullptr_t) : arg_(nullptr), parser_(parse_null) {}  // NOLINT
    // A destination with a parser of its own choice (parse_int_hex, ...).
    Arg(void* p, Parser parser) : arg_(p), parser_(parser) {}

#define RE_ARG_TYPE(type, parser) \
  Arg(type* p) : arg_(p), parser_(parser) {}  // NOLINT
    RE_ARG_TYPE(char, parse_char)
    RE_ARG_TYPE(unsigned char, parse_uchar)
    RE_ARG_TYPE(short, parse_short)
    RE_ARG_TYPE(unsigned short, parse_ushort)
    RE_ARG_TYPE(int, parse_int)
    RE_ARG_TYPE(unsigned int, parse_uint)
    RE_ARG_TYPE(long, parse_long)
    RE_ARG_TYPE(unsigned long, parse_ulong)
    RE_ARG_TYPE(long long, parse_longlong)
    RE_ARG_TYPE(unsigned long long, parse_ulonglong)
    RE_ARG_TYPE(float, parse_float)
    RE_ARG_TYPE(double, parse_double)
    RE_ARG_TYPE(std::string, parse_string)
    RE_ARG_TYPE(StringPiece, parse_stringpiece)
#undef RE_ARG_TYPE

    bool Parse(const char* text, int n) const { return parser_(text, n, arg_); }

    static bool parse_null(const char* text, int n, void* dest);
    static bool parse_char(const char* text, int n, void* dest);
    static bool parse_uchar(const char* text, int n, void* dest);
    static bool parse_float(const char* text, int n, void* dest);
    static bool parse_double(const char* text, int n, void* dest);
    static bool parse_string(const char* text, int n, void* dest);
    static bool parse_stringpiece(const char* text, int n, void* dest);

#define RE_ARG_INTEGER_PARSERS(name)                                        \
  static bool parse_##name##_radix(const char* text, int n, void* dest,     \
                                   int radix);                              \
  static bool parse_##name(const char* text, int n, void* dest);            \
  static bool parse_##name##_hex(const char* text, int n, void* dest);      \
  static bool parse_##name##_octal(const char* text, int n, void* dest);    \
  static bool parse_##name##_cradix(const char* text, int n, void* dest);
    RE_ARG_INTEGER_PARSERS(short)
    RE_ARG_INTEGER_PARSERS(ushort)
    RE_ARG_INTEGER_PARSERS(int)
    RE_ARG_INTEGER_PARSERS(uint)
    RE_ARG_INTEGER_PARSERS(long)
    RE_ARG_INTEGER_PARSERS(ulong)
    RE_ARG_INTEGER_PARSERS(longlong)
    RE_ARG_INTEGER_PARSERS(ulonglong)
#undef RE_ARG_INTEGER_PARSERS

   private:
    void* arg_;
    Parser parser_;
  };

  // Ends an argument list: the default of every argument slot.
  static const Arg no_more_args;

  // Compile at once, for whole-text and for unanchored matching.
  RE(const char* pattern);         // NOLINT
  RE(const std::string& pattern);  // NOLINT
  RE(const char* pattern, Option option);
  RE(const std::string& pattern, Option option);
  RE(const char* pattern, const RE_Options& options);
  RE(const std::string& pattern, const RE_Options& options);
  ~RE();

  RE(const RE&) = delete;
  RE& operator=(const RE&) = delete;

  const std::string& pattern() const { return pattern_; }
  // Empty when the pattern compiled; the first error otherwise.
  const std::string& error() const { return *error_; }

  // The match front ends take up to 16 arguments, filled from groups 1,
  // 2, ...: FullMatch matches the whole text, PartialMatch any part;
  // Consume matches at the front of *input and removes the match from it;
  // FindAndConsume matches anywhere and removes everything up to the
  // match's end. A pattern with fewer groups than arguments, or an
  // argument that does not parse, makes the match false.
#define RE_ARGS16                                                            \
  const Arg &a0 = no_more_args, const Arg &a1 = no_more_args,                \
  const Arg &a2 = no_more_args, const Arg &a3 = no_more_args,                \
  const Arg &a4 = no_more_args, const Arg &a5 = no_more_args,                \
  const Arg &a6 = no_more_args, const Arg &a7 = no_more_args,                \
  const Arg &a8 = no_more_args, const Arg &a9 = no_more_args,                \
  const Arg &a10 = no_more_args, const Arg &a11 = no_more_args,              \
  const Arg &a12 = no_more_args, const Arg &a13 = no_more_args,              \
  const Arg &a14 = no_more_args, const Arg &a15 = no_more_args
  struct FullMatchFunctor {
    bool operator()(const StringPiece& text, const RE& re, RE_ARGS16) const;
  };
  struct PartialMatchFunctor {
    bool operator()(const StringPiece& text, const RE& re, RE_ARGS16) const;
  };
  struct ConsumeFunctor {
    bool operator()(StringPiece* input, const RE& re, RE_ARGS16) const;
  };
  struct FindAndConsumeFunctor {
    bool operator()(StringPiece* input, const RE& re, RE_ARGS16) const;
  };
#undef RE_ARGS16
  static const FullMatchFunctor FullMatch;
  static const PartialMatchFunctor PartialMatch;
  static const ConsumeFunctor Consume;
  static const FindAndConsumeFunctor FindAndConsume;

  // Matches text under anchor; on success *consumed is the end offset of
  // the match and args[0..n-1] are filled from groups 1..n.
  bool DoMatch(const StringPiece& text, Anchor anchor, int* consumed,
               const Arg* const* args, int n) const;

  // Replaces the first match in *str by rewrite, where \0 is the whole
  // match, \1..\9 the groups and \\ a backslash. False when nothing matched
  // or the rewrite is bad (str unchanged).
  static bool Replace(std::string* str, const RE& re, const StringPiece& rewrite);
  // Replaces every non-overlapping match; returns how many.
  static int GlobalReplace(std::string* str, const RE& re,
                           const StringPiece& rewrite);
  // Writes the rewrite of the first match of text into *out.
  static bool Extract(const StringPiece& text, const RE& re,
                      const StringPiece& rewrite, std::string* out);

  // The pattern that matches unquoted literally: letters, digits, _ and
  // bytes of 0x80 and above unchanged, NUL as \x00, every other byte after
  // a backslash.
  static std::string QuoteMeta(const StringPiece& unquoted);

  // Whether rewrite is well-formed and asks for no group beyond this
  // pattern's; *error says why not.
  bool CheckRewriteString(const StringPiece& rewrite, std::string* error) const;

  // The number of groups; -1 when the pattern did not compile.
  int NumberOfCapturingGroups() const;

  // Whether any match ran into a limit since construction or the last
  // ClearHitLimit().
  bool HitLimit() const;
  void ClearHitLimit();

 private:
  void Init(const std::string& pattern, const RE_Options& options);
  real_pcre* Compile(Anchor anchor);
  // One match attempt from startpos; the number of filled (start, end)
  // pairs of vec, 0 for no match.
  int TryMatch(const StringPiece& text, int startpos, Anchor anchor,
               bool empty_ok, int* vec, int vecsize) const;
  bool DoMatchImpl(const StringPiece& text, Anchor anchor, int* consumed,
                   const Arg* const* args, int n, int* vec, int vecsize) const;
  // Appends the rewrite of a match (veclen pairs in vec) to *out.
  bool Rewrite(std::string* out, const StringPiece& rewrite,
               const StringPiece& text, const int* vec, int veclen) const;

  std::string pattern_;
  int32 options_;
  real_pcre* re_full_;     // (?:pattern)\z, or null
  real_pcre* re_partial_;  // pattern, or null
  const std::string* error_;  // a shared empty string, or owned
  bool report_errors_;
  int32 match_limit_;
  int32 stack_limit_;
  mutable Atomic32 hit_limit_;  // 1 after a limit was hit; relaxed
};

#endif  // UTIL_REGEXP_RE_H_
