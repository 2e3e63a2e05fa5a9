// util::SymbolMap: which function contains a given code address, for
// diagnostics such as stack traces carried in error messages and logs.
//
//   const char* name =
//       util::SymbolMap::GetCached()->GetSymbolAtPosition(address);
//   std::string trace = util::GetSymbolizedStackTraceAsString(20);
//
// A map is built from the ELF files a process has mapped executable (plus
// registered generated libraries and the vDSO), then finalized into an
// address-sorted table searched by bisection. Names are kept mangled; the
// demangling helpers use the run-time's full demangler (not signal-safe).
// A final map may be queried from any thread; a map still being built
// (from GetEmpty) belongs to one thread.
#ifndef UTIL_SYMBOLIZE_SYMBOL_MAP_H_
#define UTIL_SYMBOLIZE_SYMBOL_MAP_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ProcMapsIterator;
class UnsafeArena;

namespace util {

class SymbolMapIterator;

class SymbolMap {
 public:
  // One function: its mangled name (cut at the first '.'), start and size
  // (0: up to the next symbol).
  struct Symbol {
    const char* name;
    uint64_t start;
    uint64_t size;
  };

  ~SymbolMap();
  SymbolMap(const SymbolMap&) = delete;
  SymbolMap& operator=(const SymbolMap&) = delete;

  // The map of the current process, built on the first call.
  static const SymbolMap* GetCached();
  static bool IsCacheInitialized();
  // New final maps owned by the caller: of this process, of process pid.
  static SymbolMap* GetNew();
  static SymbolMap* GetForProcess(int pid);
  // An empty map to which the caller adds symbols.
  static SymbolMap* GetEmpty();
  // An ELF file whose code lies at [start, end), file offset offset at
  // start; maps built later add its symbols. Not locked: register before
  // maps are built concurrently.
  static void AddGeneratedLibrary(const std::string& path, uint64_t start, uint64_t end,
                                  uint64_t offset);
  static void PopulateSymbols(ProcMapsIterator* it, SymbolMap* map);

  // At one start the name sorting last wins. Fatal once finalized.
  void AddSymbol(const char* name, uint64_t start, uint64_t size);
  void Finalize();

  bool GetSymbolInfoAtPosition(uint64_t pos, const char** name, uint64_t* start,
                               uint64_t* size) const;
  // The mangled name of the symbol whose range holds pos, or null.
  const char* GetSymbolAtPosition(uint64_t pos) const;
  // "" when no symbol holds pos.
  std::string GetDemangledSymbolAtPosition(uint64_t pos) const;
  void GetDemangledSymbolAtPositionToString(uint64_t pos, std::string* out) const;
  int num_symbols() const;
  size_t bytes_allocated() const;
  // Owned by the caller.
  SymbolMapIterator* GetIterator() const;
  SymbolMapIterator* GetIteratorFrom(uint64_t pos) const;
  // No symbol named "main" was added.
  bool binary_is_stripped() const { return !saw_main_; }

 private:
  struct BuildState;
  SymbolMap();
  void FinalizeIfBuilding() const;

  std::unique_ptr<UnsafeArena> name_arena_;
  mutable std::unique_ptr<BuildState> building_;  // null once final
  mutable std::vector<Symbol> symbols_;           // sorted by start once final
  bool saw_main_ = false;
};

// Walks a final map's table from a position.
class SymbolMapIterator {
 public:
  SymbolMapIterator(const SymbolMap::Symbol* current, const SymbolMap::Symbol* end)
      : current_(current), end_(end) {}
  virtual ~SymbolMapIterator() {}
  bool done() const { return current_ == end_; }
  void Next() { ++current_; }
  const SymbolMap::Symbol& symbol() const { return *current_; }

 private:
  const SymbolMap::Symbol* current_;
  const SymbolMap::Symbol* end_;
};

// The run-time's demangling of name, or name when it is not mangled.
std::string Demangle(const char* name);
void DemangleToString(const char* name, std::string* out);
bool DemanglingIsSupported();

// One line per address: "0x%08llx: " and the demangled name of the symbol
// holding address - 1, or "(unknown)".
void SymbolizeStackTrace(void* const* pcs, int n, std::vector<std::string>* out);
std::string SymbolizedVectorToString(const std::vector<std::string>& lines);
std::string SymbolizeStackTraceAsString(void* const* pcs, int n);
std::string GetSymbolizedStackTraceAsString(int max_depth);
void GetSymbolizedStackTrace(std::vector<std::string>* out, int max_depth, int skip_count);

}  // namespace util

#endif  // UTIL_SYMBOLIZE_SYMBOL_MAP_H_
