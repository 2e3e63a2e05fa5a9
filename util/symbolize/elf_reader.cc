#include "util/symbolize/elf_reader.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "util/compression/zlib.h"
#include "util/symbolize/symbol_map.h"

DEFINE_bool(elfreader_process_dynsyms, true, "Activate PLT function processing");

namespace util {

struct Elf32 {
  typedef Elf32_Ehdr Ehdr;
  typedef Elf32_Shdr Shdr;
  typedef Elf32_Phdr Phdr;
  typedef Elf32_Sym Sym;
  typedef Elf32_Rel Rel;
  typedef Elf32_Rela Rela;
  static const int kElfClass = ELFCLASS32;
  static uint64_t RelocationSymbol(uint64_t info) { return info >> 8; }
};

struct Elf64 {
  typedef Elf64_Ehdr Ehdr;
  typedef Elf64_Shdr Shdr;
  typedef Elf64_Phdr Phdr;
  typedef Elf64_Sym Sym;
  typedef Elf64_Rel Rel;
  typedef Elf64_Rela Rela;
  static const int kElfClass = ELFCLASS64;
  static uint64_t RelocationSymbol(uint64_t info) { return info >> 32; }
};

namespace {

const char kPLTFunctionSuffix[] = "@plt";
const char kElfPLTSectionName[] = ".plt";
const char kElfPLTRelSectionName[] = ".rel.plt";
const char kElfPLTRelaSectionName[] = ".rela.plt";
const char kElfDynSymSectionName[] = ".dynsym";
const size_t kZlibHeaderSize = 12;
// Deflate's best ratio: a 258-byte match coded in two bits, 1032 bytes of
// output per input byte.
const uint64_t kMaxDeflateRatio = 1032;

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool StartsWith(const char* s, const char* prefix) {
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

// Reads exactly size bytes at offset.
bool ReadAt(int fd, void* buf, size_t size, uint64_t offset) {
  char* at = static_cast<char*>(buf);
  while (size > 0) {
    const ssize_t n = pread(fd, at, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// The identification's class: 1 or 2 for a little-endian ELF file, else 0.
int IdentClass(int fd, std::string* error) {
  unsigned char ident[EI_NIDENT];
  if (fd < 0 || !ReadAt(fd, ident, sizeof(ident), 0)) {
    if (error) *error = "Could not read header";
    return 0;
  }
  if (memcmp(ident, ELFMAG, SELFMAG) != 0) {
    if (error) *error = "Missing ELF magic";
    return 0;
  }
  if (ident[EI_DATA] != ELFDATA2LSB) {
    if (error) *error = "Different byte order";
    return 0;
  }
  return ident[EI_CLASS] == ELFCLASS32 || ident[EI_CLASS] == ELFCLASS64 ? ident[EI_CLASS] : 0;
}

}  // namespace

// One section, mapped on first use (or inflated into a buffer of its own).
template <typename ElfArch>
class ElfSectionReader {
 public:
  // file_size bounds what may be mapped: a section that reaches past the
  // end of the file, or that cannot be mapped, has no contents (reading
  // such a mapping past the end would raise SIGBUS).
  ElfSectionReader(const char* name, const std::string& path, int fd, uint64_t file_size,
                   const typename ElfArch::Shdr& header)
      : contents_aligned_(nullptr),
        contents_(nullptr),
        size_aligned_(0),
        section_size_(header.sh_size),
        header_(header) {
    if (header.sh_type == SHT_NOBITS || header.sh_size == 0) return;
    if (header.sh_offset > file_size || header.sh_size > file_size - header.sh_offset) {
      LOG(ERROR) << "Section at offset " << header.sh_offset << " of size " << header.sh_size
                 << " reaches past the end of " << path << " (" << file_size << " bytes)";
      section_size_ = 0;
      return;
    }
    const uint64_t page = static_cast<uint64_t>(getpagesize());
    const uint64_t slack = header.sh_offset % page;
    const size_t size_aligned = static_cast<size_t>(slack + header.sh_size);
    void* mapping = mmap(nullptr, size_aligned, PROT_READ, MAP_SHARED, fd,
                         static_cast<off_t>(header.sh_offset - slack));
    if (mapping == MAP_FAILED) {
      PLOG(ERROR) << "Could not mmap " << path;
      section_size_ = 0;
      return;
    }
    size_aligned_ = size_aligned;
    contents_aligned_ = static_cast<char*>(mapping);
    contents_ = contents_aligned_ + slack;
    if (name != nullptr && StartsWith(name, ".zdebug_")) DecompressZlibContents(path);
  }

  ~ElfSectionReader() {
    if (contents_aligned_ != nullptr) {
      PCHECK(munmap(contents_aligned_, size_aligned_) == 0)
          << "munmap(contents_aligned_, size_aligned_)";
    }
  }

  const char* contents() const { return contents_; }
  uint64_t section_size() const { return section_size_; }
  const typename ElfArch::Shdr& header() const { return header_; }

 private:
  // A ".zdebug_" section: "ZLIB", the big-endian uncompressed size, then a
  // zlib stream. A section that does not decode is left out (no contents).
  void DecompressZlibContents(const std::string& path) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(contents_);
    bool ok = section_size_ >= kZlibHeaderSize && memcmp(bytes, "ZLIB", 4) == 0;
    uint64_t size = 0;
    if (ok) {
      for (int i = 4; i < 12; i++) size = (size << 8) | bytes[i];
      // An announced size deflate cannot reach from these bytes is refused
      // before anything is allocated.
      ok = size / kMaxDeflateRatio <= section_size_ - kZlibHeaderSize;
    }
    if (ok) {
      inflated_.resize(static_cast<size_t>(size));
      ZLib zlib;
      zlib.SetNoHeaderMode(false);
      uLongf dest_len = static_cast<uLongf>(size);
      ok = zlib.Uncompress(reinterpret_cast<Bytef*>(inflated_.data()), &dest_len,
                           bytes + kZlibHeaderSize,
                           static_cast<uLong>(section_size_ - kZlibHeaderSize)) == Z_OK;
      size = dest_len;
    }
    PCHECK(munmap(contents_aligned_, size_aligned_) == 0)
        << "munmap(contents_aligned_, size_aligned_)";
    contents_aligned_ = nullptr;
    if (!ok) {
      LOG(ERROR) << "Could not decompress section in " << path;
      std::vector<char>().swap(inflated_);
      contents_ = nullptr;
      section_size_ = 0;
      return;
    }
    inflated_.resize(static_cast<size_t>(size));
    contents_ = inflated_.data();
    section_size_ = size;
  }

  char* contents_aligned_;
  const char* contents_;
  size_t size_aligned_;
  uint64_t section_size_;
  const typename ElfArch::Shdr header_;
  std::vector<char> inflated_;
};

template <typename ElfArch>
class ElfReaderImpl {
 public:
  typedef typename ElfArch::Shdr Shdr;
  typedef typename ElfArch::Sym Sym;

  ElfReaderImpl(const std::string& path, int fd)
      : path_(path), fd_(fd), is_dwp_(EndsWith(path, ".dwp")) {
    std::string error;
    CHECK(fd >= 0 && IdentClass(fd, &error) == ElfArch::kElfClass)
        << " Could not parse file: " << error;
    memset(&header_, 0, sizeof(header_));
    memset(&first_section_header_, 0, sizeof(first_section_header_));
    if (!ParseHeaders()) {
      section_headers_.clear();
      sections_.clear();
    }
    if (header_.e_machine == EM_PPC64) FindPPC64Sections();
    switch (header_.e_machine) {
      case EM_386:
      case EM_X86_64:
        plt_known_ = true;
        plt0_size_ = 16;
        plt_entry_size_ = 16;
        break;
      case EM_ARM:
        plt_known_ = true;
        plt0_size_ = 20;
        plt_entry_size_ = 12;
        break;
      case EM_AARCH64:
        plt_known_ = true;
        plt0_size_ = 32;
        plt_entry_size_ = 16;
        break;
      default:
        break;
    }
  }

  ~ElfReaderImpl() {
    for (ElfSectionReader<ElfArch>* s : sections_) delete s;
  }

  int GetNumSections() const { return static_cast<int>(section_headers_.size()); }

  uint16_t e_type() const { return header_.e_type; }

  const char* GetSectionName(uint64_t sh_name) {
    const ElfSectionReader<ElfArch>* names = GetSection(StringTableIndex());
    if (names == nullptr || names->contents() == nullptr || sh_name > names->section_size()) {
      return nullptr;
    }
    // The name must end inside the table.
    const char* start = names->contents() + sh_name;
    if (memchr(start, '\0', names->section_size() - sh_name) == nullptr) return nullptr;
    return start;
  }

  const char* SectionNameByIndex(int index) {
    if (index < 0 || index >= GetNumSections()) return nullptr;
    return GetSectionName(section_headers_[index].sh_name);
  }

  ElfSectionReader<ElfArch>* GetSection(int index) {
    if (index < 0 || index >= GetNumSections()) return nullptr;
    if (sections_[index] == nullptr) {
      const char* name = index == StringTableIndex()
                             ? ".shstrtab"
                             : GetSectionName(section_headers_[index].sh_name);
      sections_[index] =
          new ElfSectionReader<ElfArch>(name, path_, fd_, file_size_, section_headers_[index]);
    }
    return sections_[index];
  }

  // The index of the first section matching name, or -1.
  int FindSection(const std::string& name) {
    const int n = GetNumSections();
    for (int k = 0; k < n; k++) {
      const int i = is_dwp_ ? n - 1 - k : k;
      const char* sh_name = GetSectionName(section_headers_[i].sh_name);
      if (sh_name != nullptr && ElfReader::SectionNamesMatch(name, sh_name)) return i;
    }
    return -1;
  }

  const char* GetSectionContentsByName(const std::string& name, size_t* size) {
    ElfSectionReader<ElfArch>* section = GetSection(FindSection(name));
    if (section == nullptr) return nullptr;
    *size = static_cast<size_t>(section->section_size());
    return section->contents();
  }

  const char* GetSectionInfoByName(const std::string& name, ElfReader::SectionInfo* info) {
    ElfSectionReader<ElfArch>* section = GetSection(FindSection(name));
    if (section == nullptr) return nullptr;
    const Shdr& h = section->header();
    *info = {h.sh_type, h.sh_flags, h.sh_addr, h.sh_offset, h.sh_size,
             h.sh_link, h.sh_info, h.sh_addralign, h.sh_entsize};
    return section->contents();
  }

  bool HasDebugSections() {
    for (int i = GetNumSections() - 1; i >= 0; i--) {
      const char* name = GetSectionName(section_headers_[i].sh_name);
      if (name != nullptr && (StartsWith(name, ".debug") || StartsWith(name, ".zdebug"))) {
        return true;
      }
    }
    return false;
  }

  bool HasSectionOfType(uint32_t type) const {
    for (const Shdr& h : section_headers_) {
      if (h.sh_type == type) return true;
    }
    return false;
  }

  uint64_t VaddrOfFirstLoadSegment() {
    if (header_.e_type == ET_REL) return 0;
    for (const typename ElfArch::Phdr& p : program_headers_) {
      if (p.p_type == PT_LOAD) return p.p_vaddr;
    }
    LOG(ERROR) << "Could not find LOAD from program header: " << path_;
    return 0;
  }

  // Adds the functions of the first table of section_type to map, for a
  // mapping that places file_offset at mem_offset.
  void GetSymbolPositions(SymbolMap* map, uint32_t section_type, uint64_t mem_offset,
                          uint64_t file_offset) {
    const Sym* symbols = nullptr;
    uint64_t count = 0;
    const char* strings = nullptr;
    uint64_t strings_size = 0;
    if (!SymbolTable(section_type, &symbols, &count, &strings, &strings_size)) return;
    std::vector<std::pair<uint64_t, Sym>> positions;
    for (uint64_t index = 0; index < count; index++) {
      Sym sym;
      memcpy(&sym, reinterpret_cast<const char*>(symbols) + index * entsize_, sizeof(sym));
      const char* name = SymbolName(sym, strings, strings_size);
      if (name == nullptr) continue;
      const int type = sym.st_info & 0xf;
      if (type != STT_NOTYPE && type != STT_FUNC) continue;
      if (sym.st_info < 16) {
        const bool mapping_symbol =
            (header_.e_machine == EM_ARM || header_.e_machine == EM_AARCH64) && name[0] == '$';
        const bool local_label = header_.e_machine == EM_X86_64 && name[0] == '.';
        if (mapping_symbol || local_label) continue;
      }
      if (sym.st_shndx == 0 || sym.st_shndx >= 0xff00) continue;
      if (sym.st_shndx >= section_headers_.size()) continue;  // inconsistent: left out
      const Shdr& section = section_headers_[sym.st_shndx];
      uint64_t code = 0;
      if (type == STT_FUNC && InOpd(sym.st_value)) {
        // A function descriptor: the code lies at the address it holds.
        if (!AdjustPPC64FunctionDescriptorSymbolValue(sym.st_value, &code)) continue;
        positions.push_back({mem_offset - file_offset + code - text_delta_, sym});
        continue;
      }
      // Only code: boundary markers such as _edata would otherwise cover data.
      if ((section.sh_flags & SHF_EXECINSTR) == 0) continue;
      const uint64_t position =
          mem_offset - file_offset + section.sh_offset - section.sh_addr + sym.st_value;
      positions.push_back({position, sym});
    }
    if (positions.empty()) return;
    std::sort(positions.begin(), positions.end(),
              [](const std::pair<uint64_t, Sym>& a, const std::pair<uint64_t, Sym>& b) {
                return a.first < b.first;
              });
    positions.erase(std::unique(positions.begin(), positions.end(),
                                [](const std::pair<uint64_t, Sym>& a,
                                   const std::pair<uint64_t, Sym>& b) {
                                  return a.first == b.first;
                                }),
                    positions.end());
    uint64_t added_start = positions[0].first;
    uint64_t added_end = added_start + positions[0].second.st_size;
    map->AddSymbol(SymbolName(positions[0].second, strings, strings_size), added_start,
                   positions[0].second.st_size);
    for (size_t i = 1; i < positions.size(); i++) {
      const uint64_t start = positions[i].first;
      const uint64_t end = start + positions[i].second.st_size;
      if (start < added_end && end <= added_end) continue;  // nested in the last one
      map->AddSymbol(SymbolName(positions[i].second, strings, strings_size), start,
                     positions[i].second.st_size);
      added_start = start;
      added_end = end;
    }
  }

  void VisitSymbols(uint32_t section_type, ElfReader::SymbolSink* sink, int binding, int type,
                    bool raw_values) {
    VisitRelocationEntries();
    int table = -1;
    for (int i = 0; i < GetNumSections(); i++) {
      if (section_headers_[i].sh_type == section_type) {
        table = i;
        break;
      }
    }
    ElfSectionReader<ElfArch>* symbols = GetSection(table);
    if (symbols == nullptr) return;
    const Shdr& h = symbols->header();
    ElfSectionReader<ElfArch>* strings = GetSection(static_cast<int>(h.sh_link));
    // A table without contents, entry size or string table is left out.
    if (symbols->contents() == nullptr || h.sh_entsize < sizeof(Sym) || h.sh_link == 0 ||
        strings == nullptr || strings->contents() == nullptr) {
      return;
    }
    const bool dynamic = section_type == SHT_DYNSYM;
    const uint64_t count = symbols->section_size() / h.sh_entsize;
    for (uint64_t index = 0; index < count; index++) {
      Sym sym;
      memcpy(&sym, symbols->contents() + index * h.sh_entsize, sizeof(sym));
      if (sym.st_name == 0 || sym.st_name >= strings->section_size()) continue;
      const char* name = strings->contents() + sym.st_name;
      if (memchr(name, '\0', strings->section_size() - sym.st_name) == nullptr) continue;
      if (binding >= 0 && (sym.st_info >> 4) != binding) continue;
      if (type >= 0 && (sym.st_info & 0xf) != type) continue;
      if (dynamic && FLAGS_elfreader_process_dynsyms && index < plt_addresses_.size() &&
          plt_addresses_[index] != 0) {
        const std::string plt_name = std::string(name) + kPLTFunctionSuffix;
        std::string& stored = plt_names_[index];
        if (stored.empty()) stored = plt_name;
        if (stored != plt_name) {
          LOG(WARNING) << "Current PLT name " << plt_name
                       << " does not match previously visited PLT name " << stored
                       << " for dynamic symbol with index " << index;
        }
        sink->AddSymbol(stored.c_str(), plt_addresses_[index], plt_entry_size_);
      }
      uint64_t value = sym.st_value;
      if (!raw_values && header_.e_machine == EM_ARM && (sym.st_info & 0xf) == STT_FUNC) {
        value &= ~uint64_t(1);
      }
      if (!raw_values && (sym.st_info & 0xf) == STT_FUNC && InOpd(value)) {
        uint64_t code = 0;
        if (AdjustPPC64FunctionDescriptorSymbolValue(value, &code)) value = code;
      }
      sink->AddSymbol(name, value, sym.st_size);
    }
  }

 private:
  // The first table of section_type with its string table; false when it is
  // missing or inconsistent (no contents, entry size or string table).
  bool SymbolTable(uint32_t section_type, const Sym** symbols, uint64_t* count,
                   const char** strings, uint64_t* strings_size) {
    int table = -1;
    for (int i = 0; i < GetNumSections(); i++) {
      if (section_headers_[i].sh_type == section_type) {
        table = i;
        break;
      }
    }
    ElfSectionReader<ElfArch>* section = GetSection(table);
    if (section == nullptr) return false;
    const Shdr& h = section->header();
    ElfSectionReader<ElfArch>* names = GetSection(static_cast<int>(h.sh_link));
    if (section->contents() == nullptr || h.sh_entsize < sizeof(Sym) || h.sh_link == 0 ||
        names == nullptr || names->contents() == nullptr) {
      return false;
    }
    entsize_ = h.sh_entsize;
    *symbols = reinterpret_cast<const Sym*>(section->contents());
    *count = section->section_size() / h.sh_entsize;
    *strings = names->contents();
    *strings_size = names->section_size();
    return true;
  }

  // The symbol's name when it has one that ends inside the string table.
  static const char* SymbolName(const Sym& sym, const char* strings, uint64_t strings_size) {
    if (sym.st_name == 0 || sym.st_name >= strings_size) return nullptr;
    const char* name = strings + sym.st_name;
    return memchr(name, '\0', strings_size - sym.st_name) != nullptr ? name : nullptr;
  }

  // On PowerPC 64: the ".opd" section of function descriptors and the
  // address-to-offset delta of the first ".text" section.
  void FindPPC64Sections() {
    const int opd = FindSection(".opd");
    ElfSectionReader<ElfArch>* section = GetSection(opd);
    if (section != nullptr && section->contents() != nullptr) {
      opd_info_ = section->header();
      opd_contents_ = section->contents();
      opd_size_ = section->section_size();
    }
    for (const Shdr& h : section_headers_) {
      const char* name = GetSectionName(h.sh_name);
      if (name != nullptr && StartsWith(name, ".text")) {
        text_delta_ = h.sh_addr - h.sh_offset;
        break;
      }
    }
  }

  bool InOpd(uint64_t value) const {
    return opd_contents_ != nullptr && value >= opd_info_.sh_addr &&
           value - opd_info_.sh_addr + 8 <= opd_size_;
  }

  // The code address held by the descriptor at value; false for a value not
  // on a descriptor boundary (an inconsistency: the symbol is left out).
  bool AdjustPPC64FunctionDescriptorSymbolValue(uint64_t value, uint64_t* code) const {
    const uint64_t at = value - opd_info_.sh_addr;
    if (opd_info_.sh_entsize != 0 && at % opd_info_.sh_entsize != 0) {
      LOG(ERROR) << "mis-aligned symbol in " << path_;
      return false;
    }
    memcpy(code, opd_contents_ + at, sizeof(*code));
    return true;
  }

  int StringTableIndex() const {
    const int count = GetNumSections();
    if (header_.e_shnum != 0) return header_.e_shstrndx;
    if (header_.e_shstrndx == SHN_XINDEX) return static_cast<int>(first_section_header_.sh_link);
    if (header_.e_shstrndx >= count) return 0;
    return header_.e_shstrndx;
  }

  bool ParseHeaders() {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
      PLOG(ERROR) << "Could not stat " << path_;
      return false;
    }
    file_size_ = static_cast<uint64_t>(st.st_size);
    if (!ReadAt(fd_, &header_, sizeof(header_), 0)) {
      LOG(ERROR) << "Could not read ELF header: " << path_;
      return false;
    }
    if (header_.e_type != ET_REL && header_.e_type != ET_EXEC && header_.e_type != ET_DYN) {
      LOG(ERROR) << "Not an executable, shared object or relocatable object file: " << path_;
      return false;
    }
    if (header_.e_shoff == 0) {
      LOG(ERROR) << "No section header: " << path_;
      return false;
    }
    uint64_t count = header_.e_shnum;
    if (count == 0) {
      if (!ReadAt(fd_, &first_section_header_, sizeof(Shdr), header_.e_shoff)) {
        LOG(ERROR) << "Failed to read first section header: " << path_;
        return false;
      }
      count = first_section_header_.sh_size;
    }
    // A count the file cannot hold is refused before anything is allocated.
    if (count > file_size_ / sizeof(Shdr)) {
      LOG(ERROR) << "Could not read section headers: " << path_;
      return false;
    }
    section_headers_.resize(static_cast<size_t>(count));
    if (count > 0 &&
        !ReadAt(fd_, section_headers_.data(), sizeof(Shdr) * count, header_.e_shoff)) {
      LOG(ERROR) << "Could not read section headers: " << path_;
      return false;
    }
    uint64_t phnum = header_.e_phnum;
    if (header_.e_shnum == 0 && header_.e_phnum == 0xffff) {
      phnum = first_section_header_.sh_info != 0 ? first_section_header_.sh_info : 0xffff;
    }
    if (phnum > file_size_ / sizeof(typename ElfArch::Phdr)) {
      LOG(ERROR) << "Program header count " << phnum << " exceeds the size of " << path_
                 << " Continue anyway";
      phnum = 0;
    }
    program_headers_.resize(static_cast<size_t>(phnum));
    if (phnum > 0 && !ReadAt(fd_, program_headers_.data(),
                             sizeof(typename ElfArch::Phdr) * phnum, header_.e_phoff)) {
      LOG(ERROR) << "Could not read program headers: " << path_ << " Continue anyway";
      program_headers_.clear();
    }
    sections_.assign(static_cast<size_t>(count), nullptr);
    return true;
  }

  void VisitRelocationEntries() {
    if (relocations_visited_) return;
    relocations_visited_ = true;
    if (!plt_known_) return;
    ElfSectionReader<ElfArch>* plt = GetSection(FindSection(kElfPLTSectionName));
    if (plt == nullptr) return;
    if (plt->section_size() == 0) {
      LOG(ERROR) << "Section " << kElfPLTSectionName << " is empty.";
      return;
    }
    ElfSectionReader<ElfArch>* rel = GetSection(FindSection(kElfPLTRelSectionName));
    ElfSectionReader<ElfArch>* rela = GetSection(FindSection(kElfPLTRelaSectionName));
    if (rel == nullptr && rela == nullptr) {
      LOG(ERROR) << "Could not find either " << kElfPLTRelSectionName << " or "
                 << kElfPLTRelaSectionName << " sections.";
      return;
    }
    if (rel != nullptr && rela != nullptr) {
      LOG(WARNING) << "Both " << kElfPLTRelSectionName << " and " << kElfPLTRelaSectionName
                   << " sections exist, using " << kElfPLTRelSectionName << " by default.";
    }
    ElfSectionReader<ElfArch>* dynsym = GetSection(FindSection(kElfDynSymSectionName));
    if (dynsym == nullptr || dynsym->section_size() == 0) {
      LOG(WARNING) << "Could not find section " << kElfDynSymSectionName
                   << " in file containing relocation and PLT info.";
      return;
    }
    if (dynsym->header().sh_entsize == 0) {
      LOG(ERROR) << kElfDynSymSectionName << " exists but has entsize=0.";
      return;
    }
    const uint64_t n = dynsym->section_size() / dynsym->header().sh_entsize;
    plt_addresses_.assign(static_cast<size_t>(n), 0);
    if (FLAGS_elfreader_process_dynsyms) plt_names_.assign(static_cast<size_t>(n), std::string());
    const bool with_addend = rel == nullptr;
    ElfSectionReader<ElfArch>* relocations = with_addend ? rela : rel;
    if (relocations->contents() == nullptr) return;
    const size_t entry_size = with_addend ? sizeof(typename ElfArch::Rela)
                                          : sizeof(typename ElfArch::Rel);
    const uint64_t entries = relocations->section_size() / entry_size;
    for (uint64_t i = 0; i < entries; i++) {
      typename ElfArch::Rel entry;  // r_offset and r_info lead both forms
      memcpy(&entry, relocations->contents() + i * entry_size, sizeof(entry));
      const uint64_t s = ElfArch::RelocationSymbol(entry.r_info);
      if (s < n) {
        plt_addresses_[s] = plt->header().sh_addr + plt0_size_ + i * plt_entry_size_;
      } else {
        LOG(ERROR) << "Relocation table references symbol with index " << s << " but only " << n
                   << " dynamic symbols exist.";
      }
    }
    if (plt_names_.size() < plt_addresses_.size()) plt_names_.resize(plt_addresses_.size());
  }

  const std::string path_;
  const int fd_;  // borrowed
  uint64_t file_size_ = 0;  // no section reaches past it
  typename ElfArch::Ehdr header_;
  Shdr first_section_header_;
  std::vector<Shdr> section_headers_;
  std::vector<typename ElfArch::Phdr> program_headers_;
  std::vector<ElfSectionReader<ElfArch>*> sections_;  // owned, null until used
  bool plt_known_ = false;
  uint64_t plt_entry_size_ = 0;
  uint64_t plt0_size_ = 0;
  std::vector<uint64_t> plt_addresses_;
  std::vector<std::string> plt_names_;
  bool relocations_visited_ = false;
  uint64_t entsize_ = 0;  // of the table SymbolTable found last
  Shdr opd_info_{};                       // PowerPC 64 only
  const char* opd_contents_ = nullptr;
  uint64_t opd_size_ = 0;
  uint64_t text_delta_ = 0;
  const bool is_dwp_;
};

ElfReader::ElfReader(const std::string& path) : path_(path), fd_(-1) {
  if (EndsWith(path, " (deleted)") || path == "[vdso]" || path == "[vsyscall]") return;
  do {
    fd_ = open(path.c_str(), O_RDONLY);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) PLOG(INFO) << "Could not open " << path;
}

ElfReader::~ElfReader() {
  impl32_.reset();
  impl64_.reset();
  if (fd_ >= 0) PCHECK(close(fd_) == 0) << "close(fd_)";
}

int ElfReader::ElfClass() const {
  const int c = IdentClass(fd_, nullptr);
  return c == ELFCLASS32 ? 32 : c == ELFCLASS64 ? 64 : 0;
}

bool ElfReader::IsNativeElfFile() const { return ElfClass() == 64; }
bool ElfReader::IsElf32File() const { return ElfClass() == 32; }
bool ElfReader::IsElf64File() const { return ElfClass() == 64; }

ElfReaderImpl<Elf32>* ElfReader::GetImpl32() {
  if (impl32_ == nullptr) impl32_.reset(new ElfReaderImpl<Elf32>(path_, fd_));
  return impl32_.get();
}

ElfReaderImpl<Elf64>* ElfReader::GetImpl64() {
  if (impl64_ == nullptr) impl64_.reset(new ElfReaderImpl<Elf64>(path_, fd_));
  return impl64_.get();
}

// Runs call on the implementation of the file's class; logs and gives
// empty otherwise.
#define FORWARD(empty, call)                                   \
  do {                                                         \
    switch (ElfClass()) {                                      \
      case 32:                                                 \
        return GetImpl32()->call;                              \
      case 64:                                                 \
        return GetImpl64()->call;                              \
      default:                                                 \
        LOG(ERROR) << "not an elf binary: " << path_;          \
        return empty;                                          \
    }                                                          \
  } while (0)

void ElfReader::AddSymbols(SymbolMap* map, uint64_t mem_offset, uint64_t file_offset,
                           uint64_t /*length*/) {
  if (fd_ < 0) return;
  switch (ElfClass()) {
    case 32:
      GetImpl32()->GetSymbolPositions(map, SHT_SYMTAB, mem_offset, file_offset);
      GetImpl32()->GetSymbolPositions(map, SHT_DYNSYM, mem_offset, file_offset);
      break;
    case 64:
      GetImpl64()->GetSymbolPositions(map, SHT_SYMTAB, mem_offset, file_offset);
      GetImpl64()->GetSymbolPositions(map, SHT_DYNSYM, mem_offset, file_offset);
      break;
    default:
      LOG(ERROR) << "not an elf binary: " << path_;
      break;
  }
}

void ElfReader::VisitSymbols(SymbolSink* sink) { VisitSymbols(sink, -1, -1, false); }

void ElfReader::VisitSymbols(SymbolSink* sink, int binding, int type) {
  VisitSymbols(sink, binding, type, false);
}

void ElfReader::VisitSymbols(SymbolSink* sink, int binding, int type, bool raw_values) {
  switch (ElfClass()) {
    case 32:
      GetImpl32()->VisitSymbols(SHT_SYMTAB, sink, binding, type, raw_values);
      GetImpl32()->VisitSymbols(SHT_DYNSYM, sink, binding, type, raw_values);
      break;
    case 64:
      GetImpl64()->VisitSymbols(SHT_SYMTAB, sink, binding, type, raw_values);
      GetImpl64()->VisitSymbols(SHT_DYNSYM, sink, binding, type, raw_values);
      break;
    default:
      break;
  }
}

uint64_t ElfReader::VaddrOfFirstLoadSegment() { FORWARD(0, VaddrOfFirstLoadSegment()); }

int ElfReader::GetNumSections() { FORWARD(0, GetNumSections()); }

const char* ElfReader::GetSectionName(int index) { FORWARD(nullptr, SectionNameByIndex(index)); }

const char* ElfReader::GetSectionByIndex(int index, size_t* size) {
  switch (ElfClass()) {
    case 32: {
      ElfSectionReader<Elf32>* s = GetImpl32()->GetSection(index);
      if (s == nullptr) return nullptr;
      *size = static_cast<size_t>(s->section_size());
      return s->contents();
    }
    case 64: {
      ElfSectionReader<Elf64>* s = GetImpl64()->GetSection(index);
      if (s == nullptr) return nullptr;
      *size = static_cast<size_t>(s->section_size());
      return s->contents();
    }
    default:
      LOG(ERROR) << "not an elf binary: " << path_;
      return nullptr;
  }
}

const char* ElfReader::GetSectionByName(const std::string& name, size_t* size) {
  FORWARD(nullptr, GetSectionContentsByName(name, size));
}

const char* ElfReader::GetSectionInfoByName(const std::string& name, SectionInfo* info) {
  FORWARD(nullptr, GetSectionInfoByName(name, info));
}

bool ElfReader::IsDynamicSharedObject() { FORWARD(false, e_type() == ET_DYN); }

#undef FORWARD

bool ElfReader::SectionNamesMatch(const std::string& name, const std::string& sh_name) {
  if (name.compare(0, 7, ".debug_") == 0 && sh_name.compare(0, 8, ".zdebug_") == 0) {
    return name.compare(7, std::string::npos, sh_name, 8, std::string::npos) == 0;
  }
  return name == sh_name;
}

namespace {

bool IsNonStrippedELFBinaryHelper(const std::string& path, bool debug) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool result = false;
  switch (IdentClass(fd, nullptr)) {
    case ELFCLASS32: {
      ElfReaderImpl<Elf32> impl(path, fd);
      result = debug ? impl.HasDebugSections() : impl.HasSectionOfType(SHT_SYMTAB);
      break;
    }
    case ELFCLASS64: {
      ElfReaderImpl<Elf64> impl(path, fd);
      result = debug ? impl.HasDebugSections() : impl.HasSectionOfType(SHT_SYMTAB);
      break;
    }
    default:
      break;
  }
  close(fd);
  return result;
}

}  // namespace

bool ElfReader::IsNonStrippedELFBinary(const std::string& path) {
  return IsNonStrippedELFBinaryHelper(path, false);
}

bool ElfReader::IsNonDebugStrippedELFBinary(const std::string& path) {
  return IsNonStrippedELFBinaryHelper(path, true);
}

}  // namespace util
