// Reads schema text into a File. The grammar is the one the schema text
// renderer writes: `syntax`, `package`, `option` at every level (field
// brackets included), messages with nested messages and enums, labelled
// fields, `extensions`, `reserved` and comments. Constructs of the language
// that msgc does not build yet (imports, `extend`, `oneof`, maps, groups,
// services, scalar kinds without generated storage) are refused with
// "... is not supported yet." at their position, never skipped.
//
// Parsing stops at the first syntax error; checking names and numbers is
// the Checker's job.

#ifndef TOOLS_MSGC_PARSER_H_
#define TOOLS_MSGC_PARSER_H_

#include <string_view>

#include "tools/msgc/errors.h"
#include "tools/msgc/schema.h"
#include "tools/msgc/tokenizer.h"

namespace msgc {

class Parser {
 public:
  Parser(std::string_view text, Errors* errors)
      : tokenizer_(text, errors), errors_(errors) {}

  // Fills `file` (whose name and path the caller set); false on an error.
  bool Parse(File* file);

 private:
  void Fetch() { current_ = tokenizer_.Next(); }
  bool At(std::string_view text) const {
    return (current_.type == Token::kSymbol ||
            current_.type == Token::kIdentifier) &&
           current_.text == text;
  }
  bool Fail(const std::string& text);
  bool FailAt(Position pos, const std::string& text);
  bool Consume(std::string_view text);
  bool ConsumeIdentifier(std::string* out, const char* what);
  bool ConsumeInteger(int64_t* out, const char* what);
  bool ConsumeInt32(int64_t* out, const char* what);
  bool ConsumeQualifiedName(std::string* out, const char* what);
  bool ConsumeValue(Value* out);
  bool ConsumeEndOfStatement();

  bool ParseSyntax(File* file);
  bool ParseOption(std::vector<OptionSetting>* options);
  bool ParseMessage(Message* message);
  bool ParseField(Message* message);
  bool ParseFieldOptions(Field* field);
  bool ParseEnum(Enum* enum_type);
  bool ParseEnumValue(Enum* enum_type);
  bool ParseExtensions(Message* message);
  bool ParseReserved(Message* message);
  bool ParseRangeEnd(int64_t start, int64_t* end_exclusive);
  bool NotSupported(const std::string& what);

  Tokenizer tokenizer_;
  Errors* errors_;
  Token current_;
  bool proto3_ = false;
};

}  // namespace msgc

#endif  // TOOLS_MSGC_PARSER_H_
