#include "base/symbolize.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "base/atomicops.h"
#include "base/callback.h"
#include "base/demangle.h"
#include "base/dynamic_annotations.h"
#include "base/low_level_alloc.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"
#include "base/vdso_support.h"

namespace {

const char kEllipsis[] = "...";

// The decorator registry: only ever try-locked, so no caller waits.
const int kMaxDecorators = 10;
SpinLock g_decorators_mu(base::LINKER_INITIALIZED);
Callback1<const SymbolDecoratorArgs*>* g_decorators[kMaxDecorators];  // guarded by g_decorators_mu
int g_num_decorators;                                                  // guarded by g_decorators_mu

// The signal-safe arena all memory of the symbolizer comes from, published
// once.
AtomicWord g_sig_safe_arena = 0;

LowLevelAlloc::Arena* SigSafeArena() {
  return reinterpret_cast<LowLevelAlloc::Arena*>(base::subtle::Acquire_Load(&g_sig_safe_arena));
}

void InitSigSafeArena() {
  if (SigSafeArena() != nullptr) return;
  LowLevelAlloc::Arena* new_arena =
      LowLevelAlloc::NewArena(LowLevelAlloc::kArenaSignalSafe, LowLevelAlloc::DefaultArena());
  if (base::subtle::Release_CompareAndSwap(&g_sig_safe_arena, 0,
                                           reinterpret_cast<AtomicWord>(new_arena)) != 0) {
    // Another thread published one first.
    LowLevelAlloc::DeleteArena(new_arena);
  }
}

// Reads up to count bytes at offset; -1 on failure. Repeats after EINTR
// and partial reads until count bytes are read or the file ends.
ssize_t ReadFromOffset(const int fd, void* buf, const size_t count, const off_t offset) {
  RAW_CHECK(fd >= 0, "");
  RAW_CHECK(count <= static_cast<size_t>(SSIZE_MAX), "");
  if (lseek(fd, offset, SEEK_SET) == static_cast<off_t>(-1)) {
    RAW_LOG(WARNING, "lseek(%d, %ju, SEEK_SET) failed: errno=%d", fd,
            static_cast<uintmax_t>(offset), errno);
    return -1;
  }
  char* buf0 = static_cast<char*>(buf);
  size_t num_bytes = 0;
  while (num_bytes < count) {
    const ssize_t len = read(fd, buf0 + num_bytes, count - num_bytes);
    if (len < 0) {
      if (errno == EINTR) continue;
      RAW_LOG(WARNING, "read failed: errno=%d", errno);
      return -1;
    }
    if (len == 0) break;  // the end of the file
    num_bytes += static_cast<size_t>(len);
  }
  RAW_CHECK(num_bytes <= count, "");
  return static_cast<ssize_t>(num_bytes);
}

bool ReadFromOffsetExact(const int fd, void* buf, const size_t count, const off_t offset) {
  return ReadFromOffset(fd, buf, count, offset) == static_cast<ssize_t>(count);
}

int FileGetElfType(const int fd) {
  Elf64_Ehdr elf_header;
  if (!ReadFromOffsetExact(fd, &elf_header, sizeof(elf_header), 0)) return -1;
  if (memcmp(elf_header.e_ident, ELFMAG, SELFMAG) != 0) return -1;
  return elf_header.e_type;
}

// The first section header of type, read in chunks of whole headers
// through tmp_buf.
bool GetSectionHeaderByType(const int fd, Elf64_Half sh_num, const off_t sh_offset,
                            Elf64_Word type, Elf64_Shdr* out, char* tmp_buf,
                            size_t tmp_size) {
  Elf64_Shdr* buf = reinterpret_cast<Elf64_Shdr*>(tmp_buf);
  const int buf_entries = static_cast<int>(tmp_size / sizeof(buf[0]));
  const size_t buf_bytes = static_cast<size_t>(buf_entries) * sizeof(buf[0]);
  for (int i = 0; i < sh_num;) {
    const ssize_t num_bytes_left = static_cast<ssize_t>(sh_num - i) * sizeof(buf[0]);
    const size_t num_bytes_to_read =
        buf_bytes > static_cast<size_t>(num_bytes_left) ? num_bytes_left : buf_bytes;
    const off_t offset = sh_offset + static_cast<off_t>(i) * sizeof(buf[0]);
    const ssize_t len = ReadFromOffset(fd, buf, num_bytes_to_read, offset);
    if (len <= 0) return false;
    if (len % sizeof(buf[0]) != 0) {
      RAW_LOG(WARNING, "Reading %zd bytes from offset %ju returned %zd which is not a multiple of %zu.",
              num_bytes_to_read, static_cast<uintmax_t>(offset), len, sizeof(buf[0]));
      return false;
    }
    const int num_headers_in_buf = static_cast<int>(len / sizeof(buf[0]));
    for (int j = 0; j < num_headers_in_buf; ++j) {
      if (buf[j].sh_type == type) {
        *out = buf[j];
        return true;
      }
    }
    i += num_headers_in_buf;
  }
  return false;
}

// Whether candidate should replace kept among the symbols covering an
// address: global over weak, sized over unsized, typed over untyped, and
// otherwise the later one.
bool ShouldPickFirstSymbol(const Elf64_Sym& candidate, const Elf64_Sym& kept) {
  const bool candidate_weak = ELF64_ST_BIND(candidate.st_info) == STB_WEAK;
  const bool kept_weak = ELF64_ST_BIND(kept.st_info) == STB_WEAK;
  if (candidate_weak && !kept_weak) return false;
  if (!candidate_weak && kept_weak) return true;
  if (candidate.st_size != 0 && kept.st_size == 0) return true;
  if (candidate.st_size == 0 && kept.st_size != 0) return false;
  const bool candidate_typed = ELF64_ST_TYPE(candidate.st_info) != STT_NOTYPE;
  const bool kept_typed = ELF64_ST_TYPE(kept.st_info) != STT_NOTYPE;
  if (candidate_typed && !kept_typed) return true;
  if (!candidate_typed && kept_typed) return false;
  return true;
}

// Searches the symbol table for the best symbol covering pc and reads its
// name into out.
bool FindSymbol(uintptr_t pc, const int fd, char* out, size_t out_size, uintptr_t relocation,
                const Elf64_Shdr* strtab, const Elf64_Shdr* symtab, char* tmp_buf,
                size_t tmp_size) {
  if (symtab == nullptr || symtab->sh_entsize == 0) return false;
  const int num_symbols = static_cast<int>(symtab->sh_size / symtab->sh_entsize);
  Elf64_Sym* buf = reinterpret_cast<Elf64_Sym*>(tmp_buf);
  const int buf_entries = static_cast<int>(tmp_size / sizeof(buf[0]));
  Elf64_Sym best_match = {};
  bool found_match = false;
  for (int i = 0; i < num_symbols;) {
    const off_t offset = symtab->sh_offset + static_cast<off_t>(i) * symtab->sh_entsize;
    const int num_remaining = num_symbols - i;
    const int entries_in_chunk = num_remaining < buf_entries ? num_remaining : buf_entries;
    const ssize_t len =
        ReadFromOffset(fd, buf, entries_in_chunk * sizeof(buf[0]), offset);
    if (len <= 0) break;
    RAW_CHECK(len % sizeof(buf[0]) == 0, "");
    const int num_symbols_in_buf = static_cast<int>(len / sizeof(buf[0]));
    for (int j = 0; j < num_symbols_in_buf; ++j) {
      const Elf64_Sym& symbol = buf[j];
      if (symbol.st_value == 0 || symbol.st_shndx == SHN_UNDEF ||
          ELF64_ST_TYPE(symbol.st_info) == STT_TLS) {
        continue;
      }
      const uintptr_t start_address = symbol.st_value + relocation;
      const uintptr_t end_address = start_address + symbol.st_size;
      if ((start_address <= pc && pc < end_address) ||
          (symbol.st_size == 0 && start_address == pc)) {
        if (!found_match || ShouldPickFirstSymbol(symbol, best_match)) {
          found_match = true;
          best_match = symbol;
        }
      }
    }
    i += num_symbols_in_buf;
  }
  if (!found_match) return false;
  const off_t off = strtab->sh_offset + best_match.st_name;
  const ssize_t n_read = ReadFromOffset(fd, out, out_size, off);
  return n_read > 0 && memchr(out, '\0', out_size) != nullptr;
}

// Reads a file line by line through a caller's buffer; a line too long for
// the buffer ends the reading.
class LineReader {
 public:
  LineReader(int fd, char* buf, size_t buf_len)
      : fd_(fd), buf_(buf), buf_len_(buf_len), bol_(buf), eol_(buf), eod_(buf) {}

