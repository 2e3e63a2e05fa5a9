#include "util/symbolize/symbol_map.h"

#include <cxxabi.h>
#include <elf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

#include "base/arena-inl.h"
#include "base/arena.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/proc_maps_iterator.h"
#include "base/stacktrace.h"
#include "base/vdso_support.h"
#include "base/vlog_is_on.h"
#include "util/symbolize/elf_reader.h"

namespace util {

namespace {

// A file registered with AddGeneratedLibrary.
struct GeneratedLibrary {
  std::string path;
  uint64_t start;
  uint64_t end;
  uint64_t offset;
};

struct NameHash {
  size_t operator()(const char* s) const { return std::hash<std::string_view>()(s); }
};
struct NameEqual {
  bool operator()(const char* a, const char* b) const { return strcmp(a, b) == 0; }
};

SymbolMap* cached_symbol_map = nullptr;  // guarded by cached_symbol_map_mutex
Mutex cached_symbol_map_mutex(base::LINKER_INITIALIZED);
std::vector<GeneratedLibrary>* gen_libs = nullptr;

}  // namespace

// The tree and name set of a map being built.
struct SymbolMap::BuildState {
  typedef std::pair<const uint64_t, Symbol> Node;
  BuildState()
      : arena(1 << 20),
        map(std::less<uint64_t>(), ArenaAllocator<Node, UnsafeArena>(&arena)),
        names(100) {}
  UnsafeArena arena;
  std::map<uint64_t, Symbol, std::less<uint64_t>, ArenaAllocator<Node, UnsafeArena>> map;
  std::unordered_set<const char*, NameHash, NameEqual> names;
};

SymbolMap::SymbolMap() : name_arena_(new UnsafeArena(64 << 10)), building_(new BuildState) {}

SymbolMap::~SymbolMap() {}

SymbolMap* SymbolMap::GetEmpty() { return new SymbolMap; }

const SymbolMap* SymbolMap::GetCached() {
  MutexLock lock(&cached_symbol_map_mutex);
  if (cached_symbol_map == nullptr) cached_symbol_map = GetNew();
  return cached_symbol_map;
}

bool SymbolMap::IsCacheInitialized() {
  MutexLock lock(&cached_symbol_map_mutex);
  return cached_symbol_map != nullptr;
}

SymbolMap* SymbolMap::GetNew() { return GetForProcess(0); }

SymbolMap* SymbolMap::GetForProcess(int pid) {
  SymbolMap* map = GetEmpty();
  ProcMapsIterator it(pid);
  PopulateSymbols(&it, map);
  return map;
}

void SymbolMap::AddGeneratedLibrary(const std::string& path, uint64_t start, uint64_t end,
                                    uint64_t offset) {
  if (gen_libs == nullptr) gen_libs = new std::vector<GeneratedLibrary>;
  gen_libs->push_back({path, start, end, offset});
}

void SymbolMap::PopulateSymbols(ProcMapsIterator* it, SymbolMap* map) {
  if (it->Valid()) {
    unsigned long long start, end, offset;
    char* flags;
    char* path;
    while (it->Next(&start, &end, &flags, &offset, nullptr, &path)) {
      if (path[0] == '\0' || strncmp(flags, "r-x", 3) != 0) continue;
      ElfReader reader(path);
      if (reader.IsElf32File() || reader.IsElf64File()) {
        reader.AddSymbols(map, start, offset, end - start);
      }
    }
  }
  if (gen_libs != nullptr) {
    for (const GeneratedLibrary& lib : *gen_libs) {
      ElfReader reader(lib.path);
      if (reader.IsNativeElfFile()) reader.AddSymbols(map, lib.start, lib.offset, lib.end - lib.start);
    }
  }
  base::VDSOSupport vdso;
  if (vdso.IsPresent()) {
    for (base::VDSOSupport::SymbolIterator s = vdso.begin(); s != vdso.end(); ++s) {
      if (ELF64_ST_TYPE(s->symbol->st_info) != STT_FUNC) continue;
      map->AddSymbol(s->name, reinterpret_cast<uint64_t>(s->address), s->symbol->st_size);
    }
  }
  map->Finalize();
}

void SymbolMap::AddSymbol(const char* name, uint64_t start, uint64_t size) {
  CHECK(name != nullptr);
  CHECK(start + size >= start);
  CHECK(building_.get() != nullptr) << " already finalized";
  VLOG(10) << "[0x" << std::hex << start << ", 0x" << start + size << "): " << name;
  const size_t length = strcspn(name, ".");
  auto found = building_->map.find(start);
  if (found != building_->map.end() && strcmp(name, found->second.name) <= 0) return;
  char* copy = name_arena_->Alloc(length + 1);
  memcpy(copy, name, length);
  copy[length] = '\0';
  const char* stored = copy;
  auto existing = building_->names.find(copy);
  if (existing != building_->names.end()) {
    stored = *existing;
    name_arena_->Free(copy, length + 1);
  } else {
    building_->names.insert(copy);
  }
  building_->map[start] = Symbol{stored, start, size};
  if (strcmp(stored, "main") == 0) saw_main_ = true;
}

void SymbolMap::Finalize() {
  if (building_ == nullptr) return;
  building_->names.clear();
  symbols_.reserve(building_->map.size());
  for (const auto& entry : building_->map) symbols_.push_back(entry.second);
  building_.reset();
}

void SymbolMap::FinalizeIfBuilding() const {
  if (building_ != nullptr) const_cast<SymbolMap*>(this)->Finalize();
}

bool SymbolMap::GetSymbolInfoAtPosition(uint64_t pos, const char** name, uint64_t* start,
                                        uint64_t* size) const {
  FinalizeIfBuilding();
  auto after = std::upper_bound(symbols_.begin(), symbols_.end(), pos,
                                [](uint64_t p, const Symbol& s) { return p < s.start; });
  if (after == symbols_.begin()) return false;
  const Symbol& candidate = *(after - 1);
  if (candidate.size != 0 && pos >= candidate.start + candidate.size) return false;
  if (name != nullptr) *name = candidate.name;
  if (start != nullptr) *start = candidate.start;
  if (size != nullptr) *size = candidate.size;
  return true;
}

const char* SymbolMap::GetSymbolAtPosition(uint64_t pos) const {
  const char* name = nullptr;
  return GetSymbolInfoAtPosition(pos, &name, nullptr, nullptr) ? name : nullptr;
}

std::string SymbolMap::GetDemangledSymbolAtPosition(uint64_t pos) const {
  const char* name = GetSymbolAtPosition(pos);
  return name != nullptr ? Demangle(name) : std::string();
}

void SymbolMap::GetDemangledSymbolAtPositionToString(uint64_t pos, std::string* out) const {
  const char* name = GetSymbolAtPosition(pos);
  if (name != nullptr) DemangleToString(name, out);
}

int SymbolMap::num_symbols() const {
  FinalizeIfBuilding();
  return static_cast<int>(symbols_.size());
}

size_t SymbolMap::bytes_allocated() const {
  FinalizeIfBuilding();
  return symbols_.capacity() * sizeof(Symbol) + name_arena_->status().bytes_allocated();
}

SymbolMapIterator* SymbolMap::GetIterator() const {
  FinalizeIfBuilding();
  return new SymbolMapIterator(symbols_.data(), symbols_.data() + symbols_.size());
}

SymbolMapIterator* SymbolMap::GetIteratorFrom(uint64_t pos) const {
  FinalizeIfBuilding();
  auto from = std::lower_bound(symbols_.begin(), symbols_.end(), pos,
                               [](const Symbol& s, uint64_t p) { return s.start < p; });
  return new SymbolMapIterator(symbols_.data() + (from - symbols_.begin()),
                               symbols_.data() + symbols_.size());
}

std::string Demangle(const char* name) {
  std::string out;
  DemangleToString(name, &out);
  return out;
}

void DemangleToString(const char* name, std::string* out) {
  int status = -1;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status == 0 && demangled != nullptr) {
    out->append(demangled);
  } else {
    out->append(name);
  }
  free(demangled);
}

