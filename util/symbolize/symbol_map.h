// util::SymbolMap: which function contains a given code address, for
// diagnostics such as stack traces carried in error messages.
//
//   const char* name =
//       util::SymbolMap::GetCached()->GetSymbolAtPosition(address);
//
// This form answers from the dynamic symbol tables of the loaded images, so
// it names exported functions only; others read as unknown (null).
// Thread-safe; the shared map lives for the whole process.
#ifndef UTIL_SYMBOLIZE_SYMBOL_MAP_H_
#define UTIL_SYMBOLIZE_SYMBOL_MAP_H_

#include <cstdint>

namespace util {

class SymbolMap {
 public:
  // The map of the current process, built on the first call.
  static const SymbolMap* GetCached();

  // The mangled name of the symbol whose range holds pos, or null.
  const char* GetSymbolAtPosition(uint64_t pos) const;

 private:
  SymbolMap() = default;
};

}  // namespace util

#endif  // UTIL_SYMBOLIZE_SYMBOL_MAP_H_