  // The next line, NUL-terminated in the buffer; false at the end.
  bool ReadLine(const char** bol, const char** eol) {
    if (BufferIsEmpty()) {
      const ssize_t num_bytes = ReadAll(buf_, buf_len_);
      if (num_bytes <= 0) return false;
      eod_ = buf_ + num_bytes;
      bol_ = buf_;
    } else {
      bol_ = eol_ + 1;
      RAW_CHECK(bol_ <= eod_, "");
      if (!HasCompleteLine()) {
        const size_t incomplete_line_length = static_cast<size_t>(eod_ - bol_);
        memmove(buf_, bol_, incomplete_line_length);
        char* const append_pos = buf_ + incomplete_line_length;
        const size_t capacity_left = buf_len_ - incomplete_line_length;
        const ssize_t num_bytes = ReadAll(append_pos, capacity_left);
        if (num_bytes <= 0) return false;
        eod_ = append_pos + num_bytes;
        bol_ = buf_;
      }
    }
    eol_ = FindLineFeed();
    if (eol_ == nullptr) return false;  // no line feed: a too-long line
    *eol_ = '\0';
    *bol = bol_;
    *eol = eol_;
    return true;
  }

 private:
  ssize_t ReadAll(char* to, size_t capacity) {
    size_t total = 0;
    while (total < capacity) {
      const ssize_t n = read(fd_, to + total, capacity - total);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(total);
  }
  char* FindLineFeed() const {
    return static_cast<char*>(memchr(bol_, '\n', static_cast<size_t>(eod_ - bol_)));
  }
  bool BufferIsEmpty() const { return buf_ == eod_; }
  bool HasCompleteLine() const { return !BufferIsEmpty() && FindLineFeed() != nullptr; }

  const int fd_;
  char* const buf_;
  const size_t buf_len_;
  char* bol_;
  char* eol_;
  const char* eod_;
};

const char* GetHex(const char* start, const char* end, uintptr_t* hex) {
  *hex = 0;
  const char* p;
  for (p = start; p < end; ++p) {
    const int ch = *p;
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f')) {
      *hex = (*hex << 4) | static_cast<uintptr_t>(ch < 'A' ? ch - '0' : (ch & 0xF) + 9);
    } else {
      break;
    }
  }
  return p;
}

// The callback of ReadAddrMap: a path, the range of its executable mapping
// and the mapping's file offset; false stops the walk.
typedef bool (*AddrMapCallback)(const char* path, uintptr_t start, uintptr_t end,
                                uintptr_t offset, void* arg);

// Walks the readable, executable file mappings of /proc/self/maps; false
// when the file cannot be read or a line is malformed.
bool ReadAddrMap(AddrMapCallback callback, void* arg, char* tmp_buf, size_t tmp_buf_size) {
  int maps_fd;
  do {
    maps_fd = open("/proc/self/maps", O_RDONLY);
  } while (maps_fd < 0 && errno == EINTR);
  if (maps_fd < 0) {
    RAW_LOG(WARNING, "/proc/self/maps: errno=%d", errno);
    return false;
  }
  LineReader reader(maps_fd, tmp_buf, tmp_buf_size);
  bool ok = true;
  const char* cursor;
  const char* eol;
  while (reader.ReadLine(&cursor, &eol)) {
    const char* const line = cursor;
    // 08048000-0804c000 r-xp 00000000 08:01 2142121    /bin/cat
    uintptr_t start_address;
    cursor = GetHex(cursor, eol, &start_address);
    if (cursor == line || cursor == eol || *cursor != '-') {
      RAW_LOG(WARNING, "Corrupt /proc/self/maps line: %s", line);
      ok = false;
      break;
    }
    ++cursor;
    const char* const end_start = cursor;
    uintptr_t end_address;
    cursor = GetHex(cursor, eol, &end_address);
    if (cursor == end_start || cursor == eol || *cursor != ' ') {
      RAW_LOG(WARNING, "Corrupt /proc/self/maps line: %s", line);
      ok = false;
      break;
    }
    ++cursor;
    const char* const flags_start = cursor;
    while (cursor < eol && *cursor != ' ') ++cursor;
    if (cursor == eol || cursor < flags_start + 4) {
      RAW_LOG(WARNING, "Corrupt /proc/self/maps: %s", line);
      ok = false;
      break;
    }
    if (strncmp(flags_start, "r-x", 3) != 0) continue;
    ++cursor;
    uintptr_t offset;
    cursor = GetHex(cursor, eol, &offset);
    // The path follows the offset, device and inode fields.
    int blanks = 0;
    while (cursor < eol && (blanks < 3 || *cursor == ' ')) {
      if (*cursor == ' ') ++blanks;
      ++cursor;
    }
    if (cursor == eol || *cursor == '[') continue;  // anonymous, [vdso], [stack], ...
    if (!callback(cursor, start_address, end_address, offset, arg)) break;
  }
  close(maps_fd);
  return ok;
}

// Copies src into dest (dest_size bytes, NUL included); a text that does
// not fit ends in "..." (fewer dots in a tiny buffer).
void SafeAppendString(const char* src, char* dest, int dest_size) {
  const int src_length = static_cast<int>(strlen(src));
  if (src_length < dest_size) {
    memcpy(dest, src, static_cast<size_t>(src_length) + 1);
    return;
  }
  memcpy(dest, src, static_cast<size_t>(dest_size - 1));
  int dots = static_cast<int>(sizeof(kEllipsis)) - 1;
  if (dots > dest_size - 1) dots = dest_size - 1;
  memcpy(dest + dest_size - 1 - dots, kEllipsis, static_cast<size_t>(dots));
  dest[dest_size - 1] = '\0';
}

char* CopyString(const char* s) {
  const size_t len = strlen(s) + 1;
  char* dst = static_cast<char*>(LowLevelAlloc::AllocWithArena(len, SigSafeArena()));
  RAW_CHECK(dst != nullptr, "out of memory");
  memcpy(dst, s, len);
  return dst;
}

// One object file with an executable mapping.
struct ObjFile {
  char* filename;           // a copy in the arena
  const void* start_addr;   // the executable mapping
  const void* end_addr;
  uintptr_t offset;         // its offset in the file
  int fd;                   // -1 until opened
  int elf_type;             // -1 until known
  Elf64_Ehdr elf_header;
};

// The working state of one Symbolize call; reused through the cache
// pointer while no other call holds it.
class Symbolizer {
 public:
  Symbolizer() : ok_(true), addr_map_read_(false) {}
  ~Symbolizer() {
    for (Line& line : symbol_cache_) {
      for (SymbolCacheEntry& entry : line) LowLevelAlloc::Free(entry.name);
    }
    ClearAddrMap();
    LowLevelAlloc::Free(addr_map_);
  }

