#include "tools/msgc/tokenizer.h"

namespace msgc {
namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

void Tokenizer::Advance() {
  if (pos_ >= text_.size()) return;
  if (text_[pos_] == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  ++pos_;
}

void Tokenizer::SkipBlanksAndComments() {
  for (;;) {
    char c = Peek();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
        c == '\v') {
      Advance();
    } else if (c == '/' && Peek(1) == '/') {
      while (pos_ < text_.size() && Peek() != '\n') Advance();
    } else if (c == '/' && Peek(1) == '*') {
      Position start{line_, column_};
      Advance();
      Advance();
      while (pos_ < text_.size() && !(Peek() == '*' && Peek(1) == '/')) {
        Advance();
      }
      if (pos_ >= text_.size()) {
        errors_->Add(start, "End-of-file inside block comment.");
        return;
      }
      Advance();
      Advance();
    } else {
      return;
    }
  }
}

Token Tokenizer::Next() {
  for (;;) {
    SkipBlanksAndComments();
    Token token;
    token.pos = {line_, column_};
    if (pos_ >= text_.size()) return token;
    char c = Peek();
    if (IsLetter(c)) {
      token.type = Token::kIdentifier;
      while (IsLetter(Peek()) || IsDigit(Peek())) {
        token.text += Peek();
        Advance();
      }
      return token;
    }
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
      ReadNumber(&token);
      return token;
    }
    if (c == '"' || c == '\'') {
      ReadString(&token);
      return token;
    }
    if (c >= 0x21 && c < 0x7f) {
      token.type = Token::kSymbol;
      token.text = std::string(1, c);
      Advance();
      return token;
    }
    errors_->Add(token.pos, "Invalid control characters encountered in text.");
    Advance();
  }
}

void Tokenizer::ReadNumber(Token* token) {
  size_t start = pos_;
  token->type = Token::kInteger;
  if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    Advance();
    Advance();
    if (!IsHexDigit(Peek())) {
      errors_->Add(token->pos, "\"0x\" must be followed by hex digits.");
    }
    while (IsHexDigit(Peek())) Advance();
  } else {
    while (IsDigit(Peek())) Advance();
    if (Peek() == '.') {
      token->type = Token::kFloat;
      Advance();
      while (IsDigit(Peek())) Advance();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      token->type = Token::kFloat;
      Advance();
      if (Peek() == '+' || Peek() == '-') Advance();
      if (!IsDigit(Peek())) {
        errors_->Add(token->pos, "\"e\" must be followed by exponent.");
      }
      while (IsDigit(Peek())) Advance();
    }
  }
  token->text = std::string(text_.substr(start, pos_ - start));
  if (IsLetter(Peek()) || Peek() == '.') {
    errors_->Add({line_, column_}, "Need space between number and identifier.");
  }
}

void Tokenizer::ReadString(Token* token) {
  token->type = Token::kString;
  char quote = Peek();
  Advance();
  for (;;) {
    char c = Peek();
    if (pos_ >= text_.size() || c == '\n') {
      errors_->Add(token->pos, "String literals cannot cross line boundaries.");
      return;
    }
    Advance();
    if (c == quote) return;
    if (c != '\\') {
      token->text += c;
      continue;
    }
    char e = Peek();
    Position escape_pos{line_, column_};
    Advance();
    switch (e) {
      case 'a': token->text += '\a'; break;
      case 'b': token->text += '\b'; break;
      case 'f': token->text += '\f'; break;
      case 'n': token->text += '\n'; break;
      case 'r': token->text += '\r'; break;
      case 't': token->text += '\t'; break;
      case 'v': token->text += '\v'; break;
      case '\\': case '\'': case '"': case '?': token->text += e; break;
      case 'x': case 'X': {
        if (!IsHexDigit(Peek())) {
          errors_->Add(escape_pos, "Expected hex digits for escape sequence.");
          break;
        }
        int v = 0;
        for (int i = 0; i < 2 && IsHexDigit(Peek()); ++i) {
          v = v * 16 + HexValue(Peek());
          Advance();
        }
        token->text += static_cast<char>(v);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int v = e - '0';
          for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i) {
            v = v * 8 + (Peek() - '0');
            Advance();
          }
          token->text += static_cast<char>(v & 0xff);
        } else {
          errors_->Add(escape_pos, "Invalid escape sequence in string literal.");
        }
    }
  }
}

}  // namespace msgc
