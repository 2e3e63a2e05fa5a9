#include "util/symbolize/symbol_map.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>

#include "testing/test.h"

TEST_CASE("the symbol map names an exported function from an address inside it") {
  const util::SymbolMap* map = util::SymbolMap::GetCached();
  EXPECT_EQ(map, util::SymbolMap::GetCached());
  // The name found (the function or an alias of it) leads back to the
  // function's start.
  const uint64_t address = reinterpret_cast<uint64_t>(&qsort);
  const char* name = map->GetSymbolAtPosition(address + 1);
  REQUIRE(name != nullptr);
  EXPECT_EQ(reinterpret_cast<uint64_t>(dlsym(RTLD_DEFAULT, name)), address);
}

TEST_CASE("the symbol map answers null outside every symbol") {
  static char data_not_code[16];
  EXPECT(util::SymbolMap::GetCached()->GetSymbolAtPosition(
             reinterpret_cast<uint64_t>(&data_not_code)) == nullptr);
  EXPECT(util::SymbolMap::GetCached()->GetSymbolAtPosition(0) == nullptr);
}
