#include "base/elf_mem_image.h"

#include <string.h>

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using base::ElfMemImage;

// A small image in memory, laid out as a linker would lay out a shared
// object linked at address 0: header, program headers, dynamic section,
// hash table, symbols, versions and strings.
class TestImage {
 public:
  struct Symbol {
    const char* name;
    unsigned char bind;
    unsigned char type;
    Elf64_Addr value;
    Elf64_Xword size;
    Elf64_Half version;   // index of a version definition, 0 for none
    bool defined;
  };

  explicit TestImage(const std::vector<Symbol>& symbols) {
    bytes_.assign(8192, 0);
    Add("");  // string offset 0 is the empty name
    const Elf64_Word lib = Add("test.so");
    const Elf64_Word version = Add("TEST_1.0");
    std::vector<Elf64_Word> names;
    for (const Symbol& s : symbols) names.push_back(Add(s.name));

    auto* ehdr = At<Elf64_Ehdr>(0);
    memcpy(ehdr->e_ident, ELFMAG, SELFMAG);
    ehdr->e_ident[EI_CLASS] = ELFCLASS64;
    ehdr->e_ident[EI_DATA] = ELFDATA2LSB;
    ehdr->e_type = ET_DYN;
    ehdr->e_phoff = sizeof(Elf64_Ehdr);
    ehdr->e_phentsize = sizeof(Elf64_Phdr);
    ehdr->e_phnum = 2;
    auto* load = At<Elf64_Phdr>(ehdr->e_phoff);
    load->p_type = PT_LOAD;
    load->p_vaddr = 0;
    auto* dynamic_header = At<Elf64_Phdr>(ehdr->e_phoff + sizeof(Elf64_Phdr));
    dynamic_header->p_type = PT_DYNAMIC;
    dynamic_header->p_vaddr = kDynamic;

    const int count = static_cast<int>(symbols.size()) + 1;  // and the null symbol
    auto* hash = At<Elf64_Word>(kHash);
    hash[0] = 1;
    hash[1] = static_cast<Elf64_Word>(count);
    for (size_t i = 0; i < symbols.size(); ++i) {
      const Symbol& s = symbols[i];
      auto* sym = At<Elf64_Sym>(kSymtab + (i + 1) * sizeof(Elf64_Sym));
      sym->st_name = names[i];
      sym->st_info = ELF64_ST_INFO(s.bind, s.type);
      sym->st_shndx = s.defined ? 1 : SHN_UNDEF;
      sym->st_value = s.value;
      sym->st_size = s.size;
      At<Elf64_Versym>(kVersym)[i + 1] = s.version;
    }
    // Two version definitions: 1 names the object, 2 the version.
    auto* def1 = At<Elf64_Verdef>(kVerdef);
    def1->vd_ndx = 1;
    def1->vd_cnt = 1;
    def1->vd_aux = sizeof(Elf64_Verdef);
    def1->vd_next = sizeof(Elf64_Verdef) + sizeof(Elf64_Verdaux);
    At<Elf64_Verdaux>(kVerdef + sizeof(Elf64_Verdef))->vda_name = lib;
    auto* def2 = At<Elf64_Verdef>(kVerdef + def1->vd_next);
    def2->vd_ndx = 2;
    def2->vd_cnt = 1;
    def2->vd_aux = sizeof(Elf64_Verdef);
    At<Elf64_Verdaux>(kVerdef + def1->vd_next + sizeof(Elf64_Verdef))->vda_name = version;

    const Elf64_Dyn dynamic[] = {
        {DT_HASH, {kHash}},      {DT_SYMTAB, {kSymtab}},   {DT_STRTAB, {kStrtab}},
        {DT_STRSZ, {strings_.size()}}, {DT_VERSYM, {kVersym}},  {DT_VERDEF, {kVerdef}},
        {DT_VERDEFNUM, {2}},     {DT_NULL, {0}},
    };
    memcpy(At<Elf64_Dyn>(kDynamic), dynamic, sizeof dynamic);
    memcpy(&bytes_[kStrtab], strings_.data(), strings_.size());
  }

  const void* base() const { return bytes_.data(); }
  const void* Address(Elf64_Addr value) const { return bytes_.data() + value; }

 private:
  static const size_t kDynamic = 512, kHash = 1024, kSymtab = 1536, kVersym = 3072,
                      kVerdef = 3584, kStrtab = 4096;

