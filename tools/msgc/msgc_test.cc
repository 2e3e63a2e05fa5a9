#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/test.h"
#include "tools/msgc/checker.h"
#include "tools/msgc/compiler.h"
#include "tools/msgc/descriptor_writer.h"
#include "tools/msgc/parser.h"

namespace msgc {
namespace {

const std::string kDescriptorSchema =
    std::string(QUARROW_SOURCE_DIR) + "/net/proto2/proto/descriptor.proto";

std::string DescriptorSchemaText() {
  return testing::ReadFileOrDie(kDescriptorSchema);
}

// Compiles `text` as "t.proto"; returns the blob, or the errors joined by
// newlines after "ERROR ".
std::string Compile(const std::string& text) {
  CompileRequest request{"t.proto", "t.proto", kDescriptorSchema, ""};
  CompileResult result;
  std::vector<std::string> errors;
  if (CompileText(request, text, DescriptorSchemaText(), &result, &errors)) {
    return result.blob;
  }
  std::string joined = "ERROR";
  for (const std::string& e : errors) joined += " " + e;
  return joined;
}

// "0a 07 ..." for comparing bytes.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}


TEST_CASE("the descriptor writer's field numbers are those of descriptor.proto") {
  Errors errors(kDescriptorSchema);
  File file;
  std::string text = DescriptorSchemaText();
  Parser parser(text, &errors);
  REQUIRE(parser.Parse(&file));
  Checker checker(file, &errors);
  REQUIRE(checker.Check());
  for (const WrittenField& w : WrittenFieldNumbers()) {
    CAPTURE(w.message);
    CAPTURE(w.field);
    const Message* message = checker.FindMessage(w.message);
    REQUIRE(message != nullptr);
    const Field* field = nullptr;
    for (const Field& f : message->fields) {
      if (f.name == w.field) field = &f;
    }
    REQUIRE(field != nullptr);
    EXPECT_EQ(field->number, w.number);
  }

  // The type and label numbers the writer uses.
  const Message* field_proto = checker.FindMessage("proto2.FieldDescriptorProto");
  REQUIRE(field_proto != nullptr);
  REQUIRE_EQ(field_proto->enums.size(), 2u);
  const struct {
    const char* name;
    int number;
  } kEnumValues[] = {
      {"TYPE_DOUBLE", kTypeDouble}, {"TYPE_INT64", kTypeInt64},
      {"TYPE_UINT64", kTypeUint64}, {"TYPE_INT32", kTypeInt32},
      {"TYPE_BOOL", kTypeBool},     {"TYPE_STRING", kTypeString},
      {"TYPE_MESSAGE", kTypeMessage}, {"TYPE_BYTES", kTypeBytes},
      {"TYPE_ENUM", kTypeEnum},     {"TYPE_SINT32", kTypeSint32},
      {"LABEL_OPTIONAL", kLabelOptional}, {"LABEL_REQUIRED", kLabelRequired},
      {"LABEL_REPEATED", kLabelRepeated},
  };
  for (const auto& row : kEnumValues) {
    CAPTURE(row.name);
    int found = -1;
    for (const Enum& e : field_proto->enums) {
      for (const EnumValue& v : e.values) {
        if (v.name == row.name) found = static_cast<int>(v.number);
      }
    }
    EXPECT_EQ(found, row.number);
  }
}

TEST_CASE("the descriptor schema has 27 message types and 12 enums") {
  Errors errors(kDescriptorSchema);
  File file;
  std::string text = DescriptorSchemaText();
  Parser parser(text, &errors);
  REQUIRE(parser.Parse(&file));
  int messages = 0, enums = 0;
  std::vector<const Message*> stack;
  for (const auto& m : file.messages) stack.push_back(m.get());
  while (!stack.empty()) {
    const Message* m = stack.back();
    stack.pop_back();
    ++messages;
    enums += static_cast<int>(m->enums.size());
    for (const auto& n : m->nested) stack.push_back(n.get());
  }
  EXPECT_EQ(messages, 27);
  EXPECT_EQ(enums + static_cast<int>(file.enums.size()), 12);
}

TEST_CASE("a schema is written as its canonical FileDescriptorProto") {
  const struct {
    const char* schema;
    const char* hex;
  } kCases[] = {
      // Label and type always written; an int default rendered in decimal.
      {"syntax = \"proto2\"; package p;\n"
       "message M { optional int32 a = 1 [default = -5]; }",
       "0a 07 74 2e 70 72 6f 74 6f 12 01 70 22 12 0a 01 4d 12 0d 0a 01 61 18 "
       "01 20 01 28 05 3a 02 2d 35"},
      // Type references fully qualified with a leading dot; proto3 writes
      // its syntax and label optional for a plain field.
      {"syntax = \"proto3\"; package a.b; message M { N n = 3; }\n"
       "message N {}",
       "0a 07 74 2e 70 72 6f 74 6f 12 03 61 2e 62 22 16 0a 01 4d 12 11 0a 01 "
       "6e 18 03 20 01 28 0b 32 06 2e 61 2e 62 2e 4e 22 03 0a 01 4e 62 06 70 "
       "72 6f 74 6f 33"},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.schema);
    EXPECT_EQ(Hex(Compile(c.schema)), c.hex);
  }
}

TEST_CASE("defaults are written as the pool renders them") {
  const struct {
    const char* field;
    const char* text;  // the default_value bytes expected in the blob
  } kCases[] = {
      {"optional double d = 1 [default = -1.0];", ":\x02-1"},
      {"optional double d = 1 [default = 0.1];", ":\x03" "0.1"},
      {"optional double d = 1 [default = inf];", ":\x03inf"},
      {"optional uint64 u = 1 [default = 0xffffffffffffffff];",
       ":\x14" "18446744073709551615"},
      {"optional bool b = 1 [default = true];", ":\x04true"},
      {"optional string s = 1 [default = \"a\\nb\"];", ":\x03" "a\nb"},
      {"optional bytes s = 1 [default = \"a\\nb\"];", ":\x04" "a\\nb"},
      {"optional E e = 1 [default = Y]; enum E { X = 0; Y = 1; }", ":\x01Y"},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.field);
    std::string blob = Compile(std::string("message M { ") + c.field + " }");
    EXPECT_NE(blob.find(c.text), std::string::npos);
  }
}

