// The parsed form of one schema file, as msgc's parser produces it and its
// checker and descriptor writer read it. Every element keeps the position
// of the token it was declared at, for "path:line:column: text" errors.
// Lists keep declaration order; nothing here is sorted.
//
// Plain data, no locking: one compiler run owns one File.

#ifndef TOOLS_MSGC_SCHEMA_H_
#define TOOLS_MSGC_SCHEMA_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace msgc {

// 1-based line and column of a token.
struct Position {
  int line = 0;
  int column = 0;
};

// The value side of an option or a default: a token as written.
struct Value {
  enum Kind { kIdentifier, kInteger, kFloat, kString };
  Kind kind = kIdentifier;
  bool negative = false;  // a '-' stood before the number or identifier
  std::string text;       // identifier or number as written; string unescaped
  Position pos;
};

// `option name = value;` or one entry of a field's brackets.
struct OptionSetting {
  std::string name;
  Position pos;
  Value value;
};

struct Field {
  enum Label { kNone, kOptional, kRequired, kRepeated };
  std::string name;
  Position pos;
  Label label = kNone;
  std::string type;  // a scalar keyword or a type name as written
  Position type_pos;
  int64_t number = 0;
  Position number_pos;
  bool has_default = false;
  Value default_value;
  std::vector<OptionSetting> options;
};

struct EnumValue {
  std::string name;
  Position pos;
  int64_t number = 0;
  std::vector<OptionSetting> options;
};

struct Enum {
  std::string name;
  Position pos;
  std::vector<EnumValue> values;
  std::vector<OptionSetting> options;
};

// A range of numbers with an exclusive end, as descriptors store them.
struct Range {
  int64_t start = 0;
  int64_t end = 0;
  Position pos;
};

struct Message {
  std::string name;
  Position pos;
  std::vector<Field> fields;
  std::vector<std::unique_ptr<Message>> nested;
  std::vector<Enum> enums;
  std::vector<Range> extension_ranges;
  std::vector<Range> reserved_ranges;
  std::vector<std::string> reserved_names;
  std::vector<OptionSetting> options;
};

struct File {
  std::string name;  // the name the pool knows it by, e.g. "a/b.proto"
  std::string path;  // the path errors name
  bool proto3 = false;
  std::string package;
  std::vector<std::unique_ptr<Message>> messages;
  std::vector<Enum> enums;
  std::vector<OptionSetting> options;
};

}  // namespace msgc

#endif  // TOOLS_MSGC_SCHEMA_H_