  template <typename T>
  T* At(size_t offset) {
    return reinterpret_cast<T*>(&bytes_[offset]);
  }
  Elf64_Word Add(const std::string& text) {
    const Elf64_Word offset = static_cast<Elf64_Word>(strings_.size());
    strings_ += text;
    strings_ += '\0';
    return offset;
  }

  alignas(8) std::vector<char> bytes_;
  std::string strings_;
};

const std::vector<TestImage::Symbol> kSymbols = {
    {"weak_alias", STB_WEAK, STT_FUNC, 0x800, 32, 2, true},
    {"real_function", STB_GLOBAL, STT_FUNC, 0x800, 32, 2, true},
    {"lonely_weak", STB_WEAK, STT_FUNC, 0x900, 16, 2, true},
    {"object", STB_GLOBAL, STT_OBJECT, 0xa00, 8, 1, true},
    {"imported", STB_GLOBAL, STT_FUNC, 0, 0, 2, false},
};

TEST_CASE("symbols are looked up by name, version and type") {
  TestImage test(kSymbols);
  ElfMemImage image(test.base());
  REQUIRE(image.IsPresent());
  EXPECT_EQ(image.GetNumSymbols(), 6);
  ElfMemImage::SymbolInfo info;
  REQUIRE(image.LookupSymbol("real_function", "TEST_1.0", STT_FUNC, &info));
  EXPECT_EQ(info.address, test.Address(0x800));
  EXPECT_EQ(std::string(info.name), "real_function");
  EXPECT_FALSE(image.LookupSymbol("real_function", "TEST_2.0", STT_FUNC, &info));
  EXPECT_FALSE(image.LookupSymbol("real_function", "TEST_1.0", STT_OBJECT, &info));
  EXPECT(image.LookupSymbol("object", "test.so", STT_OBJECT, nullptr));
  // An undefined symbol has no version.
  REQUIRE(image.LookupSymbol("imported", "", STT_FUNC, &info));
  EXPECT_EQ(std::string(info.version), "");
  EXPECT(info.address == nullptr);
}

TEST_CASE("a lookup by address prefers the global symbol over its weak alias") {
  TestImage test(kSymbols);
  ElfMemImage image(test.base());
  ElfMemImage::SymbolInfo info;
  REQUIRE(image.LookupSymbolByAddress(test.Address(0x810), &info));
  EXPECT_EQ(std::string(info.name), "real_function");
  // Only a weak symbol covers it: false, with the weak one in info.
  info.name = nullptr;
  EXPECT_FALSE(image.LookupSymbolByAddress(test.Address(0x905), &info));
  REQUIRE(info.name != nullptr);
  EXPECT_EQ(std::string(info.name), "lonely_weak");
  // Without info the first covering symbol answers.
  EXPECT(image.LookupSymbolByAddress(test.Address(0x905), nullptr));
  // One past the end of a symbol is outside it.
  EXPECT_FALSE(image.LookupSymbolByAddress(test.Address(0x820), nullptr));
}

TEST_CASE("the iterator walks every symbol in table order") {
  TestImage test(kSymbols);
  ElfMemImage image(test.base());
  std::vector<std::string> names;
  for (const ElfMemImage::SymbolInfo& info : image) names.push_back(info.name);
  EXPECT_EQ(names, std::vector<std::string>({"", "weak_alias", "real_function", "lonely_weak",
                                             "object", "imported"}));
}

TEST_CASE("an absent image has no symbols") {
  ElfMemImage image(nullptr);
  EXPECT_FALSE(image.IsPresent());
  EXPECT_EQ(image.GetNumSymbols(), 0);
  EXPECT(image.begin() == image.end());
  EXPECT_FALSE(image.LookupSymbol("x", "", STT_FUNC, nullptr));
  EXPECT_FALSE(image.LookupSymbolByAddress(&image, nullptr));
}

TEST_CASE("malformed images are fatal") {
  EXPECT_DEATH(ElfMemImage image(ElfMemImage::kInvalidBase),
               "Check failed: base != kInvalidBase");
  static char not_elf[64] = "not an ELF image";
  EXPECT_DEATH(ElfMemImage image(not_elf), ": no ELF magic at ");
  TestImage test(kSymbols);
  char copy[8192];
  memcpy(copy, test.base(), sizeof copy);
  copy[EI_CLASS] = ELFCLASS32;
  EXPECT_DEATH(ElfMemImage image(copy), "Check failed: elf_class == CurrentElfClass::kElfClass");
  copy[EI_CLASS] = ELFCLASS64;
  copy[EI_DATA] = ELFDATA2MSB;
  EXPECT_DEATH(ElfMemImage image(copy), ": wrong byte order");
}

}  // namespace