TEST_CASE("options are written in number order from the descriptor schema") {
  // optimize_for (9) before java_package (1) in the text; 0x42 is the
  // options field of the file.
  std::string blob = Compile(
      "option optimize_for = CODE_SIZE; option java_package = \"x\";\n"
      "message M { repeated int32 a = 1 [packed = true, ctype = CORD]; }");
  EXPECT_NE(blob.find(std::string("B\x05\n\x01x\x48\x02", 7)),
            std::string::npos);
  // FieldOptions: ctype (1) = CORD, packed (2) = true.
  EXPECT_NE(blob.find(std::string("B\x04\x08\x01\x10\x01", 6)),
            std::string::npos);
}

TEST_CASE("extension and reserved ranges are written with exclusive ends") {
  std::string blob = Compile(
      "message M { extensions 1000 to max; reserved 2, 9 to 11; "
      "reserved \"x\"; }");
  EXPECT_NE(blob.find(std::string("*\x09\x08\xe8\x07\x10\x80\x80\x80\x80\x02",
                                  11)),
            std::string::npos);
  EXPECT_NE(blob.find(std::string("J\x04\x08\x02\x10\x03", 6)),
            std::string::npos);
  EXPECT_NE(blob.find(std::string("J\x04\x08\x09\x10\x0c", 6)),
            std::string::npos);
  EXPECT_NE(blob.find(std::string("R\x01x", 3)), std::string::npos);
}

