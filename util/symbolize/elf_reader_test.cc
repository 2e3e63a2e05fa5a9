#include "util/symbolize/elf_reader.h"

#include <elf.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/temp_dir.h"
#include "util/symbolize/symbol_map.h"
#include "testing/test.h"

// Synthetic images are built here byte by byte; the reader never sees a
// file made by another ELF tool.

namespace {

struct Section {
  std::string name;
  uint32_t type;
  uint64_t addr;
  std::string data;
  uint32_t link;  // index of a linked section
  uint64_t entsize;
};

template <typename T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Writes an ELF file of the class of Ehdr/Shdr with the sections (index 0,
// the null section, and the section-name table are added: the names table
// goes last). extended: e_shnum 0 with the count in section 0, and
// e_shstrndx SHN_XINDEX with the index in section 0's sh_link.
template <typename Ehdr, typename Shdr>
void WriteElf(const std::string& path, int elf_class, int machine, int type,
              std::vector<Section> sections, bool extended = false) {
  std::string names(1, '\0');
  std::vector<uint32_t> name_offsets;
  sections.insert(sections.begin(), Section{"", SHT_NULL, 0, "", 0, 0});
  sections.push_back(Section{".shstrtab", SHT_STRTAB, 0, "", 0, 0});
  for (const Section& s : sections) {
    name_offsets.push_back(s.name.empty() ? 0 : static_cast<uint32_t>(names.size()));
    if (!s.name.empty()) names += s.name + '\0';
  }
  sections.back().data = names;
  std::string body;
  std::vector<uint64_t> offsets;
  for (const Section& s : sections) {
    while ((sizeof(Ehdr) + body.size()) % 8 != 0) body += '\0';
    offsets.push_back(sizeof(Ehdr) + body.size());
    body += s.data;
  }
  while ((sizeof(Ehdr) + body.size()) % 8 != 0) body += '\0';
  Ehdr ehdr = {};
  memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
  ehdr.e_ident[EI_CLASS] = static_cast<unsigned char>(elf_class);
  ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
  ehdr.e_ident[EI_VERSION] = EV_CURRENT;
  ehdr.e_type = static_cast<uint16_t>(type);
  ehdr.e_machine = static_cast<uint16_t>(machine);
  ehdr.e_version = EV_CURRENT;
  ehdr.e_ehsize = sizeof(Ehdr);
  ehdr.e_shentsize = sizeof(Shdr);
  ehdr.e_shoff = sizeof(Ehdr) + body.size();
  const uint16_t names_index = static_cast<uint16_t>(sections.size() - 1);
  ehdr.e_shnum = extended ? 0 : static_cast<uint16_t>(sections.size());
  ehdr.e_shstrndx = extended ? static_cast<uint16_t>(SHN_XINDEX) : names_index;
  std::string headers;
  for (size_t i = 0; i < sections.size(); i++) {
    Shdr h = {};
    h.sh_name = name_offsets[i];
    h.sh_type = sections[i].type;
    h.sh_addr = sections[i].addr;
    h.sh_offset = offsets[i];
    h.sh_size = sections[i].data.size();
    h.sh_link = sections[i].link;
    h.sh_entsize = sections[i].entsize;
    if (sections[i].name == ".text" || sections[i].name == ".plt") {
      h.sh_flags = SHF_ALLOC | SHF_EXECINSTR;
    }
    if (i == 0 && extended) {
      h.sh_size = sections.size();
      h.sh_link = names_index;
    }
    headers += Bytes(h);
  }
  FILE* f = fopen(path.c_str(), "wb");
  REQUIRE(f != nullptr);
  const std::string all = Bytes(ehdr) + body + headers;
  fwrite(all.data(), 1, all.size(), f);
  fclose(f);
}

// A string table and the offsets of its names.
struct Strings {
  std::string data = std::string(1, '\0');
  uint32_t Add(const std::string& s) {
    const uint32_t at = static_cast<uint32_t>(data.size());
    data += s + '\0';
    return at;
  }
};

template <typename Sym>
std::string Symbol(uint32_t name, uint64_t value, uint64_t size, int binding, int type,
                   uint16_t shndx) {
  Sym sym = {};
  sym.st_name = name;
  sym.st_value = static_cast<decltype(sym.st_value)>(value);
  sym.st_size = static_cast<decltype(sym.st_size)>(size);
  sym.st_info = static_cast<unsigned char>((binding << 4) | type);
  sym.st_shndx = shndx;
  return Bytes(sym);
}

struct Collect : util::ElfReader::SymbolSink {
  struct Entry {
    std::string name;
    uint64_t address;
    uint64_t size;
  };
  std::vector<Entry> entries;
  void AddSymbol(const char* name, uint64_t address, uint64_t size) override {
    entries.push_back({name, address, size});
  }
  const Entry* Find(const std::string& name) const {
    for (const Entry& e : entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
};

// An image with a symbol table (two functions, a local label, an object),
// a dynamic table whose third PLT relocation imports memcpy, and code.
template <typename Ehdr, typename Shdr, typename Sym, typename Rel>
void WriteSymbolImage(const std::string& path, int elf_class, int machine, bool rela) {
  Strings strtab;
  std::string symtab = Symbol<Sym>(0, 0, 0, 0, 0, 0);
  symtab += Symbol<Sym>(strtab.Add("alpha"), 0x1000, 0x10, STB_GLOBAL, STT_FUNC, 1);
  symtab += Symbol<Sym>(strtab.Add("thumb"), 0x8001, 0x8, STB_GLOBAL, STT_FUNC, 1);
  symtab += Symbol<Sym>(strtab.Add(".Llabel"), 0x1004, 0, STB_LOCAL, STT_NOTYPE, 1);
  symtab += Symbol<Sym>(strtab.Add("data_object"), 0x2000, 4, STB_GLOBAL, STT_OBJECT, 1);
  Strings dynstr;
  std::string dynsym = Symbol<Sym>(0, 0, 0, 0, 0, 0);
  const char* imports[] = {"puts", "free", "memcpy"};
  for (const char* name : imports) {
    dynsym += Symbol<Sym>(dynstr.Add(name), 0, 0, STB_GLOBAL, STT_FUNC, 0);
  }
  std::string relocations;
  for (uint64_t i = 0; i < 3; i++) {
    Rel r = {};
    r.r_offset = static_cast<decltype(r.r_offset)>(0x3000 + 8 * i);
    const uint64_t symbol = i + 1;
    r.r_info = static_cast<decltype(r.r_info)>(sizeof(r.r_info) == 8 ? symbol << 32 | 7
                                                                     : symbol << 8 | 7);
    relocations += Bytes(r);
    if (rela) relocations += std::string(sizeof(r.r_offset), '\0');  // the addend
  }
  std::vector<Section> sections = {
      {".text", SHT_PROGBITS, 0x1000, std::string(64, '\x90'), 0, 0},        // 1
      {".symtab", SHT_SYMTAB, 0, symtab, 3, sizeof(Sym)},                     // 2
      {".strtab", SHT_STRTAB, 0, strtab.data, 0, 0},                          // 3
      {".dynsym", SHT_DYNSYM, 0, dynsym, 5, sizeof(Sym)},                     // 4
      {".dynstr", SHT_STRTAB, 0, dynstr.data, 0, 0},                          // 5
      {".plt", SHT_PROGBITS, 0x4000, std::string(128, '\xcc'), 0, 0},         // 6
      {rela ? ".rela.plt" : ".rel.plt", static_cast<uint32_t>(rela ? SHT_RELA : SHT_REL), 0,
       relocations, 4, 0},                                                    // 7
  };
  WriteElf<Ehdr, Shdr>(path, elf_class, machine, ET_DYN, sections);
}

// Rewrites the header of section index of the 64-bit file at path; change
// gets the header and the file's size.
void PatchSectionHeader(const std::string& path, int index,
                        const std::function<void(Elf64_Shdr*, uint64_t)>& change) {
  std::string bytes = testing::ReadFileOrDie(path);
  Elf64_Ehdr ehdr;
  memcpy(&ehdr, bytes.data(), sizeof(ehdr));
  const size_t at = ehdr.e_shoff + static_cast<size_t>(index) * sizeof(Elf64_Shdr);
  REQUIRE(at + sizeof(Elf64_Shdr) <= bytes.size());
  Elf64_Shdr h;
  memcpy(&h, bytes.data() + at, sizeof(h));
  change(&h, bytes.size());
  memcpy(&bytes[at], &h, sizeof(h));
  testing::WriteFileOrDie(path, bytes);
}

// A ".zdebug_" section: "ZLIB", the announced size (big-endian), the
// compressed bytes.
std::string ZdebugSection(uint64_t announced, const std::string& compressed) {
  std::string section = "ZLIB";
  for (int shift = 56; shift >= 0; shift -= 8) {
    section += static_cast<char>((announced >> shift) & 0xff);
  }
  return section + compressed;
}

std::string Deflate(const std::string& data) {
  std::string compressed(compressBound(data.size()), '\0');
  uLongf compressed_size = compressed.size();
  REQUIRE(compress2(reinterpret_cast<Bytef*>(&compressed[0]), &compressed_size,
                    reinterpret_cast<const Bytef*>(data.data()), data.size(),
                    Z_BEST_COMPRESSION) == Z_OK);
  compressed.resize(compressed_size);
  return compressed;
}

// The process's address space in use, from /proc/self/statm.
uint64_t AddressSpaceInUse() {
  const std::string statm = testing::ReadFileOrDie("/proc/self/statm");
  return std::strtoull(statm.c_str(), nullptr, 10) * static_cast<uint64_t>(getpagesize());
}

}  // namespace

TEST_CASE("the reader reads its own executable") {
  util::ElfReader reader("/proc/self/exe");
  EXPECT(reader.IsNativeElfFile());
  EXPECT(reader.IsElf64File());
  EXPECT_FALSE(reader.IsElf32File());
  size_t size = 0;
  EXPECT(reader.GetSectionByName(".text", &size) != nullptr);
  EXPECT(size > 0);
  util::ElfReader::SectionInfo info;
  REQUIRE(reader.GetSectionInfoByName(".text", &info) != nullptr);
  EXPECT_EQ(info.type, uint32_t(SHT_PROGBITS));
  EXPECT_EQ(info.size, size);
  EXPECT(reader.GetNumSections() > 10);
  EXPECT(reader.GetSectionName(reader.GetNumSections()) == nullptr);
  Collect symbols;
  reader.VisitSymbols(&symbols, STB_GLOBAL, STT_FUNC);
  EXPECT(symbols.Find("main") != nullptr);
  EXPECT(util::ElfReader::IsNonStrippedELFBinary("/proc/self/exe"));
}

TEST_CASE("32- and 64-bit images on four machines: symbols, PLT names, Thumb bit") {
  testing::TempDir dir;
  struct Case {
    const char* name;
    int bits;
    int machine;
    bool rela;
    uint64_t plt0;
    uint64_t plt_entry;
  };
  const Case cases[] = {
      {"x86-64", 64, EM_X86_64, true, 16, 16},
      {"aarch64", 64, EM_AARCH64, true, 32, 16},
      {"x86", 32, EM_386, false, 16, 16},
      {"arm", 32, EM_ARM, false, 20, 12},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const std::string path = dir.path() + "/" + c.name;
    if (c.bits == 64) {
      WriteSymbolImage<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Elf64_Rel>(path, ELFCLASS64, c.machine,
                                                                     c.rela);
    } else {
      WriteSymbolImage<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Elf32_Rel>(path, ELFCLASS32, c.machine,
                                                                     c.rela);
    }
    util::ElfReader reader(path);
    EXPECT_EQ(reader.IsElf32File(), c.bits == 32);
    EXPECT_EQ(reader.IsNativeElfFile(), c.bits == 64);
    EXPECT(reader.IsDynamicSharedObject());
    Collect all;
    reader.VisitSymbols(&all);
    const Collect::Entry* memcpy_plt = all.Find("memcpy@plt");
    REQUIRE(memcpy_plt != nullptr);
    EXPECT_EQ(memcpy_plt->address, 0x4000 + c.plt0 + 2 * c.plt_entry);
    EXPECT_EQ(memcpy_plt->size, c.plt_entry);
    EXPECT(all.Find("puts@plt") != nullptr);
    EXPECT(all.Find("memcpy") != nullptr);
    EXPECT(all.Find(".Llabel") != nullptr);  // visiting reports every named symbol
    const Collect::Entry* thumb = all.Find("thumb");
    REQUIRE(thumb != nullptr);
    EXPECT_EQ(thumb->address, c.machine == EM_ARM ? 0x8000u : 0x8001u);

    Collect raw;
    reader.VisitSymbols(&raw, -1, -1, true);
    EXPECT_EQ(raw.Find("thumb")->address, 0x8001u);
    Collect functions;
    reader.VisitSymbols(&functions, STB_GLOBAL, STT_FUNC);
    EXPECT(functions.Find("data_object") == nullptr);
    EXPECT(functions.Find("alpha") != nullptr);
  }
}

TEST_CASE("with elfreader_process_dynsyms off no @plt names are reported") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/lib";
  WriteSymbolImage<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Elf64_Rel>(path, ELFCLASS64, EM_X86_64,
                                                                 true);
  FLAGS_elfreader_process_dynsyms = false;
  util::ElfReader reader(path);
  Collect all;
  reader.VisitSymbols(&all);
  FLAGS_elfreader_process_dynsyms = true;
  EXPECT(all.Find("memcpy@plt") == nullptr);
  EXPECT(all.Find("memcpy") != nullptr);
}

TEST_CASE("extended section numbering and compressed debug sections") {
  testing::TempDir dir;
  const std::string info = "debug information, long enough to be worth compressing.....";
  std::string compressed(compressBound(info.size()), '\0');
  uLongf compressed_size = compressed.size();
  REQUIRE(compress(reinterpret_cast<Bytef*>(&compressed[0]), &compressed_size,
                   reinterpret_cast<const Bytef*>(info.data()), info.size()) == Z_OK);
  compressed.resize(compressed_size);
  std::string zdebug = "ZLIB";
  for (int shift = 56; shift >= 0; shift -= 8) {
    zdebug += static_cast<char>((info.size() >> shift) & 0xff);
  }
  zdebug += compressed;
  const std::vector<Section> sections = {
      {".text", SHT_PROGBITS, 0x1000, "code", 0, 0},
      {".zdebug_info", SHT_PROGBITS, 0, zdebug, 0, 0},
      {".zdebug_info", SHT_PROGBITS, 0, "ZLIBbroken", 0, 0},
  };
  for (bool extended : {false, true}) {
    CAPTURE(extended);
    const std::string path = dir.path() + (extended ? "/extended" : "/plain");
    WriteElf<Elf64_Ehdr, Elf64_Shdr>(path, ELFCLASS64, EM_X86_64, ET_REL, sections, extended);
    util::ElfReader reader(path);
    EXPECT_EQ(reader.GetNumSections(), 5);
    EXPECT_EQ(std::string(reader.GetSectionName(1)), ".text");
    EXPECT_EQ(reader.VaddrOfFirstLoadSegment(), 0u);  // relocatable
    size_t size = 0;
    const char* inflated = reader.GetSectionByName(".debug_info", &size);
    REQUIRE(inflated != nullptr);
    EXPECT_EQ(std::string(inflated, size), info);
    EXPECT(reader.GetSectionByName(".debug_line", &size) == nullptr);
    EXPECT(util::ElfReader::IsNonDebugStrippedELFBinary(path));
    EXPECT_FALSE(util::ElfReader::IsNonStrippedELFBinary(path));
  }
  // In a ".dwp" file the last section of a name is found: here the broken
  // one, which has no contents.
  const std::string dwp = dir.path() + "/split.dwp";
  WriteElf<Elf64_Ehdr, Elf64_Shdr>(dwp, ELFCLASS64, EM_X86_64, ET_REL, sections);
  util::ElfReader reader(dwp);
  size_t size = 1;
  EXPECT(reader.GetSectionByName(".debug_info", &size) == nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_CASE("names of deleted files and kernel regions are not opened") {
  const char* paths[] = {"/proc/self/exe (deleted)", "[vdso]", "[vsyscall]", "/nonexistent/elf"};
  for (const char* path : paths) {
    CAPTURE(path);
    util::ElfReader reader(path);
    EXPECT_FALSE(reader.IsElf64File());
    EXPECT_EQ(reader.GetNumSections(), 0);
    size_t size;
    EXPECT(reader.GetSectionByName(".text", &size) == nullptr);
    Collect symbols;
    reader.VisitSymbols(&symbols);
    EXPECT(symbols.entries.empty());
  }
  EXPECT(util::ElfReader::SectionNamesMatch(".debug_info", ".zdebug_info"));
  EXPECT_FALSE(util::ElfReader::SectionNamesMatch(".debug_info", ".zdebug_line"));
  EXPECT_FALSE(util::ElfReader::SectionNamesMatch(".text", ".ztext"));
}

TEST_CASE("AddSymbols keeps functions, drops local labels and nested symbols") {
  testing::TempDir dir;
  struct Case {
    const char* name;
    int machine;
    const char* local_labels[2];  // local symbols that never reach the map
  };
  const Case cases[] = {{"x86-64", EM_X86_64, {".L42", ".Ltmp0"}},
                        {"aarch64", EM_AARCH64, {"$x", "$d"}}};
  for (const Case& c : cases) {
    CAPTURE(c.name);
    Strings strtab;
    std::string symtab = Symbol<Elf64_Sym>(0, 0, 0, 0, 0, 0);
    symtab += Symbol<Elf64_Sym>(strtab.Add("outer"), 0x1000, 0x10, STB_GLOBAL, STT_FUNC, 1);
    symtab += Symbol<Elf64_Sym>(strtab.Add("nested"), 0x1004, 0x4, STB_GLOBAL, STT_FUNC, 1);
    symtab += Symbol<Elf64_Sym>(strtab.Add("overlapping"), 0x1008, 0x10, STB_GLOBAL, STT_FUNC, 1);
    symtab += Symbol<Elf64_Sym>(strtab.Add(c.local_labels[0]), 0x1030, 0, STB_LOCAL, STT_NOTYPE, 1);
    symtab += Symbol<Elf64_Sym>(strtab.Add(c.local_labels[1]), 0x1034, 0, STB_LOCAL, STT_NOTYPE, 1);
    symtab += Symbol<Elf64_Sym>(strtab.Add("global_dot"), 0x1040, 0, STB_GLOBAL, STT_NOTYPE, 1);
    symtab += Symbol<Elf64_Sym>(strtab.Add("an_object"), 0x1050, 4, STB_GLOBAL, STT_OBJECT, 1);
    const std::string path = dir.path() + "/" + c.name;
    WriteElf<Elf64_Ehdr, Elf64_Shdr>(path, ELFCLASS64, c.machine, ET_DYN,
                                     {{".text", SHT_PROGBITS, 0x1000, std::string(0x80, 0), 0, 0},
                                      {".symtab", SHT_SYMTAB, 0, symtab, 3, sizeof(Elf64_Sym)},
                                      {".strtab", SHT_STRTAB, 0, strtab.data, 0, 0}});
    util::ElfReader reader(path);
    util::ElfReader::SectionInfo text;
    REQUIRE(reader.GetSectionInfoByName(".text", &text) != nullptr);
    std::unique_ptr<util::SymbolMap> map(util::SymbolMap::GetEmpty());
    const uint64_t base = 0x100000;
    reader.AddSymbols(map.get(), base, 0, 0x10000);
    map->Finalize();
    const uint64_t delta = base + text.offset - text.addr;
    std::vector<std::string> names;
    std::unique_ptr<util::SymbolMapIterator> it(map->GetIterator());
    for (; !it->done(); it->Next()) names.push_back(it->symbol().name);
    EXPECT_EQ(names, (std::vector<std::string>{"outer", "overlapping", "global_dot"}));
    EXPECT_EQ(std::string(map->GetSymbolAtPosition(delta + 0x1004)), "outer");
    EXPECT_EQ(std::string(map->GetSymbolAtPosition(delta + 0x1012)), "overlapping");
  }
}

TEST_CASE("PowerPC 64 function descriptors resolve through .opd") {
  testing::TempDir dir;
  std::string opd;
  for (uint64_t code : {0x10100, 0x10200}) {
    const uint64_t descriptor[3] = {code, 0x8000, 0};
    opd += std::string(reinterpret_cast<const char*>(descriptor), sizeof(descriptor));
  }
  Strings strtab;
  std::string symtab = Symbol<Elf64_Sym>(0, 0, 0, 0, 0, 0);
  symtab += Symbol<Elf64_Sym>(strtab.Add("ppc_one"), 0x20000, 0x40, STB_GLOBAL, STT_FUNC, 2);
  symtab += Symbol<Elf64_Sym>(strtab.Add("ppc_two"), 0x20018, 0x40, STB_GLOBAL, STT_FUNC, 2);
  symtab += Symbol<Elf64_Sym>(strtab.Add("misaligned"), 0x20008, 0x10, STB_GLOBAL, STT_FUNC, 2);
  const std::string path = dir.path() + "/ppc64";
  WriteElf<Elf64_Ehdr, Elf64_Shdr>(path, ELFCLASS64, EM_PPC64, ET_DYN,
                                   {{".text", SHT_PROGBITS, 0x10000, std::string(0x300, 0), 0, 0},
                                    {".opd", SHT_PROGBITS, 0x20000, opd, 0, 24},
                                    {".symtab", SHT_SYMTAB, 0, symtab, 4, sizeof(Elf64_Sym)},
                                    {".strtab", SHT_STRTAB, 0, strtab.data, 0, 0}});
  util::ElfReader reader(path);
  Collect resolved;
  reader.VisitSymbols(&resolved);
  REQUIRE(resolved.Find("ppc_one") != nullptr);
  EXPECT_EQ(resolved.Find("ppc_one")->address, 0x10100u);
  EXPECT_EQ(resolved.Find("ppc_two")->address, 0x10200u);
  Collect raw;
  reader.VisitSymbols(&raw, -1, -1, true);
  EXPECT_EQ(raw.Find("ppc_one")->address, 0x20000u);

  util::ElfReader::SectionInfo text;
  REQUIRE(reader.GetSectionInfoByName(".text", &text) != nullptr);
  std::unique_ptr<util::SymbolMap> map(util::SymbolMap::GetEmpty());
  const uint64_t base = 0x400000;
  reader.AddSymbols(map.get(), base, 0, 0x10000);
  const uint64_t delta = base + text.offset - text.addr;
  EXPECT_EQ(map->num_symbols(), 2);  // the misaligned descriptor is left out
  EXPECT_EQ(std::string(map->GetSymbolAtPosition(delta + 0x10100)), "ppc_one");
  EXPECT_EQ(std::string(map->GetSymbolAtPosition(delta + 0x10200)), "ppc_two");
}

TEST_CASE("a section reaching past the end of the file has no contents; the others read") {
  testing::TempDir dir;
  struct Case {
    const char* what;
    void (*change)(Elf64_Shdr* symtab, uint64_t file_size);
    bool readable;
  };
  const Case cases[] = {
      {"claims 1 MiB", [](Elf64_Shdr* h, uint64_t) { h->sh_size = 1 << 20; }, false},
      {"ends one byte past the end",
       [](Elf64_Shdr* h, uint64_t file_size) { h->sh_size = file_size - h->sh_offset + 1; },
       false},
      {"ends exactly at the end",
       [](Elf64_Shdr* h, uint64_t file_size) { h->sh_size = file_size - h->sh_offset; }, true},
      {"starts past the end", [](Elf64_Shdr* h, uint64_t file_size) { h->sh_offset = file_size + 4096; },
       false},
      {"size 2^62", [](Elf64_Shdr* h, uint64_t) { h->sh_size = uint64_t{1} << 62; }, false},
      {"offset plus size wraps",
       [](Elf64_Shdr* h, uint64_t) {
         h->sh_offset = ~uint64_t{0} - 15;
         h->sh_size = 48;
       },
       false},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    const std::string path = dir.File("lib");
    WriteSymbolImage<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Elf64_Rel>(path, ELFCLASS64, EM_X86_64,
                                                                   true);
    PatchSectionHeader(path, 2, c.change);  // .symtab
    util::ElfReader reader(path);
    Collect all;
    reader.VisitSymbols(&all);
    EXPECT_EQ(all.Find("alpha") != nullptr, c.readable);
    EXPECT(all.Find("memcpy") != nullptr);  // the dynamic table still reads
    EXPECT(all.Find("memcpy@plt") != nullptr);
    size_t size = 99;
    const char* contents = reader.GetSectionByName(".symtab", &size);
    EXPECT_EQ(contents != nullptr, c.readable);
    if (!c.readable) EXPECT_EQ(size, 0u);

    std::unique_ptr<util::SymbolMap> map(util::SymbolMap::GetEmpty());
    reader.AddSymbols(map.get(), 0x100000, 0, 0x10000);
    map->Finalize();
    bool has_alpha = false;
    std::unique_ptr<util::SymbolMapIterator> it(map->GetIterator());
    for (; !it->done(); it->Next()) has_alpha |= std::string(it->symbol().name) == "alpha";
    EXPECT_EQ(has_alpha, c.readable);
  }
}

TEST_CASE("header counts the file cannot hold are refused before anything is allocated") {
  testing::TempDir dir;
  // Counts from section 0 of an extended-numbering file: its size holds
  // the section count, its sh_info the program header count once e_phnum
  // says so.
  struct Case {
    const char* what;
    uint64_t section_count;  // 0: the true count
    uint32_t program_count;  // 0: none
    int sections_read;
  };
  const Case cases[] = {
      {"2^24 sections", uint64_t{1} << 24, 0, 0},
      {"2^40 sections", uint64_t{1} << 40, 0, 0},
      {"one section more than the file holds", 0, 0, -1},
      {"2^32 - 1 program headers", 0, 0xffffffff, 4},
      {"2^20 program headers", 0, 1u << 20, 4},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    const std::string path = dir.File("obj");
    WriteElf<Elf64_Ehdr, Elf64_Shdr>(path, ELFCLASS64, EM_X86_64, ET_REL,
                                     {{".text", SHT_PROGBITS, 0x1000, "code", 0, 0},
                                      {".data", SHT_PROGBITS, 0x2000, "data", 0, 0}},
                                     /*extended=*/true);
    PatchSectionHeader(path, 0, [&](Elf64_Shdr* h, uint64_t file_size) {
      if (c.sections_read == -1) h->sh_size = file_size / sizeof(Elf64_Shdr) + 1;
      if (c.section_count != 0) h->sh_size = c.section_count;
      h->sh_info = c.program_count;
    });
    if (c.program_count != 0) {
      std::string bytes = testing::ReadFileOrDie(path);
      const uint16_t escape = 0xffff;
      memcpy(&bytes[offsetof(Elf64_Ehdr, e_phnum)], &escape, sizeof(escape));
      testing::WriteFileOrDie(path, bytes);
    }
    util::ElfReader reader(path);
    EXPECT_EQ(reader.GetNumSections(), std::max(c.sections_read, 0));
    size_t size = 0;
    const char* text = reader.GetSectionByName(".text", &size);
    EXPECT_EQ(text != nullptr, c.sections_read > 0);
    if (text != nullptr) EXPECT_EQ(std::string(text, size), "code");
  }
}

TEST_CASE("a section that cannot be mapped has no contents and logs an ERROR") {
  testing::TempDir dir;
  const std::string path = dir.File("lib");
  WriteSymbolImage<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Elf64_Rel>(path, ELFCLASS64, EM_X86_64,
                                                                 true);
  // A 1 GiB .symtab inside a sparse file that really is that long.
  const uint64_t kBig = uint64_t{1} << 30;
  uint64_t end = 0;
  PatchSectionHeader(path, 2, [&](Elf64_Shdr* h, uint64_t file_size) {
    h->sh_offset = (file_size + 4095) & ~uint64_t{4095};
    h->sh_size = kBig;
    end = h->sh_offset + kBig;
  });
  REQUIRE(truncate(path.c_str(), static_cast<off_t>(end)) == 0);
  const testing::ChildResult r = testing::RunInChild([&] {
    // Room for small mappings, not for the section.
    const rlim_t limit = AddressSpaceInUse() + (rlim_t{256} << 20);
    const rlimit low = {limit, limit};
    if (setrlimit(RLIMIT_AS, &low) != 0) _exit(2);
    util::ElfReader reader(path);
    Collect all;
    reader.VisitSymbols(&all);
    size_t size = 99;
    const bool empty = reader.GetSectionByName(".symtab", &size) == nullptr && size == 0;
    _exit(empty && all.Find("alpha") == nullptr && all.Find("memcpy") != nullptr ? 0 : 1);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_NE(r.err.find("Could not mmap " + path), std::string::npos);
}

TEST_CASE("a compressed section is inflated only to a size its bytes can reach") {
  testing::TempDir dir;
  const std::string info = "debug information, long enough to be worth compressing.....";
  const std::string zeros(1 << 20, '\0');  // near deflate's best ratio
  const std::string packed = Deflate(info);
  struct Case {
    const char* what;
    std::string section;
    const std::string* inflated;  // null: no contents
  };
  const Case cases[] = {
      {"the announced size", ZdebugSection(info.size(), packed), &info},
      {"a mebibyte of zeros", ZdebugSection(zeros.size(), Deflate(zeros)), &zeros},
      {"2^62 announced", ZdebugSection(uint64_t{1} << 62, packed), nullptr},
      {"3 GiB announced", ZdebugSection(uint64_t{3} << 30, packed), nullptr},
      // A shorter stream is taken at the length it inflates to.
      {"all deflate could give", ZdebugSection(1032 * packed.size() + 1031, packed), &info},
      {"more than deflate can give", ZdebugSection(1032 * packed.size() + 1032, packed), nullptr},
      {"less than the stream holds", ZdebugSection(info.size() - 1, packed), nullptr},
      {"announced size cut short", std::string("ZLIB\0\0\0", 7), nullptr},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    const std::string path = dir.File("obj");
    WriteElf<Elf64_Ehdr, Elf64_Shdr>(path, ELFCLASS64, EM_X86_64, ET_REL,
                                     {{".text", SHT_PROGBITS, 0x1000, "code", 0, 0},
                                      {".zdebug_info", SHT_PROGBITS, 0, c.section, 0, 0}});
    util::ElfReader reader(path);
    size_t size = 99;
    const char* inflated = reader.GetSectionByName(".debug_info", &size);
    if (c.inflated != nullptr) {
      REQUIRE(inflated != nullptr);
      EXPECT(std::string(inflated, size) == *c.inflated);
    } else {
      EXPECT(inflated == nullptr);
      EXPECT_EQ(size, 0u);
    }
    const char* text = reader.GetSectionByName(".text", &size);
    REQUIRE(text != nullptr);
    EXPECT_EQ(std::string(text, size), "code");
  }
}
