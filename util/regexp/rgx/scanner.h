// Scanners tokenize a text with regular expressions: a scanner keeps a
// read position, consumes a token when a pattern matches there (filling
// typed capture arguments), and after each token skips whatever a skip
// pattern matches (white space, comments). It reports the line and column
// of the position and can keep the skipped text for later.
//
//   rgx::Scanner s(text);
//   s.SetSkipExpression("\\s+");
//   std::string name;
//   int value;
//   while (rgx::Scanner::Consume(&s, assignment_re, &name, &value)) ...
//
// rgx::Scanner works with RGX; the twin Scanner (re_scanner.h) with RE.
// A scanner belongs to one thread; skip patterns it borrows are only read.
#ifndef UTIL_REGEXP_RGX_SCANNER_H_
#define UTIL_REGEXP_RGX_SCANNER_H_

#include <string>
#include <vector>

#include "strings/stringpiece.h"
#include "util/regexp/rgx/rgx.h"
#include "util/vorl/variadic_function.h"

namespace rgx {
namespace scanner_internal {

// The input, the read position and the saved comments of a scanner.
class ScannerText {
 public:
  ScannerText(const ScannerText&) = delete;
  ScannerText& operator=(const ScannerText&) = delete;

  // 1-based line and column of the read position; bytes consumed.
  int LineNumber() const;
  int ColumnNumber() const;
  int Offset() const;
  // The line holding the read position (the line a newline ends, when the
  // position is on it), without its newline.
  std::string CurrentLine() const;

  bool LookingAtChar(char c) const;

  // Whether skipped text is kept.
  void set_save_comments(bool b) { save_comments_ = b; }

  // Appends the kept views lying within offsets [start, end].
  void GetComments(int start, int end, std::vector<StringPiece>* out) const;
  // Appends the kept views not handed out yet.
  void GetNextComments(std::vector<StringPiece>* out);

 protected:
  ScannerText();
  ~ScannerText();

  void Initialize(StringPiece input);
  // Records the bytes skipped since start, when comments are kept.
  void SaveSkipped(const char* start);

  std::string data_;     // the copy of a string input
  StringPiece buffer_;   // the whole input
  StringPiece input_;    // not yet consumed; a suffix of buffer_
  bool should_skip_;
  bool save_comments_;
  std::vector<StringPiece>* comments_;
  int comments_offset_;
};

// The skipping both scanners share, for the pattern class Pattern (RGX, or
// the RE of re_scanner.h); its members are built for those two only.
template <typename Pattern>
class SkippingScanner : public ScannerText {
 public:
  // Whether a skip pattern applies as long as it matches, or once.
  enum RepeatMode { kSkipAllMatches = 0, kSkipFirstMatch = 1 };

  void Initialize(StringPiece input);

  // Skipping: an owned pattern built from text (null: no skipping), applied
  // as often as it matches (SetSkipExpression) or once (Skip); a borrowed
  // one; or white space and C++ comments. Each skips at once.
  void SetSkipExpression(const char* re);
  void Skip(const char* re);
  void SetSkipRE(const Pattern* re);
  void SkipCXXComments();
  // Both need a skip pattern.
  void DisableSkip();
  void EnableSkip();

  bool ConsumeChar(char c);

 protected:
  SkippingScanner();
  ~SkippingScanner();

  // Skips from the read position, when skipping is on, after a token.
  void SkipAfterToken() {
    if (should_skip_) ConsumeSkip();
  }

 private:
  void InternalSetSkipRE(const Pattern* re, bool owned, RepeatMode mode);
  void ConsumeSkip();

  const Pattern* skip_;
  RepeatMode skip_mode_;
  bool delete_skip_;
};

}  // namespace scanner_internal

class Scanner : public scanner_internal::SkippingScanner<RGX> {
 public:
  Scanner();
  explicit Scanner(const std::string& input);  // scans a copy
  Scanner(const char* p, int len);             // the bytes must outlive it

  // Whether re matches at the read position; consumes nothing.
  bool LookingAt(const RGX& re) const;

  // Consumes a match of re at the read position, parsing groups into
  // args, then skips. A failed match or parse consumes nothing.
  static bool ConsumeN(Scanner* s, const RGX& re, const RGX::Arg* const args[], int n);
  static const vorl::VariadicFunction2<bool, Scanner*, const RGX&, RGX::Arg,
                                       Scanner::ConsumeN>
      Consume;
};

// White space, a // comment with its newline, or a /* */ comment.
extern LazyRGX cxx_comments_re;

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_SCANNER_H_
