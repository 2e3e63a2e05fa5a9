// The ELF reader. The input is either a whole file or, more often, the
// choices from which a small well-formed 64- or 32-bit ELF file is built
// (string tables, symbol and dynamic symbol tables, code, plain and
// compressed debugging sections, a program header), after which one
// section header field may be bent to any value: offsets and sizes past
// the end, absurd sizes, wrong links and entry sizes. Whatever the file,
// every query answers without a crash: every section the reader hands out
// can be read to its end, every symbol name is a terminated string, a
// section found by a name carries that name, and the symbols go into a map
// that answers lookups.
#include <elf.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/commandlineflags_declare.h"
#include "base/logging.h"
#include "fuzz/memory_file.h"
#include "util/symbolize/elf_reader.h"
#include "util/symbolize/symbol_map.h"

DECLARE_int32(minloglevel);

namespace {

template <typename T>
void Put(std::string* out, size_t at, const T& value) {
  if (out->size() < at + sizeof(T)) out->resize(at + sizeof(T), '\0');
  memcpy(&(*out)[at], &value, sizeof(T));
}

// A section to be laid out: its header fields and contents.
struct Section {
  std::string name;
  uint32_t type = SHT_PROGBITS;
  uint64_t flags = 0;
  uint64_t addr = 0;
  uint32_t link = 0;
  uint64_t entsize = 0;
  std::string contents;
};

std::string StringTable(const std::vector<std::string>& names, std::vector<uint32_t>* offsets) {
  std::string table(1, '\0');
  for (const std::string& n : names) {
    offsets->push_back(static_cast<uint32_t>(table.size()));
    table += n;
    table.push_back('\0');
  }
  return table;
}

template <typename Ehdr, typename Shdr, typename Phdr, typename Sym>
std::string BuildElf(FuzzedDataProvider* p, bool is64) {
  // Symbols: names, values in or near .text, sizes, kinds.
  const size_t nsyms = p->ConsumeIntegralInRange(0, 8);
  std::vector<std::string> names;
  for (size_t i = 0; i < nsyms; ++i) {
    names.push_back(p->ConsumeBool() ? "f" + std::to_string(i) : p->ConsumeRandomLengthString(12));
  }
  std::vector<uint32_t> name_offsets;
  const std::string strtab = StringTable(names, &name_offsets);
  const uint64_t text_addr = 0x401000;
  std::string symtab(sizeof(Sym), '\0');  // the null symbol
  for (size_t i = 0; i < nsyms; ++i) {
    Sym s = {};
    s.st_name = p->ConsumeBool() ? name_offsets[i] : p->ConsumeIntegral<uint32_t>();
    s.st_value = text_addr + p->ConsumeIntegralInRange<uint32_t>(0, 0x200);
    s.st_size = p->ConsumeIntegralInRange<uint32_t>(0, 0x100);
    s.st_info = p->ConsumeIntegral<uint8_t>();
    s.st_shndx = p->ConsumeBool() ? 3 : p->ConsumeIntegral<uint16_t>();
    symtab.append(reinterpret_cast<const char*>(&s), sizeof(s));
  }

  std::string debug_info = p->ConsumeRandomLengthString(64);
  std::string zdebug = "ZLIB";
  {
    std::string packed(compressBound(debug_info.size()), '\0');
    uLongf packed_size = packed.size();
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packed_size,
             reinterpret_cast<const Bytef*>(debug_info.data()), debug_info.size());
    packed.resize(packed_size);
    // The announced size, big-endian: true, or any other.
    const uint64_t announced = p->ConsumeBool() ? debug_info.size() : p->ConsumeIntegral<uint64_t>();
    for (int shift = 56; shift >= 0; shift -= 8) zdebug.push_back(static_cast<char>(announced >> shift));
    zdebug += packed;
  }

  std::vector<Section> sections(1);  // the null section
  sections.push_back({".shstrtab", SHT_STRTAB, 0, 0, 0, 0, ""});
  sections.push_back({".strtab", SHT_STRTAB, 0, 0, 0, 0, strtab});
  sections.push_back({".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, text_addr, 0, 0,
                      std::string(0x200, '\xcc')});
  sections.push_back({".symtab", SHT_SYMTAB, 0, 0, 2, sizeof(Sym), symtab});
  sections.push_back({".dynstr", SHT_STRTAB, SHF_ALLOC, 0, 0, 0, strtab});
  sections.push_back({".dynsym", SHT_DYNSYM, SHF_ALLOC, 0, 5, sizeof(Sym), symtab});
  sections.push_back({".debug_info", SHT_PROGBITS, 0, 0, 0, 0, debug_info});
  sections.push_back({".zdebug_abbrev", SHT_PROGBITS, 0, 0, 0, 0, zdebug});
  if (p->ConsumeBool()) sections.push_back({".bss", SHT_NOBITS, SHF_ALLOC, 0, 0, 0, ""});

