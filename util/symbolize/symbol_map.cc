#include "util/symbolize/symbol_map.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace util {

const SymbolMap* SymbolMap::GetCached() {
  static const SymbolMap* const map = new SymbolMap;
  return map;
}

const char* SymbolMap::GetSymbolAtPosition(uint64_t pos) const {
  Dl_info info;
  void* entry = nullptr;
  if (dladdr1(reinterpret_cast<void*>(pos), &info, &entry, RTLD_DL_SYMENT) == 0) {
    return nullptr;
  }
  const ElfW(Sym)* sym = static_cast<const ElfW(Sym)*>(entry);
  if (
      sym == nullptr || info.dli_sname == nullptr || info.dli_saddr == nullptr) {
    return nullptr;
  }
  // dladdr names the nearest symbol below pos; it contains pos only when pos
  // lies within its size.
  const uint64_t start = reinterpret_cast<uint64_t>(info.dli_saddr);
  if (pos < start || pos >= start + sym->st_size) return nullptr;
  return info.dli_sname;
}

}  // namespace util
