// One msgc run over one schema file: read, parse, check, and write its
// serialized FileDescriptorProto. Option statements are read against the
// descriptor schema, which is parsed and checked first.

#ifndef TOOLS_MSGC_COMPILER_H_
#define TOOLS_MSGC_COMPILER_H_

#include <string>
#include <vector>

namespace msgc {

struct CompileRequest {
  std::string path;               // the file to read; errors name it
  std::string name;               // its name in the pool ("a/b.proto")
  std::string descriptor_schema;  // path of descriptor.proto
  // When set, C++ classes are generated as "<cpp_base>.h" and ".cc" (a
  // path below the source root, e.g. "net/proto2/internal/descriptor.pb").
  std::string cpp_base;
};

struct CompileResult {
  std::string blob;  // the serialized FileDescriptorProto
  std::string header;
  std::string source;
};

// Compiles from schema text. `descriptor_schema_text` is the text of the
// descriptor schema. On failure returns false with the diagnostics, one
// "path:line:column: text" per entry, and leaves `result` empty.
bool CompileText(const CompileRequest& request, const std::string& text,
                 const std::string& descriptor_schema_text,
                 CompileResult* result, std::vector<std::string>* errors);

// The same, reading both files.
bool CompileFile(const CompileRequest& request, CompileResult* result,
                 std::vector<std::string>* errors);

}  // namespace msgc

#endif  // TOOLS_MSGC_COMPILER_H_