  std::vector<std::string> section_names;
  for (size_t i = 1; i < sections.size(); ++i) section_names.push_back(sections[i].name);
  std::vector<uint32_t> section_name_offsets;
  sections[1].contents = StringTable(section_names, &section_name_offsets);

  // Layout: header, program header, contents, section headers.
  std::string file;
  const size_t phoff = sizeof(Ehdr);
  size_t at = phoff + sizeof(Phdr);
  std::vector<uint64_t> offsets(sections.size(), 0);
  for (size_t i = 1; i < sections.size(); ++i) {
    at = (at + 7) & ~size_t{7};
    offsets[i] = at;
    if (sections[i].type != SHT_NOBITS) {
      file.resize(at);
      file += sections[i].contents;
      at = file.size();
    }
  }
  const size_t shoff = (at + 7) & ~size_t{7};

  std::vector<Shdr> headers(sections.size());
  for (size_t i = 1; i < sections.size(); ++i) {
    Shdr& h = headers[i];
    memset(&h, 0, sizeof(h));
    h.sh_name = section_name_offsets[i - 1];
    h.sh_type = sections[i].type;
    h.sh_flags = sections[i].flags;
    h.sh_addr = sections[i].addr;
    h.sh_offset = offsets[i];
    h.sh_size = sections[i].type == SHT_NOBITS ? 0x1000 : sections[i].contents.size();
    h.sh_link = sections[i].link;
    h.sh_entsize = sections[i].entsize;
    h.sh_addralign = 8;
  }
  memset(&headers[0], 0, sizeof(headers[0]));

  // One field of one header may take any value.
  if (p->ConsumeBool()) {
    Shdr& h = headers[p->ConsumeIntegralInRange<size_t>(0, headers.size() - 1)];
    const uint64_t value = p->PickValueInArray<uint64_t>(
        {p->ConsumeIntegral<uint64_t>(), uint64_t{1} << 62, uint64_t{1} << 20,
         static_cast<uint64_t>(p->ConsumeIntegralInRange<int>(0, 64)), ~uint64_t{0}});
    switch (p->ConsumeIntegralInRange(0, 5)) {
      case 0: h.sh_offset = static_cast<decltype(h.sh_offset)>(value); break;
      case 1: h.sh_size = static_cast<decltype(h.sh_size)>(value); break;
      case 2: h.sh_link = static_cast<uint32_t>(value); break;
      case 3: h.sh_entsize = static_cast<decltype(h.sh_entsize)>(value); break;
      case 4: h.sh_name = static_cast<uint32_t>(value); break;
      default: h.sh_type = static_cast<uint32_t>(value); break;
    }
  }

  Ehdr e;
  memset(&e, 0, sizeof(e));
  memcpy(e.e_ident, ELFMAG, SELFMAG);
  e.e_ident[EI_CLASS] = is64 ? ELFCLASS64 : ELFCLASS32;
  e.e_ident[EI_DATA] = ELFDATA2LSB;
  e.e_ident[EI_VERSION] = EV_CURRENT;
  e.e_type = p->PickValueInArray<uint16_t>({ET_EXEC, ET_DYN, ET_REL, ET_CORE});
  e.e_machine = p->PickValueInArray<uint16_t>({EM_X86_64, EM_386, EM_ARM, EM_AARCH64, EM_PPC64});
  e.e_version = EV_CURRENT;
  e.e_phoff = phoff;
  e.e_shoff = shoff;
  e.e_ehsize = sizeof(Ehdr);
  e.e_phentsize = sizeof(Phdr);
  e.e_phnum = 1;
  e.e_shentsize = sizeof(Shdr);
  e.e_shnum = static_cast<uint16_t>(headers.size());
  e.e_shstrndx = 1;
  if (p->ConsumeProbability<double>() < 0.1) e.e_shnum = p->ConsumeIntegral<uint16_t>();
  if (p->ConsumeProbability<double>() < 0.1) e.e_shstrndx = p->ConsumeIntegral<uint16_t>();
  Put(&file, 0, e);

