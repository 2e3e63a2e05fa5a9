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

class Scanner : public rgx::scanner_internal::SkippingScanner<RE> {
 public:
  Scanner();
  explicit Scanner(const std::string& input);  // scans a copy
  Scanner(const char* p, int len);             // the bytes must outlive it

  bool LookingAt(const RE& re) const;
  // Consumes a match of re at the read position, filling up to three
  // arguments, then skips.
  bool Consume(const RE& re, const RE::Arg& arg0 = RE::no_more_args,
               const RE::Arg& arg1 = RE::no_more_args, const RE::Arg& arg2 = RE::no_more_args);
};

#endif  // UTIL_REGEXP_RGX_RE_SCANNER_H_
