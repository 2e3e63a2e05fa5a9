#include "util/symbolize/symbol_map.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <stdio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "testing/death.h"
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
  // Below every mapping. (Data right after a module's last code symbol of
  // size 0 reads as that symbol: a size-0 symbol reaches the next one.)
  EXPECT(util::SymbolMap::GetCached()->GetSymbolAtPosition(0x1000) == nullptr);
  EXPECT(util::SymbolMap::GetCached()->GetSymbolAtPosition(0) == nullptr);
}

namespace {

std::unique_ptr<util::SymbolMap> MapOf(
    const std::vector<std::tuple<const char*, uint64_t, uint64_t>>& symbols) {
  std::unique_ptr<util::SymbolMap> map(util::SymbolMap::GetEmpty());
  for (const auto& [name, start, size] : symbols) map->AddSymbol(name, start, size);
  map->Finalize();
  return map;
}

}  // namespace

TEST_CASE("at one address the name sorting last wins, in either order") {
  const auto a = MapOf({{"_ZN3Foo3barEv", 0x1000, 0x20}, {"_ZN3Foo3bazEv", 0x1000, 0}});
  const auto b = MapOf({{"_ZN3Foo3bazEv", 0x1000, 0}, {"_ZN3Foo3barEv", 0x1000, 0x20}});
  for (const util::SymbolMap* map : {a.get(), b.get()}) {
    EXPECT_EQ(map->num_symbols(), 1);
    EXPECT_EQ(std::string(map->GetSymbolAtPosition(0x1000)), "_ZN3Foo3bazEv");
  }
  EXPECT_EQ(a->GetDemangledSymbolAtPosition(0x1000), "Foo::baz()");
}

TEST_CASE("symbol map lookups") {
  const auto map = MapOf({{"foo.cold", 0x2000, 0x10},
                          {"sized", 0x1000, 0x20},
                          {"open_ended", 0x3000, 0},
                          {"last", 0x4000, 0x10},
                          {"foo.part.0", 0x5000, 0x10}});
  struct Case {
    uint64_t pos;
    const char* name;  // null: not found
  };
  const Case cases[] = {{0xfff, nullptr},      {0x1000, "sized"},      {0x101f, "sized"},
                        {0x1020, nullptr},     {0x2008, "foo"},        {0x3000, "open_ended"},
                        {0x3fff, "open_ended"}, {0x4010, nullptr},     {0x5000, "foo"}};
  for (const Case& c : cases) {
    CAPTURE(c.pos);
    const char* name = map->GetSymbolAtPosition(c.pos);
    if (c.name == nullptr) {
      EXPECT(name == nullptr);
      EXPECT_EQ(map->GetDemangledSymbolAtPosition(c.pos), "");
    } else {
      REQUIRE(name != nullptr);
      EXPECT_EQ(std::string(name), c.name);
    }
  }
  // Equal names are stored once.
  EXPECT_EQ(map->GetSymbolAtPosition(0x2000), map->GetSymbolAtPosition(0x5000));
  EXPECT(map->binary_is_stripped());
  std::unique_ptr<util::SymbolMapIterator> it(map->GetIteratorFrom(0x2001));
  REQUIRE_FALSE(it->done());
  EXPECT_EQ(it->symbol().start, 0x3000u);
  std::string out = "x:";
  map->GetDemangledSymbolAtPositionToString(0x1020, &out);
  EXPECT_EQ(out, "x:");
}

TEST_CASE("adding to a final map is fatal") {
  EXPECT_DEATH(
      {
        std::unique_ptr<util::SymbolMap> map(util::SymbolMap::GetEmpty());
        map->AddSymbol("a", 1, 1);
        map->num_symbols();
        map->AddSymbol("b", 2, 1);
      },
      " already finalized");
}

TEST_CASE("the process map knows main; stack-trace lines") {
  const util::SymbolMap* map = util::SymbolMap::GetCached();
  EXPECT(util::SymbolMap::IsCacheInitialized());
  EXPECT_FALSE(map->binary_is_stripped());
  void* pcs[2] = {reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&MapOf) + 1),
                  reinterpret_cast<void*>(0x10)};
  const std::string text = util::SymbolizeStackTraceAsString(pcs, 2);
  char first[64];
  snprintf(first, sizeof(first), "0x%08llx: ",
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pcs[0])));
  EXPECT_EQ(text.find(first), 0u);
  EXPECT(text.find("MapOf") != std::string::npos);
  EXPECT(text.find("\n0x00000010: (unknown)\n") != std::string::npos);
  EXPECT_EQ(util::GetSymbolizedStackTraceAsString(0), "");
  EXPECT_EQ(util::Demangle("not_mangled"), "not_mangled");
  EXPECT_EQ(util::Demangle("_Zbogus"), "_Zbogus");
}
