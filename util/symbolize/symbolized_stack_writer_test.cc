#include "util/symbolize/symbolized_stack_writer.h"

#include <memory>
#include <string>
#include <vector>

#include "testing/test.h"
#include "util/symbolize/symbol_map.h"

namespace {

std::unique_ptr<util::SymbolMap> TestMap(bool with_main) {
  std::unique_ptr<util::SymbolMap> map(util::SymbolMap::GetEmpty());
  map->AddSymbol("_ZN3Foo3RunEv", 0x4005d0, 0x20);
  map->AddSymbol(with_main ? "main" : "not_main", 0x400610, 0x10);
  map->Finalize();
  return map;
}

std::string Rewrite(const util::SymbolMap& map, const std::vector<std::string>& pieces,
                    bool creator = false) {
  std::string out;
  util::SymbolizedStackWriter writer(map, &out);
  writer.set_symbolize_creator_thread(creator);
  for (const std::string& piece : pieces) writer.Write(piece.data(), static_cast<int>(piece.size()));
  return out;
}

}  // namespace

TEST_CASE("addresses become lines naming their functions") {
  const auto map = TestMap(true);
  EXPECT_EQ(Rewrite(*map, {"--- Thread 1f (name: w) stack: ---\n  PC: 0x4005d0 0x400610\n"}),
            "--- Thread 1f (name: w) stack: ---\n"
            "  PC:  0x004005d0: Foo::Run()\n"
            "  0x00400610: main\n");
  // Anywhere in the piece, also inside a thread name; unknown addresses.
  EXPECT_EQ(Rewrite(*map, {"--- Thread 2 (name: 0x400615) stack: ---\n  PC: 0x10\n"}),
            "--- Thread 2 (name:  0x00400615: main\n) stack: ---\n  PC:  0x00000010: (unknown)\n");
}

TEST_CASE("creator stacks are symbolized only on request") {
  const auto map = TestMap(true);
  const std::string piece = "--- Thread 3 stack: ---\n  PC: 0x4005d0\n      creator: 0x1 0x2\n";
  EXPECT_EQ(Rewrite(*map, {piece}),
            "--- Thread 3 stack: ---\n  PC:  0x004005d0: Foo::Run()\n      creator: 0x1 0x2\n");
  EXPECT_EQ(Rewrite(*map, {piece}, true),
            "--- Thread 3 stack: ---\n  PC:  0x004005d0: Foo::Run()\n      creator:\n"
            "  0x00000001: (unknown)\n  0x00000002: (unknown)\n");
}

TEST_CASE("identical thread bodies shorten to one line") {
  const auto map = TestMap(true);
  const std::string body = "  PC: 0x4005d0 0x400610\n";
  const std::string out = Rewrite(*map, {"--- Thread 1 stack: ---\n" + body,
                                         "--- Thread 2 stack: ---\n" + body,
                                         "--- Thread 3 stack: ---\n" + body,
                                         "--- Thread 4 stack: ---\n  PC: 0x4005d0\n"});
  EXPECT_EQ(out,
            "--- Thread 1 stack: ---\n  PC:  0x004005d0: Foo::Run()\n  0x00400610: main\n"
            "--- Thread 2 stack: ---\n  [same as previous thread]\n"
            "--- Thread 3 stack: ---\n  [same as previous thread]\n"
            "--- Thread 4 stack: ---\n  PC:  0x004005d0: Foo::Run()\n");
}

TEST_CASE("a map without main starts the output with the stripped notice") {
  const auto map = TestMap(false);
  EXPECT_EQ(Rewrite(*map, {}), "Stripped binary. No symbols available.\n");
  std::string out;
  util::SymbolizedStackWriter writer(&out);  // the process's map has main
  EXPECT_EQ(out, "");
}
