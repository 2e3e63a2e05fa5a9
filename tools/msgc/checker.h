// Checks a parsed schema file the way the descriptor pool's builder would:
// every name defined once in its scope, type names resolved by the pool's
// scoping rule (innermost scope first, a compound name binding where its
// first part is an aggregate), field and range numbers in their bands,
// reserved numbers and names kept free, enum aliases declared, defaults
// parseable, proto3's restrictions. It records what the descriptor writer
// needs: each field's wire type and type reference, and default texts as
// the pool renders them.
//
// Also the value reader shared by defaults and options: a Value checked
// against a field type.

#ifndef TOOLS_MSGC_CHECKER_H_
#define TOOLS_MSGC_CHECKER_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "tools/msgc/errors.h"
#include "tools/msgc/schema.h"

namespace msgc {

// Field types by their numbers in the descriptor schema's
// FieldDescriptorProto.Type.
enum FieldTypeNumber {
  kTypeDouble = 1,
  kTypeInt64 = 3,
  kTypeUint64 = 4,
  kTypeInt32 = 5,
  kTypeBool = 8,
  kTypeString = 9,
  kTypeMessage = 11,
  kTypeBytes = 12,
  kTypeEnum = 14,
  kTypeSint32 = 17,
};

// Labels by their numbers in FieldDescriptorProto.Label.
enum LabelNumber { kLabelOptional = 1, kLabelRequired = 2, kLabelRepeated = 3 };

struct FieldType {
  int type = 0;
  std::string type_name;  // ".pkg.T" for messages and enums
  const Enum* enum_type = nullptr;
  const Message* message_type = nullptr;
};

// A Value read as one field type's value.
struct ScalarValue {
  int64_t i = 0;  // int32, int64, sint32, enum numbers; uint64 bits
  double d = 0;
  bool b = false;
  std::string s;           // strings and bytes
  std::string enum_name;   // the enum value's name
};

// Reads `value` for a field of `type` (enum fields: of `enum_type`).
// Returns false with the problem in `*error`.
bool ReadScalar(const Value& value, const FieldType& type,
                ScalarValue* out, std::string* error);

class Checker {
 public:
  Checker(const File& file, Errors* errors) : file_(file), errors_(errors) {}

  // True when the file is sound; errors go to the list.
  bool Check();

  const FieldType& TypeOf(const Field& field) const {
    return types_.at(&field);
  }
  // The default as the pool renders it unquoted; only for fields with one.
  const std::string& DefaultTextOf(const Field& field) const {
    return defaults_.at(&field);
  }
  // The message of that full name ("proto2.FileOptions"), or null.
  const Message* FindMessage(const std::string& full_name) const;
  const std::string& FullNameOf(const Message& message) const {
    return message_names_.at(&message);
  }

 private:
  enum Kind { kPackage, kMessage, kField, kEnum, kEnumValue };
  struct Symbol {
    Kind kind;
    const void* element;
    const Enum* parent_enum;  // values: their enum
  };

  bool AddSymbol(const std::string& full_name, Symbol symbol, Position pos);
  void AddMessage(const std::string& scope, const Message& message);
  void AddEnum(const std::string& scope, const Enum& enum_type);
  const Symbol* Find(const std::string& name) const;
  // The pool's scoping rule; `resolved_undefined` gets the candidate a compound
  // name was bound to when its rest was missing.
  const Symbol* Lookup(const std::string& name, const std::string& relative_to,
                       bool types_only, std::string* resolved_undefined) const;

  void CheckMessage(const Message& message);
  void CheckField(const Message& message, const Field& field);
  void CheckDefault(const Field& field, const FieldType& type);
  void CheckEnum(const Enum& enum_type);

  const File& file_;
  Errors* errors_;
  std::map<std::string, Symbol> symbols_;
  std::unordered_map<const Message*, std::string> message_names_;
  std::unordered_map<const Enum*, std::string> enum_names_;
  std::unordered_map<const Field*, FieldType> types_;
  std::unordered_map<const Field*, std::string> defaults_;
};

}  // namespace msgc

#endif  // TOOLS_MSGC_CHECKER_H_