TEST_CASE("bad schemas are refused with path, line and column") {
  const struct {
    const char* schema;
    const char* error;
  } kCases[] = {
      {"message M { optional int32 a = 0; }",
       "t.proto:1:32: Field numbers must be positive integers."},
      {"message M { optional int32 a = 536870912; }",
       "t.proto:1:32: Field numbers cannot be greater than 536870911."},
      {"message M { optional int32 a = 19000; }",
       "t.proto:1:32: Field numbers 19000 through 19999 are reserved for the "
       "protocol message library implementation."},
      {"message M { optional int32 a = 19999; }",
       "t.proto:1:32: Field numbers 19000 through 19999 are reserved for the "
       "protocol message library implementation."},
      {"message M { optional int32 a = 1;\n optional int32 b = 1; }",
       "t.proto:2:21: Field number 1 has already been used in \"M\" by field "
       "\"a\"."},
      {"package p; message M { optional int32 a = 1; optional bool a = 2; }",
       "t.proto:1:60: \"a\" is already defined in \"p.M\"."},
      {"message M {} enum M { X = 0; }",
       "t.proto:1:19: \"M\" is already defined."},
      {"enum E { X = 0; } enum F { X = 1; }",
       "t.proto:1:28: Note that enum values use C++ scoping rules, meaning "
       "that enum values are siblings of their type, not children of it.  "
       "Therefore, \"X\" must be unique within the global scope, not just "
       "within \"F\"."},
      {"enum E { X = 0; Y = 0; }",
       "t.proto:1:17: \"Y\" uses the same enum value as \"X\". If this is "
       "intended, set 'option allow_alias = true;' to the enum definition."},
      {"message M { optional N n = 1; }",
       "t.proto:1:22: \"N\" is not defined."},
      {"message M { optional int32 x = 1; optional x y = 2; }",
       "t.proto:1:44: \"x\" is not defined."},
      {"package p; message A { message B {} } message M { optional A.C c = 1; }",
       "t.proto:1:60: \"A.C\" is resolved to \"p.A.C\", which is not defined. "
       "The innermost scope is searched first in name resolution. Consider "
       "using a leading '.'(i.e., \".A.C\") to start from the outermost scope."},
      {"message M { extensions 10 to 20; optional int32 a = 15; }",
       "t.proto:1:53: Extension range 10 to 20 includes field \"a\" (15)."},
      {"message M { reserved 3 to 5; optional int32 a = 4; }",
       "t.proto:1:49: Field \"a\" uses reserved number 4."},
      {"message M { reserved \"a\"; optional int32 a = 4; }",
       "t.proto:1:42: Field name \"a\" is reserved."},
      {"message M { extensions 10 to 20; extensions 15 to 30; }",
       "t.proto:1:45: Extension range 15 to 30 overlaps with already-defined "
       "range 10 to 20."},
      {"message M { extensions 0 to 3; }",
       "t.proto:1:24: Extension numbers must be positive integers."},
      {"message M { int32 a = 1; }",
       "t.proto:1:13: Expected \"required\", \"optional\", or \"repeated\"."},
      {"syntax = \"proto3\"; message M { required int32 a = 1; }",
       "t.proto:1:47: Required fields are not allowed in proto3."},
      {"syntax = \"proto3\"; message M { int32 a = 1 [default = 3]; }",
       "t.proto:1:55: Explicit default values are not allowed in proto3."},
      {"syntax = \"proto3\"; enum E { A = 1; }",
       "t.proto:1:29: The first enum value must be zero in proto3."},
      {"syntax = \"proto3\"; message M { extensions 5 to 9; }",
       "t.proto:1:43: Extension ranges are not allowed in proto3."},
      {"syntax = \"proto4\";",
       "t.proto:1:10: Unrecognized syntax identifier \"proto4\".  This parser "
       "only recognizes \"proto2\" and \"proto3\"."},
      {"message M { optional int32 a = 1 [default = x]; }",
       "t.proto:1:45: Couldn't parse default value \"x\"."},
      {"message M { optional int32 a = 1 [default = 2147483648]; }",
       "t.proto:1:45: Couldn't parse default value \"2147483648\"."},
      {"message M { optional E e = 1 [default = Z]; enum E { X = 0; } }",
       "t.proto:1:41: Enum type \"M.E\" has no value named \"Z\"."},
      {"message M { optional M m = 1 [default = 1]; }",
       "t.proto:1:41: Messages can't have default values."},
      {"message M { optional int32 a = 1 [packed = true]; }",
       "t.proto:1:35: [packed = true] can only be specified for repeated "
       "primitive fields."},
      {"message M { optional int32 a = 1 [bogus = true]; }",
       "t.proto:1:35: Option \"bogus\" unknown."},
      {"option java_package = \"a\"; option java_package = \"b\";",
       "t.proto:1:35: Option \"java_package\" was already set."},
      {"option optimize_for = FAST;",
       "t.proto:1:23: Error in option \"optimize_for\": Enum type "
       "\"proto2.FileOptions.OptimizeMode\" has no value named \"FAST\"."},
      {"import \"x.proto\";",
       "t.proto:1:1: \"import\" is not supported yet."},
      {"message M { oneof o { int32 a = 1; } }",
       "t.proto:1:13: \"oneof\" is not supported yet."},
      {"message M { map<int32, int32> m = 1; }",
       "t.proto:1:13: \"map\" is not supported yet."},
      {"message M { optional float f = 1; }",
       "t.proto:1:22: The field type \"float\" is not supported yet."},
      {"service S {}", "t.proto:1:1: \"service\" is not supported yet."},
      {"message M { optional int32 a = 1 }",
       "t.proto:1:34: Expected \";\"."},
      {"message M {", "t.proto:1:12: Reached end of input in message "
                      "definition (missing '}')."},
      {"message M { optional string s = 1 [default = \"a\n\"]; }",
       "t.proto:1:46: String literals cannot cross line boundaries."},
      {"/* open", "t.proto:1:1: End-of-file inside block comment."},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.schema);
    EXPECT_EQ(Compile(c.schema).substr(0, 6 + strlen(c.error)),
              std::string("ERROR ") + c.error);
  }
}

