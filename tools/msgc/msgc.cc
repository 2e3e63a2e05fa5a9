// msgc: the schema compiler of the build. For one schema file it writes the
// file's serialized FileDescriptorProto:
//
//   msgc --descriptor_schema=net/proto2/proto/descriptor.proto
//        --proto_path=<root> --blob_out=<file> <root>/a/b.proto
//
// The file is known to the pool by its path below --proto_path. Errors go
// to stderr as "path:line:column: text"; then the exit status is 1 and no
// output file is left behind.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/msgc/compiler.h"

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

int Usage() {
  fprintf(stderr,
          "usage: msgc --descriptor_schema=FILE --proto_path=DIR "
          "--blob_out=FILE SCHEMA\n");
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
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (StartsWith(arg, "--descriptor_schema=")) {
      request.descriptor_schema = arg.substr(strlen("--descriptor_schema="));
    } else if (StartsWith(arg, "--proto_path=")) {
      proto_path = arg.substr(strlen("--proto_path="));
    } else if (StartsWith(arg, "--blob_out=")) {
      blob_out = arg.substr(strlen("--blob_out="));
    } else if (StartsWith(arg, "--") || !request.path.empty()) {
      return Usage();
    } else {
      request.path = arg;
    }
  }
  if (request.path.empty() || request.descriptor_schema.empty() ||
      blob_out.empty()) {
    return Usage();
  }
  if (proto_path.back() != '/') proto_path += '/';
  if (!StartsWith(request.path, proto_path)) {
    fprintf(stderr, "%s: not below --proto_path %s\n", request.path.c_str(),
            proto_path.c_str());
    return 1;
  }
  request.name = request.path.substr(proto_path.size());

  std::string blob;
  std::vector<std::string> errors;
  remove(blob_out.c_str());
  if (!msgc::CompileFile(request, &blob, &errors)) {
    for (const std::string& e : errors) fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  if (!WriteAll(blob_out, blob)) {
    fprintf(stderr, "%s: cannot write: %s\n", blob_out.c_str(),
            strerror(errno));
    return 1;
  }
  return 0;
}
