#include "tools/msgc/parser.h"

#include <cerrno>
#include <cstdlib>

namespace msgc {
namespace {

// The scalar kinds msgc generates storage for.
bool IsSupportedScalar(std::string_view t) {
  return t == "double" || t == "int32" || t == "int64" || t == "uint64" ||
         t == "sint32" || t == "bool" || t == "string" || t == "bytes";
}

bool IsOtherScalar(std::string_view t) {
  return t == "float" || t == "uint32" || t == "sint64" || t == "fixed32" ||
         t == "fixed64" || t == "sfixed32" || t == "sfixed64";
}

// Decimal, hex ("0x") or octal (leading "0") text to a number.
bool ParseUnsigned(const std::string& text, uint64_t* out) {
  errno = 0;
  char* end = nullptr;
  unsigned long long v = strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

bool Parser::Fail(const std::string& text) {
  return FailAt(current_.pos, text);
}

bool Parser::FailAt(Position pos, const std::string& text) {
  errors_->Add(pos, text);
  return false;
}

bool Parser::NotSupported(const std::string& what) {
  return Fail(what + " is not supported yet.");
}

bool Parser::Consume(std::string_view text) {
  if (!At(text)) return Fail("Expected \"" + std::string(text) + "\".");
  Fetch();
  return true;
}

bool Parser::ConsumeEndOfStatement() { return Consume(";"); }

bool Parser::ConsumeIdentifier(std::string* out, const char* what) {
  if (current_.type != Token::kIdentifier) return Fail(what);
  *out = current_.text;
  Fetch();
  return true;
}

bool Parser::ConsumeInt32(int64_t* out, const char* what) {
  Position pos = current_.pos;
  if (!ConsumeInteger(out, what)) return false;
  if (*out < INT32_MIN || *out > INT32_MAX) {
    return FailAt(pos, "Integer out of range.");
  }
  return true;
}

bool Parser::ConsumeInteger(int64_t* out, const char* what) {
  bool negative = false;
  Position pos = current_.pos;
  if (At("-")) {
    negative = true;
    Fetch();
  }
  if (current_.type != Token::kInteger) return Fail(what);
  uint64_t v;
  if (!ParseUnsigned(current_.text, &v) ||
      v > (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1)) {
    return FailAt(pos, "Integer out of range.");
  }
  *out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  Fetch();
  return true;
}

bool Parser::ConsumeQualifiedName(std::string* out, const char* what) {
  out->clear();
  if (At(".")) {
    *out = ".";
    Fetch();
  }
  std::string part;
  if (!ConsumeIdentifier(&part, what)) return false;
  *out += part;
  while (At(".")) {
    Fetch();
    if (!ConsumeIdentifier(&part, what)) return false;
    *out += "." + part;
  }
  return true;
}

bool Parser::ConsumeValue(Value* out) {
  out->pos = current_.pos;
  if (At("-")) {
    out->negative = true;
    Fetch();
  }
  switch (current_.type) {
    case Token::kIdentifier:
      out->kind = Value::kIdentifier;
      break;
    case Token::kInteger:
      out->kind = Value::kInteger;
      break;
    case Token::kFloat:
      out->kind = Value::kFloat;
      break;
    case Token::kString:
      if (out->negative) return Fail("Expected number.");
      out->kind = Value::kString;
      out->text.clear();
      // Adjacent string literals join, as in C.
      while (current_.type == Token::kString) {
        out->text += current_.text;
        Fetch();
      }
      return true;
    default:
      if (At("{")) return NotSupported("A message-valued option");
      return Fail("Expected option value.");
  }
  out->text = current_.text;
  Fetch();
  return true;
}

bool Parser::Parse(File* file) {
  Fetch();
  if (At("syntax") && !ParseSyntax(file)) return false;
  proto3_ = file->proto3;
  bool have_package = false;
  while (current_.type != Token::kEnd) {
    if (At(";")) {
      Fetch();
    } else if (At("package")) {
      if (have_package) return Fail("Multiple package definitions.");
      have_package = true;
      Fetch();
      if (!ConsumeQualifiedName(&file->package, "Expected package name.") ||
          !ConsumeEndOfStatement()) {
        return false;
      }
      if (file->package[0] == '.') {
        return Fail("A package name cannot start with \".\".");
      }
    } else if (At("option")) {
      if (!ParseOption(&file->options)) return false;
    } else if (At("message")) {
      file->messages.push_back(std::make_unique<Message>());
      if (!ParseMessage(file->messages.back().get())) return false;
    } else if (At("enum")) {
      file->enums.emplace_back();
      if (!ParseEnum(&file->enums.back())) return false;
    } else if (At("import")) {
      return NotSupported("\"import\"");
    } else if (At("extend")) {
      return NotSupported("\"extend\"");
    } else if (At("service")) {
      return NotSupported("\"service\"");
    } else {
      return Fail("Expected top-level statement (e.g. \"message\").");
    }
  }
  return true;
}

bool Parser::ParseSyntax(File* file) {
  Fetch();
  if (!Consume("=")) return false;
  if (current_.type != Token::kString) return Fail("Expected syntax identifier.");
  Position pos = current_.pos;
  std::string syntax = current_.text;
  Fetch();
  if (!ConsumeEndOfStatement()) return false;
  if (syntax == "proto3") {
    file->proto3 = true;
  } else if (syntax != "proto2") {
    return FailAt(pos, "Unrecognized syntax identifier \"" + syntax +
                           "\".  This parser only recognizes \"proto2\" and "
                           "\"proto3\".");
  }
  return true;
}

bool Parser::ParseOption(std::vector<OptionSetting>* options) {
  Fetch();
  OptionSetting setting;
  setting.pos = current_.pos;
  if (At("(")) return NotSupported("A custom option");
  if (!ConsumeQualifiedName(&setting.name, "Expected identifier.")) {
    return false;
  }
  if (!Consume("=") || !ConsumeValue(&setting.value) ||
      !ConsumeEndOfStatement()) {
    return false;
  }
  options->push_back(std::move(setting));
  return true;
}

bool Parser::ParseMessage(Message* message) {
  Fetch();
  message->pos = current_.pos;
  if (!ConsumeIdentifier(&message->name, "Expected message name.") ||
      !Consume("{")) {
    return false;
  }
  while (!At("}")) {
    if (current_.type == Token::kEnd) {
      return Fail("Reached end of input in message definition (missing '}').");
    }
    if (At(";")) {
      Fetch();
    } else if (At("message")) {
      message->nested.push_back(std::make_unique<Message>());
      if (!ParseMessage(message->nested.back().get())) return false;
    } else if (At("enum")) {
      message->enums.emplace_back();
      if (!ParseEnum(&message->enums.back())) return false;
    } else if (At("option")) {
      if (!ParseOption(&message->options)) return false;
    } else if (At("extensions")) {
      if (!ParseExtensions(message)) return false;
    } else if (At("reserved")) {
      if (!ParseReserved(message)) return false;
    } else if (At("oneof")) {
      return NotSupported("\"oneof\"");
    } else if (At("extend")) {
      return NotSupported("\"extend\"");
    } else {
      if (!ParseField(message)) return false;
    }
  }
  Fetch();
  return true;
}

bool Parser::ParseField(Message* message) {
  Field field;
  field.pos = current_.pos;
  if (At("map")) return NotSupported("\"map\"");
  if (At("optional")) {
    if (proto3_) {
      return Fail(
          "Explicit 'optional' labels are disallowed in the Proto3 syntax. To "
          "define 'optional' fields in Proto3, simply remove the 'optional' "
          "label, as fields are 'optional' by default.");
    }
    field.label = Field::kOptional;
  } else if (At("required")) {
    field.label = Field::kRequired;
  } else if (At("repeated")) {
    field.label = Field::kRepeated;
  }
  if (field.label != Field::kNone) {
    Fetch();
  } else if (!proto3_) {
    return Fail("Expected \"required\", \"optional\", or \"repeated\".");
  }
  field.type_pos = current_.pos;
  if (At("group")) return NotSupported("\"group\"");
  if (current_.type == Token::kIdentifier && IsOtherScalar(current_.text)) {
    return NotSupported("The field type \"" + current_.text + "\"");
  }
  if (current_.type == Token::kIdentifier && IsSupportedScalar(current_.text)) {
    field.type = current_.text;
    Fetch();
  } else if (!ConsumeQualifiedName(&field.type, "Expected type name.")) {
    return false;
  }
  Position name_pos = current_.pos;
  if (!ConsumeIdentifier(&field.name, "Expected field name.")) return false;
  field.pos = name_pos;
  if (!Consume("=")) return false;
  field.number_pos = current_.pos;
  if (!ConsumeInt32(&field.number, "Expected field number.")) return false;
  if (At("[") && !ParseFieldOptions(&field)) return false;
  if (!ConsumeEndOfStatement()) return false;
  message->fields.push_back(std::move(field));
  return true;
}

bool Parser::ParseFieldOptions(Field* field) {
  Fetch();
  for (;;) {
    OptionSetting setting;
    setting.pos = current_.pos;
    if (At("(")) return NotSupported("A custom option");
    if (!ConsumeQualifiedName(&setting.name, "Expected identifier.") ||
        !Consume("=") || !ConsumeValue(&setting.value)) {
      return false;
    }
    if (setting.name == "default") {
      if (field->has_default) {
        return FailAt(setting.pos, "Already set option \"default\".");
      }
      field->has_default = true;
      field->default_value = std::move(setting.value);
    } else {
      field->options.push_back(std::move(setting));
    }
    if (At("]")) break;
    if (!Consume(",")) return false;
  }
  Fetch();
  return true;
}

bool Parser::ParseEnum(Enum* enum_type) {
  Fetch();
  enum_type->pos = current_.pos;
  if (!ConsumeIdentifier(&enum_type->name, "Expected enum name.") ||
      !Consume("{")) {
    return false;
  }
  while (!At("}")) {
    if (current_.type == Token::kEnd) {
      return Fail("Reached end of input in enum definition (missing '}').");
    }
    if (At(";")) {
      Fetch();
    } else if (At("option")) {
      if (!ParseOption(&enum_type->options)) return false;
    } else if (At("reserved")) {
      return NotSupported("\"reserved\" in an enum");
    } else if (!ParseEnumValue(enum_type)) {
      return false;
    }
  }
  Fetch();
  return true;
}

bool Parser::ParseEnumValue(Enum* enum_type) {
  EnumValue value;
  value.pos = current_.pos;
  if (!ConsumeIdentifier(&value.name, "Expected enum constant name.") ||
      !Consume("=")) {
    return false;
  }
  if (!ConsumeInt32(&value.number, "Expected integer.")) return false;
  if (At("[")) {
    Fetch();
    for (;;) {
      OptionSetting setting;
      setting.pos = current_.pos;
      if (At("(")) return NotSupported("A custom option");
      if (!ConsumeQualifiedName(&setting.name, "Expected identifier.") ||
          !Consume("=") || !ConsumeValue(&setting.value)) {
        return false;
      }
      value.options.push_back(std::move(setting));
      if (At("]")) break;
      if (!Consume(",")) return false;
    }
    Fetch();
  }
  if (!ConsumeEndOfStatement()) return false;
  enum_type->values.push_back(std::move(value));
  return true;
}

bool Parser::ParseRangeEnd(int64_t start, int64_t* end_exclusive) {
  if (!At("to")) {
    *end_exclusive = start + 1;
    return true;
  }
  Fetch();
  if (At("max")) {
    Fetch();
    *end_exclusive = int64_t{536870911} + 1;
    return true;
  }
  int64_t end;
  if (!ConsumeInt32(&end, "Expected integer.")) return false;
  *end_exclusive = end + 1;
  return true;
}

bool Parser::ParseExtensions(Message* message) {
  Fetch();
  for (;;) {
    Range range;
    range.pos = current_.pos;
    if (!ConsumeInt32(&range.start, "Expected field number range.") ||
        !ParseRangeEnd(range.start, &range.end)) {
      return false;
    }
    message->extension_ranges.push_back(range);
    if (!At(",")) break;
    Fetch();
  }
  return ConsumeEndOfStatement();
}

bool Parser::ParseReserved(Message* message) {
  Fetch();
  if (current_.type == Token::kString) {
    for (;;) {
      if (current_.type != Token::kString) return Fail("Expected field name.");
      message->reserved_names.push_back(current_.text);
      Fetch();
      if (!At(",")) break;
      Fetch();
    }
    return ConsumeEndOfStatement();
  }
  for (;;) {
    Range range;
    range.pos = current_.pos;
    if (!ConsumeInt32(&range.start, "Expected field name or number range.") ||
        !ParseRangeEnd(range.start, &range.end)) {
      return false;
    }
    message->reserved_ranges.push_back(range);
    if (!At(",")) break;
    Fetch();
  }
  return ConsumeEndOfStatement();
}

}  // namespace msgc