bool DemanglingIsSupported() { return true; }

void SymbolizeStackTrace(void* const* pcs, int n, std::vector<std::string>* out) {
  const SymbolMap* map = SymbolMap::GetCached();
  for (int i = 0; i < n; i++) {
    const uint64_t a = reinterpret_cast<uint64_t>(pcs[i]);
    char prefix[32];
    snprintf(prefix, sizeof(prefix), "0x%08llx: ", static_cast<unsigned long long>(a));
    std::string line = prefix;
    const char* name = map->GetSymbolAtPosition(a - 1);
    if (name != nullptr) {
      DemangleToString(name, &line);
    } else {
      line += "(unknown)";
    }
    out->push_back(line);
  }
}

std::string SymbolizedVectorToString(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string SymbolizeStackTraceAsString(void* const* pcs, int n) {
  std::vector<std::string> lines;
  SymbolizeStackTrace(pcs, n, &lines);
  return SymbolizedVectorToString(lines);
}

std::string GetSymbolizedStackTraceAsString(int max_depth) {
  std::vector<void*> pcs(static_cast<size_t>(max_depth > 0 ? max_depth : 0));
  const int n = max_depth > 0 ? GetStackTrace(pcs.data(), max_depth, 2) : 0;
  return SymbolizeStackTraceAsString(pcs.data(), n);
}

void GetSymbolizedStackTrace(std::vector<std::string>* out, int max_depth, int skip_count) {
  std::vector<void*> pcs(static_cast<size_t>(max_depth > 0 ? max_depth : 0));
  const int n = max_depth > 0 ? GetStackTrace(pcs.data(), max_depth, skip_count) : 0;
  SymbolizeStackTrace(pcs.data(), n, out);
}

}  // namespace util