int RunMsgc(const std::string& args) {
  int status = system((std::string(MSGC_PATH) + " " + args + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_CASE("msgc writes the same bytes on every run and nothing on error") {
  testing::TempDir dir;
  std::string schema = dir.File("a/b.proto");
  mkdir(dir.File("a").c_str(), 0700);
  testing::WriteFileOrDie(schema, "package q; message M { optional int32 x = 1; }");
  std::string common = " --descriptor_schema=" + kDescriptorSchema +
                       " --proto_path=" + dir.path() + " " + schema;
  REQUIRE_EQ(RunMsgc("--blob_out=" + dir.File("one") + common), 0);
  REQUIRE_EQ(RunMsgc("--blob_out=" + dir.File("two") + common), 0);
  std::string one = testing::ReadFileOrDie(dir.File("one"));
  EXPECT_EQ(one, testing::ReadFileOrDie(dir.File("two")));
  // Known to the pool by its path below the root.
  EXPECT_EQ(one.substr(0, 11), std::string("\n\x09" "a/b.proto"));

  testing::WriteFileOrDie(schema, "message M { optional int32 x = 0; }");
  EXPECT_EQ(RunMsgc("--blob_out=" + dir.File("one") + common), 1);
  struct stat st;
  EXPECT_NE(stat(dir.File("one").c_str(), &st), 0);
}

TEST_CASE("the schemas of the tree compile and generate the same C++ every run") {
  const struct {
    const char* path;
    bool cpp;
  } kSchemas[] = {
      {"net/proto2/proto/descriptor.proto", true},
      {"tavrel/proto2/duration.proto", true},
      {"tavrel/proto2/timestamp.proto", true},
      {"tavrel/proto2/any.proto", true},
  };
  for (const auto& schema : kSchemas) {
    CAPTURE(schema.path);
    CompileRequest request{std::string(QUARROW_SOURCE_DIR) + "/" + schema.path, schema.path,
                           kDescriptorSchema, schema.cpp ? "out.pb" : ""};
    CompileResult first, second;
    std::vector<std::string> errors;
    EXPECT(CompileFile(request, &first, &errors));
    for (const std::string& e : errors) MESSAGE(e);
    REQUIRE(CompileFile(request, &second, &errors));
    EXPECT_EQ(first.blob, second.blob);
    EXPECT_EQ(first.header, second.header);
    EXPECT_EQ(first.source, second.source);
    EXPECT_EQ(first.header.empty(), !schema.cpp);
  }
}

}  // namespace
}  // namespace msgc