  Phdr ph;
  memset(&ph, 0, sizeof(ph));
  ph.p_type = PT_LOAD;
  ph.p_flags = PF_R | PF_X;
  ph.p_vaddr = 0x400000;
  ph.p_memsz = ph.p_filesz = 0x2000;
  Put(&file, phoff, ph);

  file.resize(shoff);
  for (const Shdr& h : headers) file.append(reinterpret_cast<const char*>(&h), sizeof(h));
  return file;
}

class CheckingSink : public util::ElfReader::SymbolSink {
 public:
  void AddSymbol(const char* name, uint64_t address, uint64_t size) override {
    CHECK(name != nullptr);
    symbols_.push_back(std::string(name) + "@" + std::to_string(address) + "+" +
                       std::to_string(size));
  }
  std::vector<std::string> symbols_;
};

// Reads every byte of a section handed out.
uint32_t Touch(const char* contents, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; contents != nullptr && i < size; ++i) sum += static_cast<unsigned char>(contents[i]);
  return sum;
}

void CheckReader(const std::string& path) {
  util::ElfReader reader(path);
  if (!reader.IsElf32File() && !reader.IsElf64File()) {
    CHECK_EQ(reader.GetNumSections(), 0);
    return;
  }
  const int n = reader.GetNumSections();
  CHECK_GE(n, 0);
  for (int i = 0; i < n; ++i) {
    size_t size = 0;
    Touch(reader.GetSectionByIndex(i, &size), size);
    const char* name = reader.GetSectionName(i);
    if (name == nullptr || n > 64) continue;
    const std::string section_name = name;  // terminated, or ASan says
    size_t by_name_size = 0;
    const char* by_name = reader.GetSectionByName(section_name, &by_name_size);
    Touch(by_name, by_name_size);
    // The first section whose name matches is the one found.
    int first = 0;
    while (first < n && (reader.GetSectionName(first) == nullptr ||
                         !util::ElfReader::SectionNamesMatch(section_name,
                                                             reader.GetSectionName(first)))) {
      ++first;
    }
    CHECK_LE(first, i);
    size_t first_size = 0;
    CHECK(reader.GetSectionByIndex(first, &first_size) == by_name);
    if (by_name != nullptr) CHECK_EQ(first_size, by_name_size);
    util::ElfReader::SectionInfo info;
    CHECK(reader.GetSectionInfoByName(section_name, &info) == by_name);
  }
  CHECK(reader.GetSectionName(n) == nullptr);
  CHECK(reader.GetSectionName(-1) == nullptr);

  CheckingSink first, second;
  reader.VisitSymbols(&first);
  reader.VisitSymbols(&second);
  CHECK(first.symbols_ == second.symbols_);
  reader.VisitSymbols(&first, STB_GLOBAL, STT_FUNC, true);

  reader.VaddrOfFirstLoadSegment();
  reader.IsDynamicSharedObject();
  std::unique_ptr<util::SymbolMap> map(util::SymbolMap::GetEmpty());
  reader.AddSymbols(map.get(), 0x400000, 0, 0x2000);
  map->Finalize();
  for (uint64_t pos = 0x400ff0; pos < 0x401300; pos += 0x40) map->GetSymbolAtPosition(pos);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Inconsistent files are logged as they are met.
  FLAGS_minloglevel = 3;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  static fuzzing::MemoryFile* const file = new fuzzing::MemoryFile;
  FuzzedDataProvider p(data, size);
  const int mode = p.ConsumeIntegralInRange(0, 9);
  std::string contents;
  if (mode == 0) {
    contents = p.ConsumeRemainingBytesAsString();
  } else if (mode <= 6) {
    contents = BuildElf<Elf64_Ehdr, Elf64_Shdr, Elf64_Phdr, Elf64_Sym>(&p, true);
  } else {
    contents = BuildElf<Elf32_Ehdr, Elf32_Shdr, Elf32_Phdr, Elf32_Sym>(&p, false);
  }
  file->Set(contents);
  CheckReader(file->path());
  util::ElfReader::IsNonStrippedELFBinary(file->path());
  util::ElfReader::IsNonDebugStrippedELFBinary(file->path());
  return 0;
}
