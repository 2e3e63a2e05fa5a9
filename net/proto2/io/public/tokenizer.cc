#include "net/proto2/io/public/tokenizer.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <utility>

#include "base/c_locale.h"
#include "base/logging.h"
#include "net/proto2/io/public/zero_copy_stream.h"
#include "strings/escaping.h"

namespace proto2 {
namespace io {

namespace {

// Byte classes; no byte of 0x80 or above belongs to any of them.
struct Whitespace {
  static bool InClass(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
};
struct WhitespaceNoNewline {
  static bool InClass(char c) { return c == ' ' || (c >= '\t' && c <= '\r' && c != '\n'); }
};
struct Unprintable {
  static bool InClass(char c) { return c > '\0' && c < ' '; }
};
struct Digit {
  static bool InClass(char c) { return c >= '0' && c <= '9'; }
};
struct OctalDigit {
  static bool InClass(char c) { return c >= '0' && c <= '7'; }
};
struct HexDigit {
  static bool InClass(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
};
struct Letter {
  static bool InClass(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
};
struct Alphanumeric {
  static bool InClass(char c) { return Letter::InClass(c) || Digit::InClass(c); }
};
struct Escape {
  static bool InClass(char c) {
    switch (c) {
      case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v':
      case '\\': case '?': case '\'': case '"':
        return true;
      default:
        return false;
    }
  }
};

// 0-9, then a-z and A-Z as 10-35; -1 for anything else.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

char TranslateEscape(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '\\': return '\\';
    case '\'': return '\'';
    case '"': return '"';
    default: return '?';
  }
}

bool IsHeadSurrogate(uint32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsTrailSurrogate(uint32_t c) { return c >= 0xDC00 && c < 0xE000; }

// Exactly n hex digits of text from at; false when the text ends first. The
// tokenizer has already reported digits that are not hex.
bool ReadHexDigits(const std::string& text, size_t at, size_t n, uint32_t* value) {
  if (text.size() - at < n) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 16 + static_cast<uint32_t>(DigitValue(text[at + i]));
  *value = v;
  return true;
}

// The code point of the \u (4 digits) or \U (8 digits) escape whose letter
// is at text[at], joining a \u surrogate pair; *next is the index after the
// digits read.
bool FetchUnicodePoint(const std::string& text, size_t at, uint32_t* code_point, size_t* next) {
  const size_t length = text[at] == 'u' ? 4 : 8;
  size_t p = at + 1;
  uint32_t code;
  if (!ReadHexDigits(text, p, length, &code)) return false;
  p += length;
  uint32_t trail;
  if (IsHeadSurrogate(code) && text.size() - p >= 6 && text[p] == '\\' && text[p + 1] == 'u' &&
      ReadHexDigits(text, p + 2, 4, &trail) && IsTrailSurrogate(trail)) {
    code = 0x10000 + (((code - 0xD800) << 10) | (trail - 0xDC00));
    p += 6;
  }
  *code_point = code;
  *next = p;
  return true;
}

// Lone surrogates and values up to 0x1FFFFF are encoded as they are; larger
// values cannot be, and are written back as their escape.
void AppendUTF8(uint32_t code_point, std::string* output) {
  char bytes[4];
  int n;
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    n = 1;
  } else if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    n = 2;
  } else if (code_point < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    n = 3;
  } else if (code_point <= 0x1FFFFF) {
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    n = 4;
  } else {
    char escape[11];
    snprintf(escape, sizeof(escape), "\\U%08x", code_point);
    output->append(escape, 10);
    return;
  }
  output->append(bytes, n);
}

}  // namespace

ErrorCollector::~ErrorCollector() = default;

void ErrorCollector::AddWarning(int /*line*/, int /*column*/, const std::string& /*message*/) {}

Tokenizer::Tokenizer(ZeroCopyInputStream* input, ErrorCollector* error_collector)
    : input_(input), error_collector_(error_collector) {
  Refresh();
}

Tokenizer::~Tokenizer() {
  if (buffer_pos_ < buffer_size_) input_->BackUp(buffer_size_ - buffer_pos_);
}

// ---------------------------------------------------------------------------
// Reading bytes

void Tokenizer::NextChar() {
  if (current_char_ == '\n') {
    ++line_;
    column_ = 0;
  } else if (current_char_ == '\t') {
    column_ += 8 - column_ % 8;
  } else {
    ++column_;
  }
  ++buffer_pos_;
  if (buffer_pos_ < buffer_size_) {
    current_char_ = buffer_[buffer_pos_];
  } else {
    Refresh();
  }
}

void Tokenizer::Refresh() {
  if (read_error_) {
    current_char_ = '\0';
    return;
  }
  // Text being recorded would go with the block: keep what of it is here.
  if (record_target_ != nullptr && record_start_ < buffer_size_) {
    record_target_->append(buffer_ + record_start_, buffer_size_ - record_start_);
    record_start_ = 0;
  }
  const void* data = nullptr;
  int size = 0;
  do {
    if (!input_->Next(&data, &size)) {
      buffer_ = nullptr;
      buffer_size_ = 0;
      buffer_pos_ = 0;
      read_error_ = true;
      current_char_ = '\0';
      return;
    }
  } while (size == 0);
  buffer_ = static_cast<const char*>(data);
  buffer_size_ = size;
  buffer_pos_ = 0;
  current_char_ = buffer_[0];
}

void Tokenizer::RecordTo(std::string* target) {
  record_target_ = target;
  record_start_ = buffer_pos_;
}

void Tokenizer::StopRecording() {
  if (buffer_pos_ != record_start_) {
    record_target_->append(buffer_ + record_start_, buffer_pos_ - record_start_);
  }
  record_target_ = nullptr;
  record_start_ = -1;
}

void Tokenizer::StartToken() {
  current_.type = kTokenStart;
  current_.text.clear();
  current_.line = line_;
  current_.column = column_;
  RecordTo(&current_.text);
}

void Tokenizer::EndToken() {
  StopRecording();
  current_.end_column = column_;
}

void Tokenizer::AddError(const std::string& message) {
  error_collector_->AddError(line_, column_, message);
}

bool Tokenizer::TryConsume(char c) {
  if (current_char_ != c) return false;
  NextChar();
  return true;
}

template <typename CharClass>
bool Tokenizer::LookingAt() const {
  return CharClass::InClass(current_char_);
}

template <typename CharClass>
bool Tokenizer::TryConsumeOne() {
  if (!CharClass::InClass(current_char_)) return false;
  NextChar();
  return true;
}

template <typename CharClass>
void Tokenizer::ConsumeZeroOrMore() {
  while (CharClass::InClass(current_char_)) NextChar();
}

template <typename CharClass>
void Tokenizer::ConsumeOneOrMore(const char* error) {
  if (!CharClass::InClass(current_char_)) {
    AddError(error);
    return;
  }
  do {
    NextChar();
  } while (CharClass::InClass(current_char_));
}

// ---------------------------------------------------------------------------
// Tokens

void Tokenizer::ConsumeString(char delimiter) {
  while (true) {
    switch (current_char_) {
      case '\0':
        AddError("Unexpected end of string.");
        return;
      case '\n':
        if (!allow_multiline_strings_) {
          AddError("String literals cannot cross line boundaries.");
          return;
        }
        NextChar();
        break;
      case '\\':
        NextChar();
        if (TryConsumeOne<Escape>() || TryConsumeOne<OctalDigit>()) {
          // The rest of an octal escape reads as ordinary bytes.
        } else if (TryConsume('x')) {
          if (!TryConsumeOne<HexDigit>()) AddError("Expected hex digits for escape sequence.");
        } else if (TryConsume('u')) {
          for (int i = 0; i < 4; ++i) {
            if (!TryConsumeOne<HexDigit>()) {
              AddError("Expected four hex digits for \\u escape sequence.");
              break;
            }
          }
        } else if (TryConsume('U')) {
          // At most 0010ffff.
          bool fits = TryConsume('0') && TryConsume('0') && (TryConsume('0') || TryConsume('1'));
          for (int i = 0; fits && i < 5; ++i) fits = TryConsumeOne<HexDigit>();
          if (!fits) AddError("Expected eight hex digits up to 10ffff for \\U escape sequence");
        } else {
          AddError("Invalid escape sequence in string literal.");
        }
        break;
      default:
        if (current_char_ == delimiter) {
          NextChar();
          return;
        }
        NextChar();
        break;
    }
  }
}

Tokenizer::TokenType Tokenizer::ConsumeNumber(bool started_with_zero, bool started_with_dot) {
  bool is_float = false;
  if (started_with_zero && (TryConsume('x') || TryConsume('X'))) {
    ConsumeOneOrMore<HexDigit>("\"0x\" must be followed by hex digits.");
  } else if (started_with_zero && LookingAt<Digit>()) {
    ConsumeZeroOrMore<OctalDigit>();
    if (LookingAt<Digit>()) {
      AddError("Numbers starting with leading zero must be in octal.");
      ConsumeZeroOrMore<Digit>();
    }
  } else {
    if (started_with_dot) {
      is_float = true;
      ConsumeZeroOrMore<Digit>();
    } else {
      ConsumeZeroOrMore<Digit>();
      if (TryConsume('.')) {
        is_float = true;
        ConsumeZeroOrMore<Digit>();
      }
    }
    if (TryConsume('e') || TryConsume('E')) {
      is_float = true;
      if (!TryConsume('-')) TryConsume('+');
      ConsumeOneOrMore<Digit>("\"e\" must be followed by exponent.");
    }
    if (allow_f_after_float_ && (TryConsume('f') || TryConsume('F'))) is_float = true;
  }

  if (LookingAt<Letter>() && require_space_after_number_) {
    AddError("Need space between number and identifier.");
  } else if (current_char_ == '.') {
    AddError(is_float ? "Already saw decimal point or exponent; can't have another one."
                      : "Hex and octal numbers must be integers.");
  }
  return is_float ? kTokenFloat : kTokenInteger;
}

// ---------------------------------------------------------------------------
// Comments

void Tokenizer::ConsumeLineComment(std::string* content) {
  if (content != nullptr) RecordTo(content);
  while (current_char_ != '\0' && current_char_ != '\n') NextChar();
  TryConsume('\n');
  if (content != nullptr) StopRecording();
}

void Tokenizer::ConsumeBlockComment(std::string* content) {
  const int start_line = line_;
  const int start_column = column_ - 2;
  if (content != nullptr) RecordTo(content);
  while (true) {
    while (current_char_ != '\0' && current_char_ != '*' && current_char_ != '/' &&
           current_char_ != '\n') {
      NextChar();
    }
    if (TryConsume('\n')) {
      // Each continuation line loses its indentation and one leading '*'.
      if (content != nullptr) StopRecording();
      ConsumeZeroOrMore<WhitespaceNoNewline>();
      if (TryConsume('*') && TryConsume('/')) break;
      if (content != nullptr) RecordTo(content);
    } else if (TryConsume('*') && TryConsume('/')) {
      if (content != nullptr) {
        StopRecording();
        content->erase(content->size() - 2);
      }
      break;
    } else if (TryConsume('/') && current_char_ == '*') {
      AddError("\"/*\" inside block comment.  Block comments cannot be nested.");
    } else if (current_char_ == '\0') {
      AddError("End-of-file inside block comment.");
      error_collector_->AddError(start_line, start_column, "  Comment started here.");
      if (content != nullptr) StopRecording();
      break;
    }
  }
}

Tokenizer::NextCommentStatus Tokenizer::TryConsumeCommentStart() {
  if (comment_style_ == kSlashSlashComments && TryConsume('/')) {
    if (TryConsume('/')) return kLineComment;
    if (TryConsume('*')) return kBlockComment;
    // A slash of its own is a symbol token. The token it follows becomes
    // the previous one here too, as NextWithComments returns it directly.
    previous_ = current_;
    current_.type = kTokenSymbol;
    current_.text = "/";
    current_.line = line_;
    current_.column = column_ - 1;
    current_.end_column = column_;
    return kSlashNotComment;
  }
  if (comment_style_ == kHashComments && TryConsume('#')) return kLineComment;
  return kNoComment;
}

bool Tokenizer::Next() {
  previous_ = current_;
  while (!read_error_) {
    ConsumeZeroOrMore<Whitespace>();
    switch (TryConsumeCommentStart()) {
      case kLineComment:
        ConsumeLineComment(nullptr);
        continue;
      case kBlockComment:
        ConsumeBlockComment(nullptr);
        continue;
      case kSlashNotComment:
        return true;
      case kNoComment:
        break;
    }
    if (read_error_) break;

    if (LookingAt<Unprintable>() || current_char_ == '\0') {
      AddError("Invalid control characters encountered in text.");
      NextChar();
      // One error for the whole run; a 0 byte ends the run at the end of input.
      while (TryConsumeOne<Unprintable>() || (!read_error_ && TryConsume('\0'))) {
      }
      continue;
    }

    StartToken();
    if (TryConsumeOne<Letter>()) {
      ConsumeZeroOrMore<Alphanumeric>();
      current_.type = kTokenIdentifier;
    } else if (TryConsume('0')) {
      current_.type = ConsumeNumber(true, false);
    } else if (TryConsume('.')) {
      if (TryConsumeOne<Digit>()) {
        if (previous_.type == kTokenIdentifier && previous_.line == line_ &&
            previous_.end_column == current_.column) {
          error_collector_->AddError(line_, column_ - 2,
                                     "Need space between identifier and decimal point.");
        }
        current_.type = ConsumeNumber(false, true);
      } else {
        current_.type = kTokenSymbol;
      }
    } else if (TryConsumeOne<Digit>()) {
      current_.type = ConsumeNumber(false, false);
    } else if (current_char_ == '"' || current_char_ == '\'') {
      const char delimiter = current_char_;
      NextChar();
      ConsumeString(delimiter);
      current_.type = kTokenString;
    } else {
      if (static_cast<unsigned char>(current_char_) >= 0x80) {
        AddError("Interpreting non ascii codepoint " +
                 std::to_string(static_cast<unsigned char>(current_char_)) + ".");
      }
      NextChar();
      current_.type = kTokenSymbol;
    }
    EndToken();
    return true;
  }

  current_.type = kTokenEnd;
  current_.text.clear();
  current_.line = line_;
  current_.column = column_;
  current_.end_column = column_;
  return false;
}

// Sorts the comments met between two tokens into the caller's outputs.
class Tokenizer::CommentCollector {
 public:
  CommentCollector(std::string* prev_trailing_comments,
                   std::vector<std::string>* detached_comments,
                   std::string* next_leading_comments)
      : prev_trailing_comments_(prev_trailing_comments),
        detached_comments_(detached_comments),
        next_leading_comments_(next_leading_comments) {
    if (prev_trailing_comments_ != nullptr) prev_trailing_comments_->clear();
    if (detached_comments_ != nullptr) detached_comments_->clear();
    if (next_leading_comments_ != nullptr) next_leading_comments_->clear();
  }
  // What is still buffered leads the token just read.
  ~CommentCollector() {
    if (next_leading_comments_ != nullptr && has_comment_) next_leading_comments_->swap(buffer_);
  }

