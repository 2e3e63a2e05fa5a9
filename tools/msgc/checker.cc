#include "tools/msgc/checker.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "strings/escaping.h"
#include "strings/number_format.h"
#include "strings/numbers.h"

namespace msgc {
namespace {

constexpr int64_t kMaxFieldNumber = 536870911;
constexpr int64_t kFirstReservedNumber = 19000;
constexpr int64_t kLastReservedNumber = 19999;

std::string Join(const std::string& scope, const std::string& name) {
  return scope.empty() ? name : scope + "." + name;
}

int ScalarTypeNumber(const std::string& keyword) {
  static const struct {
    const char* keyword;
    int type;
  } kScalars[] = {
      {"double", kTypeDouble}, {"int64", kTypeInt64}, {"uint64", kTypeUint64},
      {"int32", kTypeInt32},   {"bool", kTypeBool},   {"string", kTypeString},
      {"bytes", kTypeBytes},   {"sint32", kTypeSint32},
  };
  for (const auto& s : kScalars) {
    if (keyword == s.keyword) return s.type;
  }
  return 0;
}

bool ReadInteger(const Value& value, int64_t min, uint64_t max, int64_t* out) {
  if (value.kind != Value::kInteger) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long magnitude = strtoull(value.text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return false;
  if (value.negative) {
    if (magnitude > static_cast<uint64_t>(-(min + 1)) + 1) return false;
    *out = static_cast<int64_t>(0 - static_cast<uint64_t>(magnitude));
    return true;
  }
  if (magnitude > max) return false;
  *out = static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

bool ReadScalar(const Value& value, const FieldType& type, ScalarValue* out,
                std::string* error) {
  switch (type.type) {
    case kTypeInt32:
    case kTypeSint32:
      if (ReadInteger(value, INT32_MIN, INT32_MAX, &out->i)) return true;
      *error = "Value must be integer in range for int32.";
      return false;
    case kTypeInt64:
      if (ReadInteger(value, INT64_MIN, INT64_MAX, &out->i)) return true;
      *error = "Value must be integer in range for int64.";
      return false;
    case kTypeUint64:
      if (!value.negative && ReadInteger(value, 0, UINT64_MAX, &out->i)) {
        return true;
      }
      *error = "Value must be non-negative integer in range for uint64.";
      return false;
    case kTypeDouble: {
      double d;
      if (value.kind == Value::kIdentifier &&
          (value.text == "inf" || value.text == "nan")) {
        d = value.text == "inf" ? std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::quiet_NaN();
      } else if ((value.kind != Value::kInteger &&
                  value.kind != Value::kFloat) ||
                 !safe_strtod(value.text, &d)) {
        *error = "Value must be number for double.";
        return false;
      }
      out->d = value.negative ? -d : d;
      return true;
    }
    case kTypeBool:
      if (value.kind == Value::kIdentifier && !value.negative &&
          (value.text == "true" || value.text == "false")) {
        out->b = value.text == "true";
        return true;
      }
      *error = "Value must be \"true\" or \"false\" for bool.";
      return false;
    case kTypeString:
    case kTypeBytes:
      if (value.kind == Value::kString) {
        out->s = value.text;
        return true;
      }
      *error = "Value must be quoted string.";
      return false;
    case kTypeEnum:
      if (value.kind != Value::kIdentifier || value.negative) {
        *error = "Value must be identifier for enum.";
        return false;
      }
      for (const EnumValue& v : type.enum_type->values) {
        if (v.name == value.text) {
          out->i = v.number;
          out->enum_name = v.name;
          return true;
        }
      }
      *error = "Enum type \"" + type.type_name.substr(1) +
               "\" has no value named \"" + value.text + "\".";
      return false;
    default:
      *error = "Messages can't have default values.";
      return false;
  }
}

bool Checker::AddSymbol(const std::string& full_name, Symbol symbol,
                        Position pos) {
  auto [it, added] = symbols_.emplace(full_name, symbol);
  if (added) return true;
  if (it->second.kind == kPackage && symbol.kind == kPackage) return true;
  size_t dot = full_name.rfind('.');
  if (dot == std::string::npos) {
    errors_->Add(pos, "\"" + full_name + "\" is already defined.");
  } else {
    errors_->Add(pos, "\"" + full_name.substr(dot + 1) +
                          "\" is already defined in \"" +
                          full_name.substr(0, dot) + "\".");
  }
  return false;
}

void Checker::AddEnum(const std::string& scope, const Enum& enum_type) {
  std::string full = Join(scope, enum_type.name);
  enum_names_[&enum_type] = full;
  AddSymbol(full, {kEnum, &enum_type, nullptr}, enum_type.pos);
  for (const EnumValue& value : enum_type.values) {
    // Values are siblings of their enum type, as in C++.
    std::string value_name = Join(scope, value.name);
    auto it = symbols_.find(value_name);
    if (it != symbols_.end() && it->second.kind == kEnumValue &&
        it->second.parent_enum != &enum_type) {
      errors_->Add(value.pos,
                   "Note that enum values use C++ scoping rules, meaning that "
                   "enum values are siblings of their type, not children of "
                   "it.  Therefore, \"" + value.name + "\" must be unique "
                   "within " + (scope.empty() ? "the global scope"
                                              : "\"" + scope + "\"") +
                   ", not just within \"" + enum_type.name + "\".");
    }
    AddSymbol(value_name, {kEnumValue, &value, &enum_type}, value.pos);
  }
}

void Checker::AddMessage(const std::string& scope, const Message& message) {
  std::string full = Join(scope, message.name);
  message_names_[&message] = full;
  AddSymbol(full, {kMessage, &message, nullptr}, message.pos);
  for (const Field& field : message.fields) {
    AddSymbol(full + "." + field.name, {kField, &field, nullptr}, field.pos);
  }
  for (const auto& nested : message.nested) AddMessage(full, *nested);
  for (const Enum& e : message.enums) AddEnum(full, e);
}

const Checker::Symbol* Checker::Find(const std::string& name) const {
  auto it = symbols_.find(name);
  return it == symbols_.end() ? nullptr : &it->second;
}

const Checker::Symbol* Checker::Lookup(const std::string& name,
                                       const std::string& relative_to,
                                       bool types_only,
                                       std::string* resolved_undefined) const {
  if (name[0] == '.') return Find(name.substr(1));
  size_t first_dot = name.find('.');
  std::string first = name.substr(0, first_dot);
  std::string scope = relative_to;
  for (;;) {
    size_t dot = scope.rfind('.');
    if (dot == std::string::npos) return Find(name);
    scope.resize(dot);
    std::string candidate = scope + "." + first;
    const Symbol* symbol = Find(candidate);
    if (symbol != nullptr) {
      if (first_dot != std::string::npos) {
        if (symbol->kind == kPackage || symbol->kind == kMessage ||
            symbol->kind == kEnum) {
          candidate += name.substr(first_dot);
          const Symbol* result = Find(candidate);
          if (result == nullptr) *resolved_undefined = candidate;
          return result;
        }
      } else if (!types_only || symbol->kind == kMessage ||
                 symbol->kind == kEnum) {
        return symbol;
      }
    }
  }
}

const Message* Checker::FindMessage(const std::string& full_name) const {
  const Symbol* symbol = Find(full_name);
  return symbol != nullptr && symbol->kind == kMessage
             ? static_cast<const Message*>(symbol->element)
             : nullptr;
}

bool Checker::Check() {
  size_t start = 0;
  while (!file_.package.empty()) {
    size_t dot = file_.package.find('.', start);
    AddSymbol(file_.package.substr(0, dot), {kPackage, nullptr, nullptr}, {1, 1});
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  for (const auto& m : file_.messages) AddMessage(file_.package, *m);
  for (const Enum& e : file_.enums) AddEnum(file_.package, e);
  if (!errors_->empty()) return false;

  for (const auto& m : file_.messages) CheckMessage(*m);
  for (const Enum& e : file_.enums) CheckEnum(e);
  return errors_->empty();
}

void Checker::CheckMessage(const Message& message) {
  const std::string& full = message_names_.at(&message);
  if (file_.proto3 && !message.extension_ranges.empty()) {
    errors_->Add(message.extension_ranges[0].pos,
                 "Extension ranges are not allowed in proto3.");
  }
  const auto& ext = message.extension_ranges;
  for (size_t i = 0; i < ext.size(); ++i) {
    if (ext[i].start <= 0) {
      errors_->Add(ext[i].pos, "Extension numbers must be positive integers.");
    } else if (ext[i].end <= ext[i].start) {
      errors_->Add(ext[i].pos,
                   "Extension range end number must be greater than start "
                   "number.");
    }
    for (size_t j = 0; j < i; ++j) {
      if (ext[i].start < ext[j].end && ext[j].start < ext[i].end) {
        errors_->Add(ext[i].pos,
                     "Extension range " + std::to_string(ext[i].start) +
                         " to " + std::to_string(ext[i].end - 1) +
                         " overlaps with already-defined range " +
                         std::to_string(ext[j].start) + " to " +
                         std::to_string(ext[j].end - 1) + ".");
      }
    }
  }
  const auto& reserved = message.reserved_ranges;
  for (size_t i = 0; i < reserved.size(); ++i) {
    if (reserved[i].start <= 0) {
      errors_->Add(reserved[i].pos,
                   "Reserved numbers must be positive integers.");
    }
    for (size_t j = 0; j < i; ++j) {
      if (reserved[i].start < reserved[j].end &&
          reserved[j].start < reserved[i].end) {
        errors_->Add(reserved[i].pos,
                     "Reserved range " + std::to_string(reserved[i].start) +
                         " to " + std::to_string(reserved[i].end - 1) +
                         " overlaps with already-defined range " +
                         std::to_string(reserved[j].start) + " to " +
                         std::to_string(reserved[j].end - 1) + ".");
      }
    }
    for (const Range& e : ext) {
      if (reserved[i].start < e.end && e.start < reserved[i].end) {
        errors_->Add(e.pos, "Extension range " + std::to_string(e.start) +
                                " to " + std::to_string(e.end - 1) +
                                " overlaps with reserved range " +
                                std::to_string(reserved[i].start) + " to " +
                                std::to_string(reserved[i].end - 1) + ".");
      }
    }
  }
  std::set<std::string> reserved_names;
  for (const std::string& name : message.reserved_names) {
    if (!reserved_names.insert(name).second) {
      errors_->Add(message.pos,
                   "Field name \"" + name + "\" is reserved multiple times.");
    }
  }

  std::map<int64_t, const Field*> by_number;
  for (const Field& field : message.fields) {
    CheckField(message, field);
    if (field.number <= 0 || field.number > kMaxFieldNumber) continue;
    auto [it, added] = by_number.emplace(field.number, &field);
    if (!added) {
      errors_->Add(field.number_pos,
                   "Field number " + std::to_string(field.number) +
                       " has already been used in \"" + full +
                       "\" by field \"" + it->second->name + "\".");
    }
    for (const Range& e : ext) {
      if (e.start <= field.number && field.number < e.end) {
        errors_->Add(field.number_pos,
                     "Extension range " + std::to_string(e.start) + " to " +
                         std::to_string(e.end - 1) + " includes field \"" +
                         field.name + "\" (" + std::to_string(field.number) +
                         ").");
      }
    }
    for (const Range& r : reserved) {
      if (r.start <= field.number && field.number < r.end) {
        errors_->Add(field.number_pos,
                     "Field \"" + field.name + "\" uses reserved number " +
                         std::to_string(field.number) + ".");
      }
    }
    if (reserved_names.count(field.name) != 0) {
      errors_->Add(field.pos,
                   "Field name \"" + field.name + "\" is reserved.");
    }
  }
  for (const auto& nested : message.nested) CheckMessage(*nested);
  for (const Enum& e : message.enums) CheckEnum(e);
}

void Checker::CheckField(const Message& message, const Field& field) {
  const std::string& scope = message_names_.at(&message);
  if (field.number <= 0) {
    errors_->Add(field.number_pos, "Field numbers must be positive integers.");
  } else if (field.number > kMaxFieldNumber) {
    errors_->Add(field.number_pos, "Field numbers cannot be greater than " +
                                       std::to_string(kMaxFieldNumber) + ".");
  } else if (field.number >= kFirstReservedNumber &&
             field.number <= kLastReservedNumber) {
    errors_->Add(field.number_pos,
                 "Field numbers " + std::to_string(kFirstReservedNumber) +
                     " through " + std::to_string(kLastReservedNumber) +
                     " are reserved for the protocol message library "
                     "implementation.");
  }
  if (file_.proto3 && field.label == Field::kRequired) {
    errors_->Add(field.pos, "Required fields are not allowed in proto3.");
  }
  if (file_.proto3 && field.has_default) {
    errors_->Add(field.default_value.pos,
                 "Explicit default values are not allowed in proto3.");
  }

  FieldType type;
  type.type = ScalarTypeNumber(field.type);
  if (type.type == 0) {
    std::string resolved_undefined;
    const Symbol* symbol = Lookup(field.type, scope + "." + field.name,
                                  /*types_only=*/true, &resolved_undefined);
    if (symbol == nullptr) {
      if (resolved_undefined.empty()) {
        errors_->Add(field.type_pos, "\"" + field.type + "\" is not defined.");
      } else {
        errors_->Add(field.type_pos,
                     "\"" + field.type + "\" is resolved to \"" +
                         resolved_undefined +
                         "\", which is not defined. The innermost scope is "
                         "searched first in name resolution. Consider using "
                         "a leading '.'(i.e., \"." + field.type +
                         "\") to start from the outermost scope.");
      }
      return;
    }
    if (symbol->kind == kMessage) {
      type.type = kTypeMessage;
      type.message_type = static_cast<const Message*>(symbol->element);
      type.type_name = "." + message_names_.at(type.message_type);
    } else if (symbol->kind == kEnum) {
      type.type = kTypeEnum;
      type.enum_type = static_cast<const Enum*>(symbol->element);
      type.type_name = "." + enum_names_.at(type.enum_type);
    } else {
      errors_->Add(field.type_pos, "\"" + field.type + "\" is not a type.");
      return;
    }
  }
  types_[&field] = type;
  if (field.has_default) CheckDefault(field, type);
  for (const OptionSetting& option : field.options) {
    if (option.name == "packed" && option.value.text == "true" &&
        (field.label != Field::kRepeated || type.type == kTypeString ||
         type.type == kTypeBytes || type.type == kTypeMessage)) {
      errors_->Add(option.pos,
                   "[packed = true] can only be specified for repeated "
                   "primitive fields.");
    }
  }
}

void Checker::CheckDefault(const Field& field, const FieldType& type) {
  const Value& value = field.default_value;
  if (field.label == Field::kRepeated) {
    errors_->Add(value.pos, "Repeated fields can't have default values.");
    return;
  }
  if (type.type == kTypeMessage) {
    errors_->Add(value.pos, "Messages can't have default values.");
    return;
  }
  if (type.type == kTypeEnum && value.kind != Value::kIdentifier) {
    errors_->Add(value.pos,
                 "Default value for an enum field must be an identifier.");
    return;
  }
  ScalarValue scalar;
  std::string error;
  if (!ReadScalar(value, type, &scalar, &error)) {
    if (type.type == kTypeEnum) {
      errors_->Add(value.pos, error);
    } else {
      errors_->Add(value.pos, "Couldn't parse default value \"" +
                                  std::string(value.negative ? "-" : "") +
                                  value.text + "\".");
    }
    return;
  }
  std::string text;
  switch (type.type) {
    case kTypeUint64:
      text = std::to_string(static_cast<uint64_t>(scalar.i));
      break;
    case kTypeDouble:
      text = SimpleDtoa(scalar.d);
      break;
    case kTypeBool:
      text = scalar.b ? "true" : "false";
      break;
    case kTypeString:
      text = scalar.s;
      break;
    case kTypeBytes:
      text = strings::CEscape(scalar.s);
      break;
    case kTypeEnum:
      text = scalar.enum_name;
      break;
    default:
      text = std::to_string(scalar.i);
  }
  defaults_[&field] = text;
}

void Checker::CheckEnum(const Enum& enum_type) {
  if (enum_type.values.empty()) {
    errors_->Add(enum_type.pos, "Enums must contain at least one value.");
    return;
  }
  if (file_.proto3 && enum_type.values[0].number != 0) {
    errors_->Add(enum_type.values[0].pos,
                 "The first enum value must be zero in proto3.");
  }
  bool allow_alias = false;
  for (const OptionSetting& option : enum_type.options) {
    if (option.name == "allow_alias" && option.value.text == "true") {
      allow_alias = true;
    }
  }
  if (allow_alias) return;
  std::map<int64_t, const EnumValue*> by_number;
  for (const EnumValue& value : enum_type.values) {
    auto [it, added] = by_number.emplace(value.number, &value);
    if (!added) {
      errors_->Add(value.pos,
                   "\"" + value.name + "\" uses the same enum value as \"" +
                       it->second->name +
                       "\". If this is intended, set 'option allow_alias = "
                       "true;' to the enum definition.");
    }
  }
}

}  // namespace msgc
