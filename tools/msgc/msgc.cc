// msgc: the schema compiler of the build. For one schema file it writes the
// file's serialized FileDescriptorProto and, with --cpp_out, its C++
// classes:
//
//   msgc --descriptor_schema=net/proto2/proto/descriptor.proto
//        --proto_path=<root> [--blob_out=<file>]
//        [--cpp_out=<dir> --cpp_base=a/b.pb] <root>/a/b.proto
//
// The file is known to the pool by its path below --proto_path; the C++
// files are <dir>/<cpp_base>.h and .cc. Errors go to stderr as
// "path:line:column: text"; then the exit status is 1 and no output file
// is left behind.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/msgc/compiler.h"

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

int Usage() {
  fprintf(stderr,
          "usage: msgc --descriptor_schema=FILE --proto_path=DIR "
          "[--blob_out=FILE] [--cpp_out=DIR --cpp_base=BASE] SCHEMA\n");
  return 2;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (fclose(f) == 0) && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) remove(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  msgc::CompileRequest request;
  std::string proto_path = ".";
  std::string blob_out;
  std::string cpp_out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (StartsWith(arg, "--descriptor_schema=")) {
      request.descriptor_schema = arg.substr(strlen("--descriptor_schema="));
    } else if (StartsWith(arg, "--proto_path=")) {
      proto_path = arg.substr(strlen("--proto_path="));
    } else if (StartsWith(arg, "--blob_out=")) {
      blob_out = arg.substr(strlen("--blob_out="));
    } else if (StartsWith(arg, "--cpp_out=")) {
      cpp_out = arg.substr(strlen("--cpp_out="));
    } else if (StartsWith(arg, "--cpp_base=")) {
      request.cpp_base = arg.substr(strlen("--cpp_base="));
    } else if (StartsWith(arg, "--") || !request.path.empty()) {
      return Usage();
    } else {
      request.path = arg;
    }
  }
  if (request.path.empty() || request.descriptor_schema.empty() ||
      (blob_out.empty() && cpp_out.empty()) ||
      cpp_out.empty() != request.cpp_base.empty()) {
    return Usage();
  }
  if (proto_path.back() != '/') proto_path += '/';
  if (!StartsWith(request.path, proto_path)) {
    fprintf(stderr, "%s: not below --proto_path %s\n", request.path.c_str(),
            proto_path.c_str());
    return 1;
  }
  request.name = request.path.substr(proto_path.size());

  std::vector<std::pair<std::string, const std::string*>> outputs;
  msgc::CompileResult result;
  if (!blob_out.empty()) outputs.emplace_back(blob_out, &result.blob);
  if (!cpp_out.empty()) {
    std::string base = cpp_out + "/" + request.cpp_base;
    outputs.emplace_back(base + ".h", &result.header);
    outputs.emplace_back(base + ".cc", &result.source);
  }
  for (const auto& output : outputs) remove(output.first.c_str());

  std::vector<std::string> errors;
  if (!msgc::CompileFile(request, &result, &errors)) {
    for (const std::string& e : errors) fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  for (const auto& [path, bytes] : outputs) {
    if (!WriteAll(path, *bytes)) {
      fprintf(stderr, "%s: cannot write: %s\n", path.c_str(), strerror(errno));
      for (const auto& output : outputs) remove(output.first.c_str());
      return 1;
    }
  }
  return 0;
}
