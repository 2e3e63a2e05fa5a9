// The lexer of schema and message text: splits a zero-copy input stream into
// identifiers, numbers, quoted strings and one-byte symbols with their
// 0-based line and column, optionally sorting comments between tokens, and
// reports every lexical error to an ErrorCollector without stopping. Static
// helpers turn token text into values.
//
//   io::ArrayInputStream input(text.data(), text.size());
//   Collector errors;  // an io::ErrorCollector
//   io::Tokenizer tokenizer(&input, &errors);
//   while (tokenizer.Next()) Use(tokenizer.current());
//
// A tokenizer belongs to one thread at a time; the static helpers and free
// functions keep no state and run on any thread.

#ifndef NET_PROTO2_IO_PUBLIC_TOKENIZER_H_
#define NET_PROTO2_IO_PUBLIC_TOKENIZER_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace proto2 {
namespace io {

class ZeroCopyInputStream;

// Receives parse errors by 0-based line and column.
class ErrorCollector {
 public:
  ErrorCollector() = default;
  virtual ~ErrorCollector();
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  virtual void AddError(int line, int column, const std::string& message) = 0;
  virtual void AddWarning(int line, int column, const std::string& message);
};

class Tokenizer {
 public:
  enum TokenType {
    kTokenStart,       // before the first token
    kTokenEnd,         // end of input
    kTokenIdentifier,  // a letter or '_', then letters, digits and '_'
    kTokenInteger,     // decimal, octal (leading 0) or hex (0x), as written
    kTokenFloat,       // digits with a point and/or exponent, optional f
    kTokenString,      // the quoted literal as written, escapes undecoded
    kTokenSymbol,      // one byte that starts no other kind
  };

  struct Token {
    TokenType type = kTokenStart;
    std::string text;  // the bytes as they stand in the input
    int line = 0;
    int column = 0;      // of the first byte; a tab advances to a multiple of 8
    int end_column = 0;  // just past the last byte
  };

  enum CommentStyle {
    kSlashSlashComments,  // "//" line and "/*" block comments
    kHashComments,        // "#" line comments only
  };

  // Neither is owned; both must outlive the tokenizer. Reads the first block.
  Tokenizer(ZeroCopyInputStream* input, ErrorCollector* error_collector);
  // Hands the unread part of the current block back to the stream.
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  const Token& current() const { return current_; }
  const Token& previous() const { return previous_; }

  // Reads the next token; false at the end of input (kTokenEnd).
  bool Next();
  // Next(), also giving the comment trailing the previous token's line, the
  // comment blocks attached to neither token and the comment leading the new
  // one. Each output may be null; each other one is cleared first.
  bool NextWithComments(std::string* prev_trailing_comments,
                        std::vector<std::string>* detached_comments,
                        std::string* next_leading_comments);

  // Options; each applies from the next byte scanned.
  void set_allow_f_after_float(bool value) { allow_f_after_float_ = value; }
  void set_comment_style(CommentStyle style) { comment_style_ = style; }
  void set_require_space_after_number(bool value) { require_space_after_number_ = value; }
  void set_allow_multiline_strings(bool value) { allow_multiline_strings_ = value; }

  // The value of integer token text in base 8, 10 or 16; false when it has a
  // digit foreign to its base or exceeds max_value (output then untouched).
  static bool ParseInteger(const std::string& text, uint64_t max_value, uint64_t* output);
  // The value of float token text (a trailing f is allowed). Fatal for text
  // the tokenizer could not have produced as a float.
  static double ParseFloat(const std::string& text);
  // Decodes string token text (quotes and escapes) onto the end of *output,
  // \u and \U escapes as UTF-8. Fatal for empty text.
  static void ParseStringAppend(const std::string& text, std::string* output);
  // Non-empty, a letter or underscore first, then letters, digits and
  // underscores.
  static bool IsIdentifier(const std::string& text);

 private:
  enum NextCommentStatus { kLineComment, kBlockComment, kSlashNotComment, kNoComment };
  class CommentCollector;

  void NextChar();
  void Refresh();
  void RecordTo(std::string* target);
  void StopRecording();
  void StartToken();
  void EndToken();
  void AddError(const std::string& message);

  void ConsumeString(char delimiter);
  TokenType ConsumeNumber(bool started_with_zero, bool started_with_dot);
  void ConsumeLineComment(std::string* content);
  void ConsumeBlockComment(std::string* content);
  NextCommentStatus TryConsumeCommentStart();

  bool TryConsume(char c);
  template <typename CharClass>
  bool LookingAt() const;
  template <typename CharClass>
  bool TryConsumeOne();
  template <typename CharClass>
  void ConsumeZeroOrMore();
  template <typename CharClass>
  void ConsumeOneOrMore(const char* error);

  Token current_;
  Token previous_;

  ZeroCopyInputStream* const input_;
  ErrorCollector* const error_collector_;

  char current_char_ = '\0';  // 0 at the end of input
  const char* buffer_ = nullptr;
  int buffer_size_ = 0;
  int buffer_pos_ = 0;
  bool read_error_ = false;  // the stream has no more data; never clears

  int line_ = 0;
  int column_ = 0;

  std::string* record_target_ = nullptr;
  int record_start_ = -1;  // in the current block; -1 when not recording

  bool allow_f_after_float_ = false;
  CommentStyle comment_style_ = kSlashSlashComments;
  bool require_space_after_number_ = true;
  bool allow_multiline_strings_ = false;
};

// strtod with '.' as the radix whatever locale the process has set (a JVM
// may have set one with ','). `end`, when given, receives where the
// conversion stopped.
double NoLocaleStrtod(const char* text, char** end);

// The nearest float; values beyond the float range become infinities.
float SafeDoubleToFloat(double value);

}  // namespace io
}  // namespace proto2

#endif  // NET_PROTO2_IO_PUBLIC_TOKENIZER_H_