  // Consecutive line comments collect into one buffer.
  std::string* GetBufferForLineComment() {
    if (has_comment_ && !is_line_comment_) Flush();
    has_comment_ = true;
    is_line_comment_ = true;
    return &buffer_;
  }
  std::string* GetBufferForBlockComment() {
    if (has_comment_) Flush();
    has_comment_ = true;
    is_line_comment_ = false;
    return &buffer_;
  }
  void ClearBuffer() {
    buffer_.clear();
    has_comment_ = false;
  }
  void Flush() {
    if (!has_comment_) return;
    if (can_attach_to_prev_) {
      if (prev_trailing_comments_ != nullptr) prev_trailing_comments_->append(buffer_);
      can_attach_to_prev_ = false;
    } else if (detached_comments_ != nullptr) {
      detached_comments_->push_back(buffer_);
    }
    ClearBuffer();
  }
  void DetachFromPrev() { can_attach_to_prev_ = false; }

 private:
  std::string* const prev_trailing_comments_;
  std::vector<std::string>* const detached_comments_;
  std::string* const next_leading_comments_;
  std::string buffer_;
  bool has_comment_ = false;
  bool is_line_comment_ = false;
  bool can_attach_to_prev_ = true;
};

bool Tokenizer::NextWithComments(std::string* prev_trailing_comments,
                                 std::vector<std::string>* detached_comments,
                                 std::string* next_leading_comments) {
  CommentCollector collector(prev_trailing_comments, detached_comments, next_leading_comments);

  if (current_.type == kTokenStart) {
    // A leading 0xEF must open a UTF-8 byte-order mark, which is skipped.
    if (TryConsume('\xEF') && !(TryConsume('\xBB') && TryConsume('\xBF'))) {
      AddError("Proto file starts with 0xEF but not UTF-8 BOM. Only UTF-8 is accepted for proto file.");
      return false;
    }
    collector.DetachFromPrev();
  } else {
    // The rest of the previous token's line.
    ConsumeZeroOrMore<WhitespaceNoNewline>();
    switch (TryConsumeCommentStart()) {
      case kLineComment:
        ConsumeLineComment(collector.GetBufferForLineComment());
        collector.Flush();
        break;
      case kBlockComment:
        ConsumeBlockComment(collector.GetBufferForBlockComment());
        ConsumeZeroOrMore<WhitespaceNoNewline>();
        if (!TryConsume('\n')) {
          // Another token follows on the same line.
          collector.ClearBuffer();
          return Next();
        }
        collector.Flush();
        break;
      case kSlashNotComment:
        return true;
      case kNoComment:
        if (!TryConsume('\n')) return Next();
        break;
    }
  }

  while (true) {
    ConsumeZeroOrMore<WhitespaceNoNewline>();
    switch (TryConsumeCommentStart()) {
      case kLineComment:
        ConsumeLineComment(collector.GetBufferForLineComment());
        break;
      case kBlockComment:
        ConsumeBlockComment(collector.GetBufferForBlockComment());
        ConsumeZeroOrMore<WhitespaceNoNewline>();
        TryConsume('\n');
        break;
      case kSlashNotComment:
        return true;
      case kNoComment:
        if (TryConsume('\n')) {
          // A blank line: what came before belongs to neither token.
          collector.Flush();
          collector.DetachFromPrev();
        } else {
          const bool result = Next();
          // A comment before the end of a scope leads no token.
          if (!result || current_.text == "}" || current_.text == "]" || current_.text == ")") {
            collector.Flush();
          }
          return result;
        }
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Token values

bool Tokenizer::ParseInteger(const std::string& text, uint64_t max_value, uint64_t* output) {
  size_t at = 0;
  uint64_t base = 10;
  if (!text.empty() && text[0] == '0') {
    if (text.size() >= 2 && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      at = 2;
    } else {
      base = 8;
    }
  }
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = DigitValue(text[at]);
    if (digit < 0 || static_cast<uint64_t>(digit) >= base) return false;
    if (static_cast<uint64_t>(digit) > max_value || value > (max_value - digit) / base) return false;
    value = value * base + digit;
  }
  *output = value;
  return true;
}

double Tokenizer::ParseFloat(const std::string& text) {
  const char* start = text.c_str();
  char* end;
  const double value = NoLocaleStrtod(start, &end);
  // The remains of an exponent without digits, already reported.
  if (*end == 'e' || *end == 'E') {
    ++end;
    if (*end == '-' || *end == '+') ++end;
  }
  if (*end == 'f' || *end == 'F') ++end;
  LOG_IF(FATAL, static_cast<size_t>(end - start) != text.size() || *start == '-')
      << " Tokenizer::ParseFloat() passed text that could not have been tokenized as a float: "
      << strings::CEscape(text);
  return value;
}

void Tokenizer::ParseStringAppend(const std::string& text, std::string* output) {
  const size_t size = text.size();
  if (size == 0) {
    LOG(FATAL) << " Tokenizer::ParseStringAppend() passed text that could not have been "
                  "tokenized as a string: "
               << strings::CEscape(text);
    return;
  }
  if (output->capacity() < output->size() + size) output->reserve(output->size() + size);

  for (size_t i = 1; i < size; ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < size) {
      c = text[++i];
      if (OctalDigit::InClass(c)) {
        int code = DigitValue(c);
        for (int more = 0; more < 2 && i + 1 < size && OctalDigit::InClass(text[i + 1]); ++more) {
          code = code * 8 + DigitValue(text[++i]);
        }
        output->push_back(static_cast<char>(code & 0xFF));
      } else if (c == 'x') {
        int code = 0;
        for (int more = 0; more < 2 && i + 1 < size && HexDigit::InClass(text[i + 1]); ++more) {
          code = code * 16 + DigitValue(text[++i]);
        }
        output->push_back(static_cast<char>(code));
      } else if (c == 'u' || c == 'U') {
        uint32_t code_point;
        size_t next;
        if (FetchUnicodePoint(text, i, &code_point, &next)) {
          AppendUTF8(code_point, output);
          i = next - 1;
        } else {
          output->push_back(c);
        }
      } else {
        output->push_back(TranslateEscape(c));
      }
    } else if (c == text[0] && i + 1 == size) {
      // The closing quote.
    } else {
      output->push_back(c);
    }
  }
}

bool Tokenizer::IsIdentifier(const std::string& text) {
  if (text.empty() || !Letter::InClass(text[0])) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (!Alphanumeric::InClass(text[i])) return false;
  }
  return true;
}

double NoLocaleStrtod(const char* text, char** end) {
  // Converting in the C locale gives the value and stopping point that the
  // process locale would give with '.' as its radix.
  return strtod_l(text, end, base::CLocale());
}

float SafeDoubleToFloat(double value) {
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace io
}  // namespace proto2
