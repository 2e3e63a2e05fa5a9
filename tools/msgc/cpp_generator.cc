#include "tools/msgc/cpp_generator.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <map>
#include <vector>

namespace msgc {
namespace {

// ---- Names

std::string CamelName(const std::string& field_name) {
  std::string out;
  bool upper = true;
  for (char c : field_name) {
    if (c == '_') {
      upper = true;
    } else {
      out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
  }
  return out;
}

std::string Namespace(const std::string& package) {
  std::string ns;
  size_t start = 0;
  while (!package.empty()) {
    size_t dot = package.find('.', start);
    ns += "::" + package.substr(start, dot - start);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return ns;
}

// "/" as "_2f", "." as "_2e", "_" as "_5f": the file's part of the names
// of its registration functions.
// Every other byte as "_" and two hex digits.
std::string MangledPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      snprintf(buf, sizeof(buf), "_%02x", c);
      out += buf;
    }
  }
  return out;
}

std::string Guard(const std::string& base) {
  std::string out;
  for (char c : base) {
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A')
           : ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c
                                                                : '_';
  }
  return out + "_H_";
}

// A C string literal of arbitrary bytes, split into lines.
std::string BytesLiteral(const std::string& bytes) {
  std::string out = "\"";
  int column = 0;
  for (unsigned char c : bytes) {
    char buf[8];
    snprintf(buf, sizeof(buf), "\\%03o", c);
    out += buf;
    column += 4;
    if (column >= 72) {
      out += "\"\n    \"";
      column = 0;
    }
  }
  return out + "\"";
}

std::string IntLiteral(int64_t v) {
  if (v == INT64_MIN) return "(-9223372036854775807LL - 1)";
  if (v == INT32_MIN) return "(-2147483647 - 1)";
  return std::to_string(v) + (v > INT32_MAX || v < INT32_MIN ? "LL" : "");
}

std::string DoubleLiteral(double d) {
  if (std::isinf(d)) {
    return d > 0 ? "std::numeric_limits<double>::infinity()"
                 : "-std::numeric_limits<double>::infinity()";
  }
  if (std::isnan(d)) return "std::numeric_limits<double>::quiet_NaN()";
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof(buf), d);
  std::string text(buf, result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// The ctype option's value: "STRING" unless set.
std::string CType(const Field& f) {
  for (const OptionSetting& o : f.options) {
    if (o.name == "ctype") return o.value.text;
  }
  return "STRING";
}

// ---- What the generator knows of each message and field

struct MessageInfo {
  const Message* message;
  std::string cls;   // Outer_Nested
  std::string full;  // pkg.Outer.Nested
};

// Any holds a packing object over its two fields beside the common shape.
bool IsAny(const MessageInfo& info) { return info.full == "tavrel.proto2.Any"; }

struct EnumInfo {
  const Enum* enum_type;
  std::string cls;     // Outer_Enum, or Enum at the top
  std::string prefix;  // "Outer_Enum_" for value constants, or ""
  const MessageInfo* parent;
};

class Generator {
 public:
  Generator(const File& file, const Checker& checker, const std::string& blob,
            const std::string& base, Errors* errors)
      : file_(file), checker_(checker), blob_(blob), base_(base),
        errors_(errors), ns_(Namespace(file.package)),
        add_desc_("proto2_AddDesc_" + MangledPath(file.name)) {}

  bool Run(GeneratedCpp* out);

 private:
  void Collect(const Message& message, const std::string& parent_cls);
  bool CanHoldRequired(const Message& message,
                       std::map<const Message*, int>* state) const;

  std::string ClassOf(const std::string& type_name) const;  // ".pkg.A.B"
  std::string StorageType(const Field& f) const;
  std::string ValueType(const Field& f) const;
  std::string DefaultLiteral(const Field& f) const;
  bool IsPacked(const Field& f) const;
  int IndexOf(const MessageInfo& info, const Field& f) const;

  void EmitEnum(const EnumInfo& e, std::string* h);
  void EmitClass(const MessageInfo& info, std::string* h);
  void EmitAccessorDecls(const MessageInfo& info, const Field& f, std::string* h);
  void EmitAccessorDefs(const MessageInfo& info, const Field& f, std::string* h);
  void EmitSource(const MessageInfo& info, std::string* cc);
  void EmitTable(const MessageInfo& info, std::string* cc);

  bool proto3() const { return file_.proto3; }
  bool arenas() const {
    for (const OptionSetting& o : file_.options) {
      if (o.name == "cc_enable_arenas" && o.value.text == "true") return true;
    }
    return false;
  }

  const File& file_;
  const Checker& checker_;
  const std::string& blob_;
  const std::string& base_;
  Errors* errors_;
  std::string ns_;
  std::string add_desc_;
  std::vector<MessageInfo> messages_;  // preorder
  std::vector<EnumInfo> enums_;
  std::map<const Message*, bool> holds_required_;
};

void Generator::Collect(const Message& message, const std::string& parent_cls) {
  MessageInfo info;
  info.message = &message;
  info.cls = parent_cls.empty() ? message.name : parent_cls + "_" + message.name;
  info.full = checker_.FullNameOf(message);
  messages_.push_back(info);
  for (const auto& nested : message.nested) Collect(*nested, info.cls);
}

bool Generator::CanHoldRequired(const Message& message,
                                std::map<const Message*, int>* state) const {
  auto it = state->find(&message);
  if (it != state->end()) return it->second == 2;
  (*state)[&message] = 1;  // in progress: a cycle adds nothing
  bool result = !message.extension_ranges.empty();
  for (const Field& f : message.fields) {
    if (f.label == Field::kRequired) result = true;
    const FieldType& type = checker_.TypeOf(f);
    if (type.type == kTypeMessage &&
        CanHoldRequired(*type.message_type, state)) {
      result = true;
    }
  }
  (*state)[&message] = result ? 2 : 3;
  return result;
}

std::string Generator::ClassOf(const std::string& type_name) const {
  std::string rest = type_name.substr(1);
  if (!file_.package.empty()) rest = rest.substr(file_.package.size() + 1);
  for (char& c : rest) {
    if (c == '.') c = '_';
  }
  return ns_ + "::" + rest;
}

std::string Generator::ValueType(const Field& f) const {
  const FieldType& t = checker_.TypeOf(f);
  switch (t.type) {
    case kTypeDouble: return "double";
    case kTypeInt64: return "int64";
    case kTypeUint64: return "uint64";
    case kTypeBool: return "bool";
    case kTypeString:
    case kTypeBytes: return "std::string";
    case kTypeMessage:
    case kTypeEnum: return ClassOf(t.type_name);
    default: return "int32";
  }
}

std::string Generator::StorageType(const Field& f) const {
  const FieldType& t = checker_.TypeOf(f);
  if (CType(f) == "STRING_PIECE") return "::proto2::internal::StringPieceField";
  if (CType(f) == "CORD") return "::Cord";
  if (f.label == Field::kRepeated) {
    if (t.type == kTypeString || t.type == kTypeBytes || t.type == kTypeMessage) {
      return "::proto2::RepeatedPtrField<" + ValueType(f) + ">";
    }
    return "::proto2::RepeatedField<" +
           (t.type == kTypeEnum ? std::string("int") : ValueType(f)) + ">";
  }
  if (t.type == kTypeString || t.type == kTypeBytes) {
    return "::proto2::internal::ArenaStringPtr";
  }
  if (t.type == kTypeMessage) return ValueType(f) + "*";
  if (t.type == kTypeEnum) return "int";
  return ValueType(f);
}

std::string Generator::DefaultLiteral(const Field& f) const {
  const FieldType& t = checker_.TypeOf(f);
  if (t.type == kTypeEnum) {
    const EnumValue* v = &t.enum_type->values[0];
    if (f.has_default) {
      for (const EnumValue& ev : t.enum_type->values) {
        if (ev.name == f.default_value.text) v = &ev;
      }
    }
    return IntLiteral(v->number);
  }
  if (!f.has_default) return t.type == kTypeDouble ? "0.0" : t.type == kTypeBool ? "false" : "0";
  ScalarValue value;
  std::string error;
  ReadScalar(f.default_value, t, &value, &error);
  switch (t.type) {
    case kTypeDouble: return DoubleLiteral(value.d);
    case kTypeBool: return value.b ? "true" : "false";
    case kTypeUint64: return std::to_string(static_cast<uint64_t>(value.i)) + "ULL";
    default: return IntLiteral(value.i);
  }
}

// Proto3 packs repeated scalars unless told not to.
bool Generator::IsPacked(const Field& f) const {
  if (f.label != Field::kRepeated) return false;
  for (const OptionSetting& o : f.options) {
    if (o.name == "packed") return o.value.text == "true";
  }
  int type = checker_.TypeOf(f).type;
  return proto3() && type != kTypeString && type != kTypeBytes && type != kTypeMessage;
}

int Generator::IndexOf(const MessageInfo& info, const Field& f) const {
  return static_cast<int>(&f - info.message->fields.data());
}

void Generator::EmitEnum(const EnumInfo& e, std::string* h) {
  const Enum& en = *e.enum_type;
  *h += "enum " + e.cls + " {\n";
  int64_t min = en.values[0].number, max = min;
  for (const EnumValue& v : en.values) {
    *h += "  " + e.prefix + v.name + " = " + IntLiteral(v.number) + ",\n";
    min = std::min(min, v.number);
    max = std::max(max, v.number);
  }
  *h += "};\n";
  *h += "bool " + e.cls + "_IsValid(int value);\n";
  *h += "constexpr " + e.cls + " " + e.cls + "_" + en.name + "_MIN = " + e.prefix +
        [&] { for (const EnumValue& v : en.values) if (v.number == min) return v.name; return en.values[0].name; }() + ";\n";
  *h += "constexpr " + e.cls + " " + e.cls + "_" + en.name + "_MAX = " + e.prefix +
        [&] { for (const EnumValue& v : en.values) if (v.number == max) return v.name; return en.values[0].name; }() + ";\n";
  *h += "constexpr int " + e.cls + "_" + en.name + "_ARRAYSIZE = " + e.cls + "_" +
        en.name + "_MAX + 1;\n\n";
}

void Generator::EmitAccessorDecls(const MessageInfo& info, const Field& f, std::string* h) {
  (void)info;
  const FieldType& t = checker_.TypeOf(f);
  const std::string& n = f.name;
  const std::string v = ValueType(f);
  *h += "  static constexpr int k" + CamelName(n) + "FieldNumber = " + std::to_string(f.number) + ";\n";
  bool is_string = t.type == kTypeString || t.type == kTypeBytes;
  std::string size_overload = t.type == kTypeBytes ? "const void* value, size_t size" : "const char* value, size_t size";
  if (f.label == Field::kRepeated) {
    *h += "  int " + n + "_size() const;\n  void clear_" + n + "();\n";
    if (is_string) {
      *h += "  const std::string& " + n + "(int index) const;\n";
      *h += "  std::string* mutable_" + n + "(int index);\n";
      for (const std::string& arg : {std::string("const std::string& value"), std::string("const char* value"),
                                      std::string("const StringPiece& value"), size_overload}) {
        *h += "  void set_" + n + "(int index, " + arg + ");\n";
        *h += "  void add_" + n + "(" + arg + ");\n";
      }
      *h += "  std::string* add_" + n + "();\n";
    } else if (t.type == kTypeMessage) {
      *h += "  const " + v + "& " + n + "(int index) const;\n";
      *h += "  " + v + "* mutable_" + n + "(int index);\n";
      *h += "  " + v + "* add_" + n + "();\n";
    } else {
      *h += "  " + v + " " + n + "(int index) const;\n";
      *h += "  void set_" + n + "(int index, " + v + " value);\n";
      *h += "  void add_" + n + "(" + v + " value);\n";
    }
    *h += "  const " + StorageType(f) + "& " + n + "() const;\n";
    *h += "  " + StorageType(f) + "* mutable_" + n + "();\n\n";
    return;
  }
  if (!proto3()) *h += "  bool has_" + n + "() const;\n";
  *h += "  void clear_" + n + "();\n";
  if (CType(f) == "STRING_PIECE") {
    *h += "  StringPiece " + n + "() const;\n";
    *h += "  void set_" + n + "(const StringPiece& value);\n";
    *h += "  // Refers to the caller's bytes, which must outlive their use here.\n";
    *h += "  void set_alias_" + n + "(const StringPiece& value);\n\n";
  } else if (CType(f) == "CORD") {
    *h += "  const ::Cord& " + n + "() const;\n";
    *h += "  ::Cord* mutable_" + n + "();\n";
    *h += "  void set_" + n + "(const ::Cord& value);\n";
    *h += "  void set_" + n + "(const StringPiece& value);\n\n";
  } else if (is_string) {
    *h += "  const std::string& " + n + "() const;\n";
    for (const std::string& arg : {std::string("const std::string& value"), std::string("const char* value"),
                                    std::string("const StringPiece& value"), size_overload}) {
      *h += "  void set_" + n + "(" + arg + ");\n";
    }
    *h += "  std::string* mutable_" + n + "();\n";
    *h += "  std::string* release_" + n + "();\n";
    *h += "  void set_allocated_" + n + "(std::string* " + n + ");\n\n";
  } else if (t.type == kTypeMessage) {
    *h += "  const " + v + "& " + n + "() const;\n";
    *h += "  " + v + "* mutable_" + n + "();\n";
    *h += "  " + v + "* release_" + n + "();\n";
    *h += "  void set_allocated_" + n + "(" + v + "* " + n + ");\n\n";
  } else {
    *h += "  " + v + " " + n + "() const;\n";
    *h += "  void set_" + n + "(" + v + " value);\n\n";
  }
}

void Generator::EmitAccessorDefs(const MessageInfo& info, const Field& f, std::string* h) {
  const FieldType& t = checker_.TypeOf(f);
  const std::string& n = f.name;
  const std::string c = info.cls + "::";
  const std::string v = ValueType(f);
  const std::string m = n + "_";
  const std::string empty = "&::proto2::internal::GetEmptyStringAlreadyInited()";
  bool is_string = t.type == kTypeString || t.type == kTypeBytes;
  std::string size_overload = t.type == kTypeBytes ? "const void* value, size_t size" : "const char* value, size_t size";
  std::string size_piece = t.type == kTypeBytes ? "StringPiece(static_cast<const char*>(value), size)" : "StringPiece(value, size)";
  std::string set_has, clear_has;
  if (!proto3() && f.label != Field::kRepeated) {
    int index = IndexOf(info, f);
    char mask[16];
    snprintf(mask, sizeof(mask), "0x%08xu", 1u << (index % 32));
    std::string word = "_has_bits_[" + std::to_string(index / 32) + "]";
    *h += "inline bool " + c + "has_" + n + "() const { return (" + word + " & " + mask + ") != 0; }\n";
    *h += "inline void " + c + "set_has_" + n + "() { " + word + " |= " + mask + "; }\n";
    *h += "inline void " + c + "clear_has_" + n + "() { " + word + " &= ~" + mask + "; }\n";
    set_has = "set_has_" + n + "(); ";
    clear_has = " clear_has_" + n + "();";
  }
  if (f.label == Field::kRepeated) {
    *h += "inline int " + c + n + "_size() const { return " + m + ".size(); }\n";
    *h += "inline void " + c + "clear_" + n + "() { " + m + ".Clear(); }\n";
    if (is_string) {
      *h += "inline const std::string& " + c + n + "(int index) const { return " + m + ".Get(index); }\n";
      *h += "inline std::string* " + c + "mutable_" + n + "(int index) { return " + m + ".Mutable(index); }\n";
      const struct { std::string arg, piece; } kSetters[] = {
          {"const std::string& value", "value"},
          {"const char* value", "value == nullptr ? StringPiece() : StringPiece(value)"},
          {"const StringPiece& value", "value"},
          {size_overload, size_piece}};
      for (const auto& s : kSetters) {
        *h += "inline void " + c + "set_" + n + "(int index, " + s.arg + ") {\n  StringPiece piece(" + s.piece +
              ");\n  " + m + ".Mutable(index)->assign(piece.data(), piece.size());\n}\n";
        *h += "inline void " + c + "add_" + n + "(" + s.arg + ") {\n  StringPiece piece(" + s.piece + ");\n  " + m +
              ".Add()->assign(piece.data(), piece.size());\n}\n";
      }
      *h += "inline std::string* " + c + "add_" + n + "() { return " + m + ".Add(); }\n";
    } else if (t.type == kTypeMessage) {
      *h += "inline const " + v + "& " + c + n + "(int index) const { return " + m + ".Get(index); }\n";
      *h += "inline " + v + "* " + c + "mutable_" + n + "(int index) { return " + m + ".Mutable(index); }\n";
      *h += "inline " + v + "* " + c + "add_" + n + "() { return " + m + ".Add(); }\n";
    } else {
      std::string get = t.type == kTypeEnum ? "static_cast<" + v + ">(" + m + ".Get(index))" : m + ".Get(index)";
      std::string check = t.type == kTypeEnum ? "  assert(" + v + "_IsValid(value));\n" : "";
      *h += "inline " + v + " " + c + n + "(int index) const { return " + get + "; }\n";
      *h += "inline void " + c + "set_" + n + "(int index, " + v + " value) {\n" + check + "  " + m + ".Set(index, value);\n}\n";
      *h += "inline void " + c + "add_" + n + "(" + v + " value) {\n" + check + "  " + m + ".Add(value);\n}\n";
    }
    *h += "inline const " + StorageType(f) + "& " + c + n + "() const { return " + m + "; }\n";
    *h += "inline " + StorageType(f) + "* " + c + "mutable_" + n + "() { return &" + m + "; }\n\n";
    return;
  }
  if (CType(f) == "STRING_PIECE") {
    *h += "inline void " + c + "clear_" + n + "() {\n  " + m + ".Clear();" + clear_has + "\n}\n";
    *h += "inline StringPiece " + c + n + "() const { return " + m + ".Get(); }\n";
    *h += "inline void " + c + "set_" + n + "(const StringPiece& value) {\n  " + set_has + m + ".CopyFrom(value);\n}\n";
    *h += "inline void " + c + "set_alias_" + n + "(const StringPiece& value) {\n  " + set_has + m + ".Set(value);\n}\n\n";
  } else if (CType(f) == "CORD") {
    *h += "inline void " + c + "clear_" + n + "() {\n  " + m + ".Clear();" + clear_has + "\n}\n";
    *h += "inline const ::Cord& " + c + n + "() const { return " + m + "; }\n";
    *h += "inline ::Cord* " + c + "mutable_" + n + "() {\n  " + set_has + "return &" + m + ";\n}\n";
    *h += "inline void " + c + "set_" + n + "(const ::Cord& value) {\n  " + set_has + m + " = value;\n}\n";
    *h += "inline void " + c + "set_" + n + "(const StringPiece& value) {\n  " + set_has + m + " = ::Cord(value);\n}\n\n";
  } else if (is_string) {
    *h += "inline void " + c + "clear_" + n + "() {\n  " + m + ".ClearToEmptyNoArena(" + empty + ");" + clear_has + "\n}\n";
    *h += "inline const std::string& " + c + n + "() const { return " + m + ".GetNoArena(" + empty + "); }\n";
    const struct { std::string arg, piece; } kSetters[] = {
        {"const std::string& value", "value"},
        {"const char* value", "value == nullptr ? StringPiece() : StringPiece(value)"},
        {"const StringPiece& value", "value"},
        {size_overload, size_piece}};
    for (const auto& s : kSetters) {
      *h += "inline void " + c + "set_" + n + "(" + s.arg + ") {\n  " + set_has + m + ".SetNoArena(" + empty + ", " +
            (s.piece == "value" ? std::string("value") : "StringPiece(" + s.piece + ")") + ");\n}\n";
    }
    *h += "inline std::string* " + c + "mutable_" + n + "() {\n  " + set_has + "return " + m + ".MutableNoArena(" +
          empty + ");\n}\n";
    *h += "inline std::string* " + c + "release_" + n + "() {\n " + clear_has + "\n  return " + m + ".ReleaseNoArena(" +
          empty + ");\n}\n";
    *h += "inline void " + c + "set_allocated_" + n + "(std::string* " + n + ") {\n";
    if (!proto3()) *h += "  if (" + n + " != nullptr) {\n    set_has_" + n + "();\n  } else {\n    clear_has_" + n + "();\n  }\n";
    *h += "  " + m + ".SetAllocatedNoArena(" + empty + ", " + n + ");\n}\n\n";
  } else if (t.type == kTypeMessage) {
    *h += "inline void " + c + "clear_" + n + "() {\n  if (" + m + " != nullptr) " + m + "->Clear();\n" +
          (clear_has.empty() ? "" : " " + clear_has + "\n") + "}\n";
    *h += "inline const " + v + "& " + c + n + "() const {\n  return " + m + " != nullptr ? *" + m +
          " : *default_instance()." + m + ";\n}\n";
    *h += "inline " + v + "* " + c + "mutable_" + n + "() {\n  " + set_has + "if (" + m + " == nullptr) " + m +
          " = new " + v + ";\n  return " + m + ";\n}\n";
    *h += "inline " + v + "* " + c + "release_" + n + "() {\n " + clear_has + "\n  " + v + "* temp = " + m + ";\n  " + m +
          " = nullptr;\n  return temp;\n}\n";
    *h += "inline void " + c + "set_allocated_" + n + "(" + v + "* " + n + ") {\n  delete " + m + ";\n  " + m + " = " + n +
          ";\n";
    if (!proto3()) *h += "  if (" + n + " != nullptr) {\n    set_has_" + n + "();\n  } else {\n    clear_has_" + n + "();\n  }\n";
    *h += "}\n\n";
  } else {
    std::string get = t.type == kTypeEnum ? "static_cast<" + v + ">(" + m + ")" : m;
    std::string check = t.type == kTypeEnum ? "  assert(" + v + "_IsValid(value));\n" : "";
    *h += "inline void " + c + "clear_" + n + "() {\n  " + m + " = " + DefaultLiteral(f) + ";" + clear_has + "\n}\n";
    *h += "inline " + v + " " + c + n + "() const { return " + get + "; }\n";
    *h += "inline void " + c + "set_" + n + "(" + v + " value) {\n" + check + "  " + set_has + m + " = value;\n}\n\n";
  }
}

void Generator::EmitClass(const MessageInfo& info, std::string* h) {
  const std::string& c = info.cls;
  const Message& msg = *info.message;
  bool arena = arenas();
  *h += "class " + c + " final : public ::proto2::Message {\n public:\n";
  *h += "  " + c + "();\n";
  if (arena) *h += "  explicit " + c + "(::proto2::Arena* arena);\n";
  *h += "  ~" + c + "() override;\n";
  *h += "  " + c + "(const " + c + "& from);\n";
  *h += "  " + c + "& operator=(const " + c + "& from) {\n    CopyFrom(from);\n    return *this;\n  }\n\n";
  *h += "  static const " + c + "& default_instance();\n";
  *h += "  void Swap(" + c + "* other);\n";
  if (arena) {
    *h += "  void UnsafeArenaSwap(" + c + "* other);\n";
    *h += "  ::proto2::Arena* GetArenaNoVirtual() const { return _internal_metadata_.arena(); }\n";
    *h += "  void* MaybeArenaPtr() const { return _internal_metadata_.raw_word(); }\n";
    *h += "  ::proto2::Arena* GetArena() const override { return GetArenaNoVirtual(); }\n";
    *h += "  void* GetMaybeArenaPointer() const override { return MaybeArenaPtr(); }\n";
    *h += "  typedef void ArenaConstructible_;\n  typedef void DestructorSkippable_;\n";
  }
  *h += "  const ::proto2::UnknownFieldSet& unknown_fields() const { return _internal_metadata_.unknown_fields(); }\n";
  *h += "  ::proto2::UnknownFieldSet* mutable_unknown_fields() { return _internal_metadata_.mutable_unknown_fields(); }\n\n";
  *h += "  std::string GetTypeName() const override;\n";
  *h += "  " + c + "* New() const override;\n";
  *h += "  " + c + "* New(::proto2::Arena* arena) const override;\n";
  *h += "  void Clear() override;\n";
  *h += "  bool IsInitialized() const override;\n";
  *h += "  bool MergePartialFromCodedStream(::proto2::io::CodedInputStream* input) override;\n";
  *h += "  int ByteSize() const override;\n";
  *h += "  void SerializeWithCachedSizes(::proto2::io::CodedOutputStream* output) const override;\n";
  *h += "  ::uint8* SerializeWithCachedSizesToArray(::uint8* target) const override;\n";
  *h += "  int GetCachedSize() const override { return _cached_size_; }\n";
  *h += "  void CopyFrom(const ::proto2::Message& from);\n";
  *h += "  void MergeFrom(const ::proto2::Message& from) override;\n";
  *h += "  void CopyFrom(const " + c + "& from);\n";
  *h += "  void MergeFrom(const " + c + "& from);\n";
  *h += "  int SpaceUsed() const override;\n";
  *h += "  void SetCachedSize(int size) const;\n";
  *h += "  void InitAsDefaultInstance();\n\n";
  if (IsAny(info)) {
    *h += "  void PackFrom(const ::proto2::Message& message) { _any_metadata_.PackFrom(message); }\n";
    *h += "  void PackFrom(const ::proto2::Message& message, const std::string& type_url_prefix) {\n"
          "    _any_metadata_.PackFrom(message, type_url_prefix);\n  }\n";
    *h += "  bool UnpackTo(::proto2::Message* message) const { return _any_metadata_.UnpackTo(message); }\n\n";
  }

  for (const auto& nested : msg.nested) {
    *h += "  typedef " + c + "_" + nested->name + " " + nested->name + ";\n";
  }
  for (const EnumInfo& e : enums_) {
    if (e.parent != &info) continue;
    const std::string& en = e.enum_type->name;
    *h += "  typedef " + e.cls + " " + en + ";\n";
    for (const EnumValue& v : e.enum_type->values) {
      *h += "  static constexpr " + en + " " + v.name + " = " + e.prefix + v.name + ";\n";
    }
    *h += "  static bool " + en + "_IsValid(int value) { return " + e.cls + "_IsValid(value); }\n";
    *h += "  static constexpr " + en + " " + en + "_MIN = " + e.cls + "_" + en + "_MIN;\n";
    *h += "  static constexpr " + en + " " + en + "_MAX = " + e.cls + "_" + en + "_MAX;\n";
    *h += "  static constexpr int " + en + "_ARRAYSIZE = " + e.cls + "_" + en + "_ARRAYSIZE;\n";
  }
  *h += "\n";
  for (const Field& f : msg.fields) EmitAccessorDecls(info, f, h);

  *h += " private:\n";
  for (const Field& f : msg.fields) {
    if (!proto3() && f.label != Field::kRepeated) {
      *h += "  void set_has_" + f.name + "();\n  void clear_has_" + f.name + "();\n";
    }
  }
  *h += "  void SharedCtor();\n  void InternalSwap(" + c + "* other);\n";
  if (arena) {
    *h += "  void RegisterArenaDtor(::proto2::Arena* arena);\n";
    *h += "  static void ArenaDtor(void* object);\n";
  }
  *h += "\n  ::proto2::internal::InternalMetadataWithArena _internal_metadata_;\n";
  if (proto3()) {
    *h += "  bool _is_default_instance_;\n";
  } else {
    *h += "  ::uint32 _has_bits_[" + std::to_string((msg.fields.size() + 31) / 32 == 0 ? 1 : (msg.fields.size() + 31) / 32) +
          "];\n";
  }
  *h += "  mutable int _cached_size_;\n";
  for (const Field& f : msg.fields) {
    *h += "  " + StorageType(f) + " " + f.name + "_;\n";
    if (IsPacked(f)) *h += "  mutable int _" + f.name + "_cached_byte_size_;\n";
  }
  if (IsAny(info)) *h += "  ::proto2::internal::AnyMetadata _any_metadata_;\n";
  *h += "  static " + c + "* default_instance_;\n";
  *h += "  static const ::proto2::internal::TableField kFields_[];\n";
  *h += "  static const ::proto2::internal::MessageTable kTable_;\n";
  *h += "  friend void " + add_desc_ + "();\n";
  *h += "};\n\n";
}

void Generator::EmitTable(const MessageInfo& info, std::string* cc) {
  const std::string& c = info.cls;
  std::vector<const Field*> by_number;
  for (const Field& f : info.message->fields) by_number.push_back(&f);
  std::sort(by_number.begin(), by_number.end(),
            [](const Field* a, const Field* b) { return a->number < b->number; });
  std::map<const Message*, int> state;
  if (!by_number.empty()) {
    *cc += "const ::proto2::internal::TableField " + c + "::kFields_[] = {\n";
    for (const Field* f : by_number) {
      const FieldType& t = checker_.TypeOf(*f);
      const char* kind = "kTableInt32";
      switch (t.type) {
        case kTypeInt64: kind = "kTableInt64"; break;
        case kTypeUint64: kind = "kTableUInt64"; break;
        case kTypeSint32: kind = "kTableSInt32"; break;
        case kTypeBool: kind = "kTableBool"; break;
        case kTypeDouble: kind = "kTableDouble"; break;
        case kTypeEnum: kind = "kTableEnum"; break;
        case kTypeString: kind = "kTableString"; break;
        case kTypeBytes: kind = "kTableBytes"; break;
        case kTypeMessage: kind = "kTableMessage"; break;
      }
      if (CType(*f) == "STRING_PIECE") kind = "kTableStringPiece";
      if (CType(*f) == "CORD") kind = "kTableCord";
      const char* label = f->label != Field::kRepeated ? "kTableSingular"
                          : IsPacked(*f)               ? "kTablePacked"
                                                       : "kTableRepeated";
      bool check_init = t.type == kTypeMessage && CanHoldRequired(*t.message_type, &state);
      bool scalar = t.type != kTypeString && t.type != kTypeBytes && t.type != kTypeMessage;
      std::string default_int = "0", default_double = "0.0";
      if (scalar && f->label != Field::kRepeated) {
        if (t.type == kTypeDouble) {
          default_double = DefaultLiteral(*f);
        } else if (t.type == kTypeUint64) {
          default_int = "static_cast<::int64>(" + DefaultLiteral(*f) + ")";
        } else if (t.type == kTypeBool) {
          default_int = DefaultLiteral(*f) == "true" ? "1" : "0";
        } else {
          default_int = DefaultLiteral(*f);
        }
      }
      *cc += "    {" + std::to_string(f->number) + ", ::proto2::internal::" + kind +
             ", ::proto2::internal::" + label + ", " + (f->label == Field::kRequired ? "true" : "false") + ", " +
             (check_init ? "true" : "false") + ", " + std::to_string(IndexOf(info, *f)) + ", offsetof(" + c + ", " +
             f->name + "_), " + (IsPacked(*f) ? "offsetof(" + c + ", _" + f->name + "_cached_byte_size_)" : "0") +
             ", " + default_int + ", " + default_double + ", " +
             (t.type == kTypeEnum ? "&" + ClassOf(t.type_name) + "_IsValid" : "nullptr") + ", " +
             (t.type == kTypeMessage ? "&DefaultInstanceOf<" + ClassOf(t.type_name) + ">" : "nullptr") + ", " +
             (t.type == kTypeString ? "\"" + info.full + "." + f->name + "\"" : "nullptr") + "},\n";
    }
    *cc += "};\n";
  }
  // Presence-word masks let the initialization check test whole words:
  // required fields all present, and which present sub-messages to visit.
  const int words = std::max<int>(1, (static_cast<int>(info.message->fields.size()) + 31) / 32);
  std::vector<uint32_t> required(words), checked(words);
  bool check_repeated = false;
  for (const Field* f : by_number) {
    const FieldType& t = checker_.TypeOf(*f);
    const int index = IndexOf(info, *f);
    if (f->label == Field::kRequired) required[index / 32] |= 1u << (index % 32);
    if (t.type == kTypeMessage && CanHoldRequired(*t.message_type, &state)) {
      if (f->label == Field::kRepeated) {
        check_repeated = true;
      } else {
        checked[index / 32] |= 1u << (index % 32);
      }
    }
  }
  auto mask = [&](const std::vector<uint32_t>& bits, const std::string& name) {
    if (proto3() || std::all_of(bits.begin(), bits.end(), [](uint32_t b) { return b == 0; })) {
      return std::string("nullptr");
    }
    *cc += "static const ::uint32 " + c + name + "[] = {";
    for (size_t w = 0; w < bits.size(); ++w) {
      *cc += (w ? ", " : "") + std::to_string(bits[w]) + "u";
    }
    *cc += "};\n";
    return c + name;
  };
  const std::string required_name = mask(required, "_required_bits");
  const std::string checked_name = mask(checked, "_checked_bits");
  *cc += "const ::proto2::internal::MessageTable " + c + "::kTable_ = {\n    " +
         (by_number.empty() ? std::string("nullptr") : "kFields_") + ", " + std::to_string(by_number.size()) + ", " +
         (proto3() ? std::string("-1") : "offsetof(" + c + ", _has_bits_)") + ", offsetof(" + c +
         ", _internal_metadata_), offsetof(" + c + ", _cached_size_), " + (proto3() ? "true" : "false") + ", \"" +
         info.full + "\", " + std::to_string(words) + ", " + required_name + ", " + checked_name + ", " +
         (check_repeated && !proto3() ? "true" : "false") + "};\n\n";
}

void Generator::EmitSource(const MessageInfo& info, std::string* cc) {
  const std::string& c = info.cls;
  const Message& msg = *info.message;
  bool arena = arenas();
  EmitTable(info, cc);
  *cc += c + "* " + c + "::default_instance_ = nullptr;\n\n";
  // Any's packing object always works on this object's own two fields.
  const std::string any_init = IsAny(info) ? ", _any_metadata_(&type_url_, &value_)" : "";
  *cc += c + "::" + c + "() : ::proto2::Message(), _internal_metadata_(nullptr)" + any_init + " { SharedCtor(); }\n\n";
  if (arena) {
    *cc += c + "::" + c + "(::proto2::Arena* arena) : ::proto2::Message(), _internal_metadata_(arena)";
    for (const Field& f : msg.fields) {
      if (f.label == Field::kRepeated) *cc += ", " + f.name + "_(arena)";
    }
    *cc += " {\n  SharedCtor();\n  RegisterArenaDtor(arena);\n}\n\n";
    *cc += "void " + c + "::RegisterArenaDtor(::proto2::Arena*) {}\n";
    *cc += "void " + c + "::ArenaDtor(void*) {}\n\n";
  }
  *cc += c + "::" + c + "(const " + c + "& from) : ::proto2::Message(), _internal_metadata_(nullptr)" + any_init +
         " {\n"
         "  SharedCtor();\n  MergeFrom(from);\n}\n\n";
  *cc += "void " + c + "::SharedCtor() {\n";
  if (proto3()) *cc += "  _is_default_instance_ = false;\n";
  *cc += "  ::proto2::internal::TableInit(kTable_, this);\n}\n\n";
  *cc += c + "::~" + c + "() { ::proto2::internal::TableDestroy(kTable_, this, this == default_instance_); }\n\n";
  *cc += "const " + c + "& " + c + "::default_instance() {\n  if (default_instance_ == nullptr) " + add_desc_ +
         "();\n  return *default_instance_;\n}\n\n";
  *cc += "void " + c + "::InitAsDefaultInstance() {\n";
  if (proto3()) *cc += "  _is_default_instance_ = true;\n";
  for (const Field& f : msg.fields) {
    const FieldType& t = checker_.TypeOf(f);
    if (t.type == kTypeMessage && f.label != Field::kRepeated) {
      *cc += "  " + f.name + "_ = const_cast<" + ValueType(f) + "*>(&" + ValueType(f) + "::default_instance());\n";
    }
  }
  *cc += "}\n\n";
  *cc += "std::string " + c + "::GetTypeName() const { return kTable_.full_name; }\n\n";
  *cc += c + "* " + c + "::New() const { return New(nullptr); }\n\n";
  if (arena) {
    *cc += c + "* " + c + "::New(::proto2::Arena* arena) const {\n"
           "  return ::proto2::Arena::CreateMaybeMessage<" + c + ">(arena, nullptr);\n}\n\n";
  } else {
    *cc += c + "* " + c + "::New(::proto2::Arena* arena) const {\n  " + c + "* n = new " + c +
           ";\n  if (arena != nullptr) arena->Own(n);\n  return n;\n}\n\n";
  }
  *cc += "void " + c + "::Clear() { ::proto2::internal::TableClear(kTable_, this); }\n\n";
  *cc += "bool " + c + "::IsInitialized() const {\n  return " +
         (proto3() ? std::string("true") : "::proto2::internal::TableIsInitialized(kTable_, this)") + ";\n}\n\n";
  *cc += "bool " + c + "::MergePartialFromCodedStream(::proto2::io::CodedInputStream* input) {\n"
         "  return ::proto2::internal::TableParse(kTable_, this, input);\n}\n\n";
  *cc += "int " + c + "::ByteSize() const { return ::proto2::internal::TableByteSize(kTable_, this); }\n\n";
  *cc += "void " + c + "::SerializeWithCachedSizes(::proto2::io::CodedOutputStream* output) const {\n"
         "  ::proto2::internal::TableSerialize(kTable_, this, output);\n}\n\n";
  *cc += "::uint8* " + c + "::SerializeWithCachedSizesToArray(::uint8* target) const {\n"
         "  return ::proto2::internal::TableSerializeToArray(kTable_, this, target);\n}\n\n";
  *cc += "void " + c + "::SetCachedSize(int size) const {\n  AnnotateIgnoreWritesBegin(__FILE__, __LINE__);\n"
         "  _cached_size_ = size;\n  AnnotateIgnoreWritesEnd(__FILE__, __LINE__);\n}\n\n";
  *cc += "void " + c + "::MergeFrom(const ::proto2::Message& from) {\n"
         "  if (&from == this) MergeFromFail(__LINE__);\n"
         "  const " + c + "* source = dynamic_cast<const " + c + "*>(&from);\n"
         "  CHECK(source != nullptr) << \"MergeFrom of another type into " + info.full + "\";\n"
         "  MergeFrom(*source);\n}\n\n";
  *cc += "void " + c + "::MergeFrom(const " + c + "& from) {\n"
         "  if (&from == this) MergeFromFail(__LINE__);\n"
         "  ::proto2::internal::TableMerge(kTable_, this, from);\n}\n\n";
  *cc += "void " + c + "::CopyFrom(const ::proto2::Message& from) {\n"
         "  ::proto2::internal::TableCopyFrom(this, from, [](::proto2::MessageLite* to, const ::proto2::MessageLite& f) {\n"
         "    static_cast<" + c + "*>(to)->MergeFrom(static_cast<const ::proto2::Message&>(f));\n  });\n}\n\n";
  *cc += "void " + c + "::CopyFrom(const " + c + "& from) {\n"
         "  ::proto2::internal::TableCopyFrom(this, from, [](::proto2::MessageLite* to, const ::proto2::MessageLite& f) {\n"
         "    static_cast<" + c + "*>(to)->MergeFrom(static_cast<const " + c + "&>(f));\n  });\n}\n\n";
  *cc += "int " + c + "::SpaceUsed() const {\n  return ::proto2::internal::TableSpaceUsed(kTable_, this, sizeof(*this));\n}\n\n";
  *cc += "void " + c + "::InternalSwap(" + c + "* other) { ::proto2::internal::TableSwap(kTable_, this, other); }\n\n";
  if (arena) {
    *cc += "void " + c + "::Swap(" + c + "* other) {\n  if (other == this) return;\n"
           "  if (GetArenaNoVirtual() == other->GetArenaNoVirtual()) {\n    InternalSwap(other);\n    return;\n  }\n"
           "  " + c + " temp;\n  temp.MergeFrom(*this);\n  CopyFrom(*other);\n  other->CopyFrom(temp);\n}\n\n";
    *cc += "void " + c + "::UnsafeArenaSwap(" + c + "* other) {\n  if (other == this) return;\n"
           "  CHECK(GetArenaNoVirtual() == other->GetArenaNoVirtual());\n  InternalSwap(other);\n}\n\n";
  } else {
    *cc += "void " + c + "::Swap(" + c + "* other) {\n  if (other != this) InternalSwap(other);\n}\n\n";
  }
}

bool Generator::Run(GeneratedCpp* out) {
  for (const auto& m : file_.messages) Collect(*m, "");
  // Enums: top-level first, then each message's, with their parents.
  enums_.clear();
  for (const Enum& e : file_.enums) {
    enums_.push_back({&e, e.name, "", nullptr});
  }
  for (const MessageInfo& info : messages_) {
    for (const Enum& e : info.message->enums) {
      std::string cls = info.cls + "_" + e.name;
      enums_.push_back({&e, cls, cls + "_", &info});
    }
  }
  for (const MessageInfo& info : messages_) {
    for (const Field& f : info.message->fields) {
      int type = checker_.TypeOf(f).type;
      if (f.has_default && (type == kTypeString || type == kTypeBytes) &&
          !checker_.DefaultTextOf(f).empty()) {
        errors_->Add(f.default_value.pos, "A non-empty string default is not supported yet.");
      }
      if (arenas() && (f.label == Field::kRepeated || type == kTypeString ||
                       type == kTypeBytes || type == kTypeMessage)) {
        errors_->Add(f.pos, "Arena storage for field \"" + f.name + "\" is not supported yet.");
      }
      for (const OptionSetting& o : f.options) {
        bool has_storage = o.value.text == "STRING" ||
                           (f.label != Field::kRepeated &&
                            ((o.value.text == "STRING_PIECE" && type == kTypeString) ||
                             (o.value.text == "CORD" && type == kTypeBytes)));
        if (o.name == "ctype" && !has_storage) {
          errors_->Add(o.pos, "Generated storage for [ctype = " + o.value.text + "] on this field is not supported yet.");
        }
      }
    }
  }
  if (!errors_->empty()) return false;

  std::string ns_open, ns_close;
  {
    std::string pkg = file_.package;
    size_t start = 0;
    std::vector<std::string> parts;
    while (!pkg.empty()) {
      size_t dot = pkg.find('.', start);
      parts.push_back(pkg.substr(start, dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    for (const std::string& p : parts) ns_open += "namespace " + p + " {\n";
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) ns_close += "}  // namespace " + *it + "\n";
  }

  std::string& h = out->header;
  h = "// Generated by msgc from " + file_.name + ". Do not edit.\n\n";
  h += "#ifndef " + Guard(base_) + "\n#define " + Guard(base_) + "\n\n";
  h += "#include <assert.h>\n#include <stddef.h>\n\n#include <string>\n\n";
  h += "#include \"base/integral_types.h\"\n";
  if (std::any_of(messages_.begin(), messages_.end(), [](const MessageInfo& m) { return IsAny(m); })) {
    h += "#include \"net/proto2/internal/any.h\"\n";
  }
  h += "#include \"net/proto2/internal/generated_message_table.h\"\n";
  h += "#include \"net/proto2/internal/metadata.h\"\n";
  h += "#include \"net/proto2/public/arenastring.h\"\n";
  h += "#include \"net/proto2/public/generated_message_util.h\"\n";
  h += "#include \"net/proto2/public/message.h\"\n";
  h += "#include \"net/proto2/public/repeated_field.h\"\n";
  h += "#include \"net/proto2/public/string_piece_field_support.h\"\n";
  h += "#include \"net/proto2/public/unknown_field_set.h\"\n";
  h += "#include \"strings/cord.h\"\n";
  h += "#include \"strings/stringpiece.h\"\n\n";
  h += ns_open + "\n";
  h += "// Registers the file's descriptor and builds its default instances.\n";
  h += "void " + add_desc_ + "();\n\n";
  for (const MessageInfo& info : messages_) h += "class " + info.cls + ";\n";
  h += "\n";
  for (const EnumInfo& e : enums_) EmitEnum(e, &h);
  for (const MessageInfo& info : messages_) EmitClass(info, &h);
  for (const MessageInfo& info : messages_) {
    for (const Field& f : info.message->fields) EmitAccessorDefs(info, f, &h);
  }
  h += ns_close + "\n#endif  // " + Guard(base_) + "\n";

  std::string& cc = out->source;
  cc = "// Generated by msgc from " + file_.name + ". Do not edit.\n\n";
  cc += "#include \"" + base_ + ".h\"\n\n";
  cc += "#include <stddef.h>\n\n#include <limits>\n\n";
  cc += "#include \"base/dynamic_annotations.h\"\n#include \"base/logging.h\"\n";
  cc += "#include \"net/proto2/public/arena.h\"\n";
  cc += "#include \"net/proto2/public/descriptor.h\"\n\n";
  cc += "// The tables name private members of the classes.\n";
  cc += "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n";
  cc += ns_open + "\nnamespace {\n\n";
  cc += "[[noreturn]] void MergeFromFail(int line) {\n  ::proto2::internal::MergeFromFail(\"" + base_ +
        "\", line);\n}\n\n";
  cc += "template <typename T>\nconst ::proto2::MessageLite& DefaultInstanceOf() {\n  return T::default_instance();\n}\n\n";
  cc += "const char kDescriptorBlob[] =\n    " + BytesLiteral(blob_) + ";\n\n";
  cc += "}  // namespace\n\n";
  for (const EnumInfo& e : enums_) {
    const Enum& en = *e.enum_type;
    cc += "bool " + e.cls + "_IsValid(int value) {\n";
    std::vector<int64_t> numbers;
    for (const EnumValue& v : en.values) numbers.push_back(v.number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.back() - numbers.front() + 1 == static_cast<int64_t>(numbers.size())) {
      cc += "  return value >= " + IntLiteral(numbers.front()) + " && value <= " + IntLiteral(numbers.back()) + ";\n";
    } else {
      cc += "  switch (value) {\n";
      for (int64_t n : numbers) cc += "    case " + IntLiteral(n) + ":\n";
      cc += "      return true;\n    default:\n      return false;\n  }\n";
    }
    cc += "}\n\n";
  }
  for (const MessageInfo& info : messages_) EmitSource(info, &cc);

  cc += "void " + add_desc_ + "() {\n  static bool already_here = false;\n  if (already_here) return;\n"
        "  already_here = true;\n  ::proto2::internal::GetEmptyString();\n";
  // The default instances come first: registering the file parses its
  // descriptor, which for the descriptor schema itself needs them.
  for (const MessageInfo& info : messages_) {
    cc += "  " + info.cls + "::default_instance_ = new " + info.cls + "();\n";
  }
  for (const MessageInfo& info : messages_) {
    cc += "  " + info.cls + "::default_instance_->InitAsDefaultInstance();\n";
  }
  cc += "  ::proto2::DescriptorPool::InternalAddGeneratedFile(kDescriptorBlob, " +
        std::to_string(blob_.size()) + ");\n";
  for (const MessageInfo& info : messages_) {
    cc += "  ::proto2::DescriptorPool::InternalRegisterCaseInsensitiveGeneratedTypeName(\"" +
          info.full + "\");\n";
  }
  cc += "}\n\n";
  cc += "namespace {\n\n// Registration at load time.\nstruct StaticInitializer {\n  StaticInitializer() { " +
        add_desc_ + "(); }\n} static_initializer;\n\n}  // namespace\n\n";
  cc += ns_close;
  return true;
}

}  // namespace

bool GenerateCpp(const File& file, const Checker& checker, const std::string& blob,
                 const std::string& base, Errors* errors, GeneratedCpp* out) {
  Generator generator(file, checker, blob, base, errors);
  return generator.Run(out);
}

}  // namespace msgc
