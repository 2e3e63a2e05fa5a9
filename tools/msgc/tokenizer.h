// Splits schema text into tokens: identifiers, integers, floats, quoted
// strings (unescaped) and single-character symbols, skipping blanks and
// "//" and "/* */" comments. Each token carries its 1-based line and
// column. A malformed token is reported to the error list and skipped.

#ifndef TOOLS_MSGC_TOKENIZER_H_
#define TOOLS_MSGC_TOKENIZER_H_

#include <string>
#include <string_view>

#include "tools/msgc/errors.h"
#include "tools/msgc/schema.h"

namespace msgc {

struct Token {
  enum Type { kEnd, kIdentifier, kInteger, kFloat, kString, kSymbol };
  Type type = kEnd;
  std::string text;  // strings: the unescaped bytes
  Position pos;
};

class Tokenizer {
 public:
  Tokenizer(std::string_view text, Errors* errors)
      : text_(text), errors_(errors) {}

  // The next token; kEnd at the end of the text, and from then on.
  Token Next();

 private:
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void Advance();
  void SkipBlanksAndComments();
  void ReadNumber(Token* token);
  void ReadString(Token* token);

  std::string_view text_;
  Errors* errors_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace msgc

#endif  // TOOLS_MSGC_TOKENIZER_H_
