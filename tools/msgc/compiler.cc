#include "tools/msgc/compiler.h"

#include <fstream>
#include <sstream>

#include "tools/msgc/checker.h"
#include "tools/msgc/cpp_generator.h"
#include "tools/msgc/descriptor_writer.h"
#include "tools/msgc/errors.h"
#include "tools/msgc/options.h"
#include "tools/msgc/parser.h"
#include "tools/msgc/schema.h"

namespace msgc {
namespace {

bool ReadFile(const std::string& path, std::string* text,
              std::vector<std::string>* errors) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) {
    errors->push_back(path + ": cannot read file");
    return false;
  }
  *text = content.str();
  return true;
}

bool Fail(const Errors& list, std::vector<std::string>* errors) {
  errors->insert(errors->end(), list.lines().begin(), list.lines().end());
  return false;
}

}  // namespace

bool CompileText(const CompileRequest& request, const std::string& text,
                 const std::string& descriptor_schema_text,
                 CompileResult* result, std::vector<std::string>* errors) {
  *result = CompileResult();
  std::string* blob = &result->blob;
  Errors schema_errors(request.descriptor_schema);
  File schema;
  schema.path = request.descriptor_schema;
  Parser schema_parser(descriptor_schema_text, &schema_errors);
  if (!schema_parser.Parse(&schema) || !schema_errors.empty()) {
    return Fail(schema_errors, errors);
  }
  Checker schema_checker(schema, &schema_errors);
  if (!schema_checker.Check()) return Fail(schema_errors, errors);
  OptionSchema options(schema, schema_checker);

  Errors file_errors(request.path);
  File file;
  file.path = request.path;
  file.name = request.name;
  Parser parser(text, &file_errors);
  if (!parser.Parse(&file) || !file_errors.empty()) {
    return Fail(file_errors, errors);
  }
  Checker checker(file, &file_errors);
  if (!checker.Check()) return Fail(file_errors, errors);
  if (!WriteFileDescriptor(file, checker, options, &file_errors, blob)) {
    blob->clear();
    return Fail(file_errors, errors);
  }
  if (!request.cpp_base.empty()) {
    GeneratedCpp cpp;
    if (!GenerateCpp(file, checker, *blob, request.cpp_base, &file_errors,
                     &cpp)) {
      *result = CompileResult();
      return Fail(file_errors, errors);
    }
    result->header = std::move(cpp.header);
    result->source = std::move(cpp.source);
  }
  return true;
}

bool CompileFile(const CompileRequest& request, CompileResult* result,
                 std::vector<std::string>* errors) {
  std::string text, schema_text;
  if (!ReadFile(request.path, &text, errors) ||
      !ReadFile(request.descriptor_schema, &schema_text, errors)) {
    return false;
  }
  return CompileText(request, text, schema_text, result, errors);
}

}  // namespace msgc
