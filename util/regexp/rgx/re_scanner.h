// Scanner: the twin of rgx::Scanner (scanner.h) for the older RE class. It
// tokenizes a text with RE patterns, skips between tokens, reports lines
// and columns and keeps skipped text exactly as rgx::Scanner does; Consume
// takes up to three arguments.
//
// A scanner belongs to one thread; skip patterns it borrows are only read.
#ifndef UTIL_REGEXP_RGX_RE_SCANNER_H_
#define UTIL_REGEXP_RGX_RE_SCANNER_H_

#include <string>

#include "strings/stringpiece.h"
#include "util/regexp/re.h"
#include "util/regexp/rgx/scanner.h"

class Scanner : public rgx::scanner_internal::ScannerText {
 public:
  enum RepeatMode { kSkipAllMatches = 0, kSkipFirstMatch = 1 };

  Scanner();
  explicit Scanner(const std::string& input);  // scans a copy
  Scanner(const char* p, int len);             // the bytes must outlive it
  ~Scanner();

  void Initialize(StringPiece input);

  void SetSkipExpression(const char* re);
  void Skip(const char* re);
  void SetSkipRE(const RE* re);
  void SkipCXXComments();
  void DisableSkip();
  void EnableSkip();

  bool LookingAt(const RE& re) const;
  bool ConsumeChar(char c);
  // Consumes a match of re at the read position, filling up to three
  // arguments, then skips.
  bool Consume(const RE& re, const RE::Arg& arg0 = RE::no_more_args,
               const RE::Arg& arg1 = RE::no_more_args, const RE::Arg& arg2 = RE::no_more_args);

 private:
  void InternalSetSkipRE(const RE* re, bool owned, RepeatMode mode);
  void ConsumeSkip();

  const RE* skip_;
  RepeatMode skip_mode_;
  bool delete_skip_;
};

#endif  // UTIL_REGEXP_RGX_RE_SCANNER_H_