  // The name of the function at pc, or null.
  const char* GetSymbol(const void* const pc);

 private:
  struct SymbolCacheEntry {
    const void* pc;  // null: empty
    char* name;
    uint32_t age;
  };
  static const int kSymbolCacheSize = 128;
  static const int kAssociativity = 4;
  typedef SymbolCacheEntry Line[kAssociativity];

  Line& GetCacheLine(const void* pc) {
    uintptr_t pc0 = reinterpret_cast<uintptr_t>(pc);
    pc0 >>= 3;
    pc0 = (pc0 >> 6) ^ (pc0 >> 12) ^ (pc0 >> 18) ^ pc0;
    return symbol_cache_[pc0 % kSymbolCacheSize];
  }

  const char* FindSymbolInCache(const void* pc);
  const char* InsertSymbolInCache(const void* pc, const char* name);
  static void AgeSymbols(Line& line) {
    for (SymbolCacheEntry& entry : line) ++entry.age;
  }

  ObjFile* FindObjFile(const void* addr, size_t len);
  static bool RegisterObjFile(const char* filename, uintptr_t start, uintptr_t end,
                              uintptr_t offset, void* arg);
  ObjFile* AddObjFile();
  void ClearAddrMap();
  bool MaybeInitializeObjFile(ObjFile* obj);
  uintptr_t Relocation(ObjFile* obj);
  bool GetSymbolFromObjectFile(const ObjFile& obj, const void* const pc,
                               const uintptr_t relocation);

