// The failure path's hot helpers beside their usual baselines: stack
// walking, the cached thread id, the low-level allocator, the hooked mmap
// and the demangler.
#include <cxxabi.h>
#include <elf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/demangle.h"
#include "base/low_level_alloc.h"
#include "base/stacktrace.h"
#include "base/sysinfo.h"
#include "bench/harness.h"

extern "C" int unw_backtrace(void** buffer, int size);

namespace {

using bench::Compare;
using bench::DoNotOptimize;

// Runs fn below depth further frames, so that a walk from fn sees them.
__attribute__((noinline)) void AtDepth(int depth, const std::function<void()>& fn) {
  if (depth == 0) {
    fn();
  } else {
    AtDepth(depth - 1, fn);
  }
  bench::ClobberMemory();
}

// The mangled function names of this program's symbol table.
std::vector<std::string> MangledNames() {
  std::vector<std::string> names;
  FILE* f = fopen("/proc/self/exe", "rb");
  if (f == nullptr) return names;
  std::vector<char> image;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + n);
  fclose(f);
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_SYMTAB) continue;
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (size_t s = 0; s < count; ++s) {
      const char* name = image.data() + strings.sh_offset + symbols[s].st_name;
      if (ELF64_ST_TYPE(symbols[s].st_info) == STT_FUNC && strncmp(name, "_Z", 2) == 0) {
        names.emplace_back(name);
      }
    }
  }
  return names;
}

}  // namespace

int main() {
  void* pcs[32];
  Compare(
      "GetStackTrace, 32 frames", 0,
      [&](int64_t n) {
        AtDepth(40, [&] {
          for (int64_t i = 0; i < n; ++i) DoNotOptimize(GetStackTrace(pcs, 32, 0));
        });
      },
      [&](int64_t n) {
        AtDepth(40, [&] {
          for (int64_t i = 0; i < n; ++i) DoNotOptimize(unw_backtrace(pcs, 32));
        });
      });

  Compare(
      "GetCachedTID", 0,
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) DoNotOptimize(GetCachedTID());
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) DoNotOptimize(syscall(SYS_gettid));
      });

  Compare(
      "LowLevelAlloc 64 bytes, Alloc and Free", 0,
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = LowLevelAlloc::Alloc(64);
          DoNotOptimize(p);
          LowLevelAlloc::Free(p);
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = malloc(64);
          DoNotOptimize(p);
          free(p);
        }
      });

  Compare(
      "mmap and munmap of one page, no hooks", 0,
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
          DoNotOptimize(p);
          munmap(p, 4096);
        }
      },
      [](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = reinterpret_cast<void*>(
              syscall(SYS_mmap, nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
          DoNotOptimize(p);
          syscall(SYS_munmap, p, 4096);
        }
      });

  const std::vector<std::string> names = MangledNames();
  printf("(%zu mangled function names)\n", names.size());
  if (!names.empty()) {
    char out[1024];
    Compare(
        "Demangle of this program's function names, per name", 0,
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            DoNotOptimize(Demangle(names[i % names.size()].c_str(), out, sizeof out));
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; ++i) {
            int status = 0;
            char* full = abi::__cxa_demangle(names[i % names.size()].c_str(), nullptr, nullptr,
                                              &status);
            DoNotOptimize(full);
            free(full);
          }
        });
  }
  return 0;
}
