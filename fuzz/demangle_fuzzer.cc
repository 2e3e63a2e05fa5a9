// The signal-safe demangler, which reads symbol names out of ELF files. On
// any name it writes within the buffer it is given; when it succeeds, the
// result is a terminated text that a second run gives again, that a buffer
// of exactly its size receives or refuses, and one byte fewer refuses.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/demangle.h"
#include "base/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  const std::string mangled(reinterpret_cast<const char*>(data), size);  // NUL-terminated
  // Exactly the bytes the demangler may write, so that ASan sees any more.
  std::vector<char> out(256);
  if (!Demangle(mangled.c_str(), out.data(), static_cast<int>(out.size()))) return 0;
  const char* end = static_cast<const char*>(memchr(out.data(), '\0', out.size()));
  CHECK(end != nullptr);
  const std::string first(out.data(), static_cast<size_t>(end - out.data()));

  // Trial parses write beyond the final text and then back off, so a
  // buffer of exactly its size may be refused, but never gets another text.
  std::vector<char> exact(first.size() + 1);
  if (Demangle(mangled.c_str(), exact.data(), static_cast<int>(exact.size()))) {
    CHECK(std::string(exact.data()) == first) << mangled;
  }
  std::vector<char> again(out.size());
  CHECK(Demangle(mangled.c_str(), again.data(), static_cast<int>(again.size()))) << mangled;
  CHECK(std::string(again.data()) == first) << mangled;
  if (!first.empty()) {
    std::vector<char> short_by_one(first.size());
    CHECK(!Demangle(mangled.c_str(), short_by_one.data(), static_cast<int>(short_by_one.size())))
        << mangled;
  }
  return 0;
}