  bool ok_;             // false once /proc/self/maps could not be read
  bool addr_map_read_;
  char symbol_buf_[1024];
  alignas(8) char tmp_buf_[1024];  // holds ELF records
  ObjFile* addr_map_ = nullptr;  // sorted by end address
  int addr_map_size_ = 0;
  int addr_map_capacity_ = 0;
  Line symbol_cache_[kSymbolCacheSize] = {};
};

const char* Symbolizer::FindSymbolInCache(const void* pc) {
  if (pc == nullptr) return nullptr;
  Line& line = GetCacheLine(pc);
  for (SymbolCacheEntry& entry : line) {
    if (entry.pc == pc) {
      AgeSymbols(line);
      entry.age = 0;
      return entry.name;
    }
  }
  return nullptr;
}

const char* Symbolizer::InsertSymbolInCache(const void* pc, const char* name) {
  RAW_CHECK(pc != nullptr, "");
  Line& line = GetCacheLine(pc);
  for (SymbolCacheEntry& entry : line) {
    if (entry.pc == nullptr) {
      AgeSymbols(line);
      entry.pc = pc;
      entry.name = CopyString(name);
      entry.age = 0;
      return entry.name;
    }
  }
  // Evict the least recently used entry, the last among equals.
  SymbolCacheEntry* oldest = nullptr;
  for (SymbolCacheEntry& entry : line) {
    if (oldest == nullptr || entry.age >= oldest->age) oldest = &entry;
  }
  RAW_CHECK(oldest != nullptr, "");
  AgeSymbols(line);
  LowLevelAlloc::Free(oldest->name);
  oldest->pc = pc;
  oldest->name = CopyString(name);
  oldest->age = 0;
  return oldest->name;
}

ObjFile* Symbolizer::AddObjFile() {
  if (addr_map_size_ == addr_map_capacity_) {
    const int new_capacity = addr_map_capacity_ * 2 + 50;
    ObjFile* grown = static_cast<ObjFile*>(LowLevelAlloc::AllocWithArena(
        static_cast<size_t>(new_capacity) * sizeof(ObjFile), SigSafeArena()));
    RAW_CHECK(grown != nullptr, "out of memory");
    if (addr_map_size_ > 0) {
      memcpy(grown, addr_map_, static_cast<size_t>(addr_map_size_) * sizeof(ObjFile));
    }
    LowLevelAlloc::Free(addr_map_);
    addr_map_ = grown;
    addr_map_capacity_ = new_capacity;
  }
  return &addr_map_[addr_map_size_++];
}

bool Symbolizer::RegisterObjFile(const char* filename, uintptr_t start, uintptr_t end,
                                 uintptr_t offset, void* arg) {
  Symbolizer* impl = static_cast<Symbolizer*>(arg);
  const void* start_addr = reinterpret_cast<const void*>(start);
  const void* end_addr = reinterpret_cast<const void*>(end);
  if (impl->addr_map_size_ != 0) {
    ObjFile* old = &impl->addr_map_[impl->addr_map_size_ - 1];
    if (old->end_addr > end_addr) {
      RAW_LOG(ERROR, "Unsorted addr map entry: 0x%lx: %s <-> 0x%lx: %s",
              reinterpret_cast<uintptr_t>(end_addr), filename,
              reinterpret_cast<uintptr_t>(old->end_addr), old->filename);
      return true;
    }
    if (old->end_addr == end_addr) {
      if (old->start_addr != start_addr || strcmp(old->filename, filename) != 0) {
        RAW_LOG(ERROR, "Duplicate addr 0x%lx: %s <-> 0x%lx: %s",
                reinterpret_cast<uintptr_t>(end_addr), filename,
                reinterpret_cast<uintptr_t>(old->end_addr), old->filename);
      }
      return true;
    }
  }
  ObjFile* obj = impl->AddObjFile();
  obj->filename = CopyString(filename);
  obj->start_addr = start_addr;
  obj->end_addr = end_addr;
  obj->offset = offset;
  obj->fd = -1;
  obj->elf_type = -1;
  return true;
}

void Symbolizer::ClearAddrMap() {
  for (int i = 0; i < addr_map_size_; ++i) {
    ObjFile* o = &addr_map_[i];
    LowLevelAlloc::Free(o->filename);
    if (o->fd >= 0) close(o->fd);
  }
  addr_map_size_ = 0;
  addr_map_read_ = false;
}

ObjFile* Symbolizer::FindObjFile(const void* const addr, size_t len) {
  for (int i = 0; i < 2; ++i) {
    if (!ok_) return nullptr;
    if (!addr_map_read_) {
      addr_map_read_ = true;
      if (!ReadAddrMap(RegisterObjFile, this, tmp_buf_, sizeof tmp_buf_)) {
        ok_ = false;
        return nullptr;
      }
    }
    // The first record ending above addr.
    int lo = 0;
    int hi = addr_map_size_;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (addr < addr_map_[mid].end_addr) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    if (lo != addr_map_size_) {
      ObjFile* obj = &addr_map_[lo];
      RAW_CHECK(addr < obj->end_addr, "");
      if (obj->start_addr <= addr &&
          static_cast<const char*>(addr) + len <= obj->end_addr) {
        return obj;
      }
    }
    // A library mapped since the map was read: read it again, once.
    if (i == 0) ClearAddrMap();
  }
  return nullptr;
}

bool Symbolizer::MaybeInitializeObjFile(ObjFile* obj) {
  if (obj->fd < 0) {
    do {
      obj->fd = open(obj->filename, O_RDONLY);
    } while (obj->fd < 0 && errno == EINTR);
    if (obj->fd < 0) {
      RAW_LOG(WARNING, "%s: open failed: errno=%d", obj->filename, errno);
      return false;
    }
    obj->elf_type = FileGetElfType(obj->fd);
    if (obj->elf_type < 0) {
      RAW_LOG(WARNING, "%s: wrong elf type: %d", obj->filename, obj->elf_type);
      return false;
    }
    if (!ReadFromOffsetExact(obj->fd, &obj->elf_header, sizeof(obj->elf_header), 0)) {
      RAW_LOG(WARNING, "%s: failed to read elf header", obj->filename);
      return false;
    }
  }
  return true;
}

// Where the object's symbol values lie: 0 for a fixed-address executable;
// for a position-independent object, the address of its executable
// mapping less that mapping's virtual address as linked (from the program
// header that maps its file offset).
uintptr_t Symbolizer::Relocation(ObjFile* obj) {
  if (obj->elf_type != ET_DYN) return 0;
  const uintptr_t start = reinterpret_cast<uintptr_t>(obj->start_addr);
  const uintptr_t page = static_cast<uintptr_t>(getpagesize());
  const Elf64_Ehdr& ehdr = obj->elf_header;
  if (ehdr.e_phentsize == sizeof(Elf64_Phdr)) {
    Elf64_Phdr* phdrs = reinterpret_cast<Elf64_Phdr*>(tmp_buf_);
    const int per_chunk = static_cast<int>(sizeof tmp_buf_ / sizeof(Elf64_Phdr));
    for (int i = 0; i < ehdr.e_phnum; i += per_chunk) {
      const int n = ehdr.e_phnum - i < per_chunk ? ehdr.e_phnum - i : per_chunk;
      const size_t bytes = static_cast<size_t>(n) * sizeof(Elf64_Phdr);
      if (!ReadFromOffsetExact(obj->fd, phdrs, bytes,
                               ehdr.e_phoff + static_cast<off_t>(i) * sizeof(Elf64_Phdr))) {
        break;
      }
      for (int j = 0; j < n; ++j) {
        const Elf64_Phdr& ph = phdrs[j];
        // The segment whose pages the mapping starts with.
        if (ph.p_type == PT_LOAD && (ph.p_offset & ~(page - 1)) <= obj->offset &&
            obj->offset < ph.p_offset + ph.p_filesz) {
          return start - obj->offset + ph.p_offset - ph.p_vaddr;
        }
      }
    }
  }
  // The usual layout, where addresses as linked follow file offsets.
  return start - obj->offset;
}

bool Symbolizer::GetSymbolFromObjectFile(const ObjFile& obj, const void* const pc,
                                         const uintptr_t relocation) {
  const Elf64_Ehdr& ehdr = obj.elf_header;
  Elf64_Shdr symtab;
  Elf64_Shdr strtab;
  // Only a file with a full symbol table is searched; the dynamic table
  // comes second, for what the full one does not cover.
  if (!GetSectionHeaderByType(obj.fd, ehdr.e_shnum, ehdr.e_shoff, SHT_SYMTAB, &symtab,
                              tmp_buf_, sizeof tmp_buf_)) {
    return false;
  }
  if (!ReadFromOffsetExact(obj.fd, &strtab, sizeof(strtab),
                           ehdr.e_shoff + symtab.sh_link * sizeof(symtab))) {
    return false;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(pc);
  if (FindSymbol(address, obj.fd, symbol_buf_, sizeof symbol_buf_, relocation, &strtab,
                 &symtab, tmp_buf_, sizeof tmp_buf_)) {
    return true;
  }
  if (GetSectionHeaderByType(obj.fd, ehdr.e_shnum, ehdr.e_shoff, SHT_DYNSYM, &symtab,
                             tmp_buf_, sizeof tmp_buf_)) {
    if (!ReadFromOffsetExact(obj.fd, &strtab, sizeof(strtab),
                             ehdr.e_shoff + symtab.sh_link * sizeof(symtab))) {
      return false;
    }
    if (FindSymbol(address, obj.fd, symbol_buf_, sizeof symbol_buf_, relocation, &strtab,
                   &symtab, tmp_buf_, sizeof tmp_buf_)) {
      return true;
    }
  }
  return false;
}

const char* Symbolizer::GetSymbol(const void* const pc) {
  const char* entry = FindSymbolInCache(pc);
  if (entry != nullptr) return entry;
  symbol_buf_[0] = '\0';

  ObjFile* const obj = FindObjFile(pc, 1);
  uintptr_t relocation = 0;
  int fd = -1;
  if (obj != nullptr) {
    if (MaybeInitializeObjFile(obj)) {
      relocation = Relocation(obj);
      fd = obj->fd;
      if (GetSymbolFromObjectFile(*obj, pc, relocation)) {
        // Demangled in the scratch buffer, copied back when it fits.
        if (Demangle(symbol_buf_, tmp_buf_, sizeof tmp_buf_)) {
          const size_t len = strlen(tmp_buf_);
          if (len + 1 <= sizeof symbol_buf_) memcpy(symbol_buf_, tmp_buf_, len + 1);
        }
      }
    }
  } else {
    const base::VDSOSupport vdso;
    if (vdso.IsPresent()) {
      base::VDSOSupport::SymbolInfo symbol_info;
      if (vdso.LookupSymbolByAddress(pc, &symbol_info)) {
        const size_t len = strlen(symbol_info.name);
        RAW_CHECK(len + 1 < sizeof symbol_buf_, "VDSO symbol unexpectedly long");
        memcpy(symbol_buf_, symbol_info.name, len + 1);
      }
    }
  }

  if (g_decorators_mu.TryLock()) {
    if (g_num_decorators > 0) {
      SymbolDecoratorArgs args = {pc,       static_cast<ptrdiff_t>(relocation),
                                  fd,       symbol_buf_,
                                  sizeof symbol_buf_, tmp_buf_,
                                  sizeof tmp_buf_};
      for (int i = 0; i < g_num_decorators; ++i) g_decorators[i]->Run(&args);
    }
    g_decorators_mu.Unlock();
  }
  if (symbol_buf_[0] == '\0') return nullptr;
  symbol_buf_[sizeof symbol_buf_ - 1] = '\0';
  return InsertSymbolInCache(pc, symbol_buf_);
}

// At most one idle symbolizer between calls.
AtomicWord g_cached_symbolizer = 0;

// Whole pages of the arena for one symbolizer.
size_t SymbolizerSize() {
  const size_t page = static_cast<size_t>(getpagesize());
  return (sizeof(Symbolizer) + page - 1) & ~(page - 1);
}

Symbolizer* AllocateSymbolizer() {
  InitSigSafeArena();
  Symbolizer* symbolizer = reinterpret_cast<Symbolizer*>(
      base::subtle::Acquire_AtomicExchange(&g_cached_symbolizer, 0));
  if (symbolizer != nullptr) return symbolizer;
  void* memory = LowLevelAlloc::AllocWithArena(SymbolizerSize(), SigSafeArena());
  RAW_CHECK(memory != nullptr, "out of memory");
  return new (memory) Symbolizer();
}

void FreeSymbolizer(Symbolizer* symbolizer) {
  if (base::subtle::Release_CompareAndSwap(&g_cached_symbolizer, 0,
                                           reinterpret_cast<AtomicWord>(symbolizer)) != 0) {
    // Another symbolizer is cached already.
    symbolizer->~Symbolizer();
    LowLevelAlloc::Free(symbolizer);
  }
}

}  // namespace

bool Symbolize(const void* pc, char* out, int out_size) {
  RAW_CHECK(out_size >= 0, "");
  Symbolizer* const symbolizer = AllocateSymbolizer();
  const char* const name = symbolizer->GetSymbol(pc);
  bool ok = false;
  if (name != nullptr && out_size > 0) {
    SafeAppendString(name, out, out_size);
    AnnotateMemoryIsInitialized(__FILE__, __LINE__, out, static_cast<long>(strlen(out)) + 1);
    ok = true;
  }
  FreeSymbolizer(symbolizer);
  return ok;
}

bool InstallSymbolDecorator(Callback1<const SymbolDecoratorArgs*>* decorator) {
  if (!g_decorators_mu.TryLock()) return false;
  bool ret = false;
  if (g_num_decorators < kMaxDecorators) {
    g_decorators[g_num_decorators++] = decorator;
    ret = true;
  }
  g_decorators_mu.Unlock();
  return ret;
}

bool RemoveSymbolDecorator(Callback1<const SymbolDecoratorArgs*>* decorator) {
  if (!g_decorators_mu.TryLock()) return false;
  for (int i = 0; i < g_num_decorators; ++i) {
    if (g_decorators[i] == decorator) {
      delete decorator;
      for (int j = i; j + 1 < g_num_decorators; ++j) g_decorators[j] = g_decorators[j + 1];
      --g_num_decorators;
      break;
    }
  }
  g_decorators_mu.Unlock();
  return true;
}

bool RemoveAllSymbolDecorators() {
  if (!g_decorators_mu.TryLock()) return false;
  for (int i = 0; i < g_num_decorators; ++i) delete g_decorators[i];
  g_num_decorators = 0;
  g_decorators_mu.Unlock();
  return true;
}

bool GetSectionHeaderByName(int fd, const char* name, size_t name_len, Elf64_Shdr* out) {
  char header_name[64];
  if (name_len > sizeof(header_name)) {
    RAW_LOG(WARNING,
            "Section name '%s' is too long (%zu); section will not be found (even if present).",
            name, name_len);
    return false;
  }
  Elf64_Ehdr elf_header;
  if (!ReadFromOffsetExact(fd, &elf_header, sizeof(elf_header), 0)) return false;
  Elf64_Shdr shstrtab;
  const off_t shstrtab_offset =
      elf_header.e_shoff + static_cast<off_t>(elf_header.e_shentsize) * elf_header.e_shstrndx;
  if (!ReadFromOffsetExact(fd, &shstrtab, sizeof(shstrtab), shstrtab_offset)) return false;
  for (int i = 0; i < elf_header.e_shnum; ++i) {
    const off_t section_header_offset =
        elf_header.e_shoff + static_cast<off_t>(elf_header.e_shentsize) * i;
    if (!ReadFromOffsetExact(fd, out, sizeof(*out), section_header_offset)) return false;
    const off_t name_offset = shstrtab.sh_offset + out->sh_name;
    const ssize_t n_read = ReadFromOffset(fd, header_name, name_len, name_offset);
    if (n_read == -1) return false;
    if (n_read != static_cast<ssize_t>(name_len)) continue;  // short read near the end
    if (memcmp(header_name, name, name_len) == 0) return true;
  }
  return false;
}
