#include "base/elf_mem_image.h"

#include <stdint.h>
#include <string.h>

#include "base/logging.h"

namespace base {

const void* const ElfMemImage::kInvalidBase = reinterpret_cast<const void*>(~0L);

namespace {

struct CurrentElfClass {
  static const int kElfClass = ELFCLASS64;
};

}  // namespace

ElfMemImage::ElfMemImage(const void* base) {
  CHECK(base != kInvalidBase);
  Init(base);
}

int ElfMemImage::GetNumSymbols() const {
  if (hash_ == nullptr) return 0;
  // The second word of the hash table is the number of chain entries.
  return static_cast<int>(hash_[1]);
}

const Elf64_Sym* ElfMemImage::GetDynsym(int index) const {
  CHECK(index < GetNumSymbols());
  return dynsym_ + index;
}

const Elf64_Versym* ElfMemImage::GetVersym(int index) const {
  CHECK(index < GetNumSymbols());
  return versym_ + index;
}

const Elf64_Phdr* ElfMemImage::GetPhdr(int index) const {
  CHECK(index < ehdr_->e_phnum);
  return reinterpret_cast<const Elf64_Phdr*>(reinterpret_cast<const char*>(ehdr_) +
                                             ehdr_->e_phoff + index * ehdr_->e_phentsize);
}

const char* ElfMemImage::GetDynstr(Elf64_Word offset) const {
  CHECK(offset < strsize_);
  return dynstr_ + offset;
}

const char* ElfMemImage::GetVerstr(Elf64_Word offset) const {
  CHECK(offset < strsize_);
  return dynstr_ + offset;
}

const void* ElfMemImage::GetSymAddr(const Elf64_Sym* sym) const {
  if (sym->st_shndx == SHN_UNDEF || sym->st_shndx >= SHN_LORESERVE) {
    // Absolute or undefined: the value is the address.
    return reinterpret_cast<const void*>(sym->st_value);
  }
  CHECK(link_base_ < sym->st_value);
  return reinterpret_cast<const char*>(ehdr_) + sym->st_value - link_base_;
}

const Elf64_Verdef* ElfMemImage::GetVerdef(int index) const {
  CHECK(index <= static_cast<int>(verdefnum_));
  const Elf64_Verdef* version_definition = verdef_;
  while (version_definition->vd_ndx < index && version_definition->vd_next != 0) {
    version_definition = reinterpret_cast<const Elf64_Verdef*>(
        reinterpret_cast<const char*>(version_definition) + version_definition->vd_next);
  }
  return version_definition->vd_ndx == index ? version_definition : nullptr;
}

const Elf64_Verdaux* ElfMemImage::GetVerdefAux(const Elf64_Verdef* verdef) const {
  return reinterpret_cast<const Elf64_Verdaux*>(verdef + 1);
}

void ElfMemImage::Init(const void* base) {
  ehdr_ = nullptr;
  dynsym_ = nullptr;
  dynstr_ = nullptr;
  versym_ = nullptr;
  verdef_ = nullptr;
  hash_ = nullptr;
  strsize_ = 0;
  verdefnum_ = 0;
  link_base_ = ~Elf64_Addr{0};
  if (base == nullptr) return;

  // An image handed over with its lowest bit set has pointers in its
  // dynamic section that are already relocated (all but DT_VERDEF).
  const uintptr_t base_as_uintptr_t = reinterpret_cast<uintptr_t>(base);
  const bool fake_vdso = (base_as_uintptr_t & 1) != 0;
  base = reinterpret_cast<const void*>(base_as_uintptr_t & ~uintptr_t{1});
  const char* const base_as_char = static_cast<const char*>(base);
  if (base_as_char[EI_MAG0] != ELFMAG0 || base_as_char[EI_MAG1] != ELFMAG1 ||
      base_as_char[EI_MAG2] != ELFMAG2 || base_as_char[EI_MAG3] != ELFMAG3) {
    LOG(FATAL) << ": no ELF magic at " << std::hex << base;
  }
  const int elf_class = base_as_char[EI_CLASS];
  CHECK_EQ(elf_class, CurrentElfClass::kElfClass);
  switch (base_as_char[EI_DATA]) {
    case ELFDATA2LSB:
      break;
    case ELFDATA2MSB:
      CHECK_EQ(4321, 1234) << ": wrong byte order";
      break;
    default:
      LOG(FATAL) << ": unexpected data encoding " << static_cast<int>(base_as_char[EI_DATA]);
  }

  ehdr_ = static_cast<const Elf64_Ehdr*>(base);
  const Elf64_Phdr* dynamic_program_header = nullptr;
  for (int i = 0; i < ehdr_->e_phnum; ++i) {
    const Elf64_Phdr* const program_header = GetPhdr(i);
    switch (program_header->p_type) {
      case PT_LOAD:
        if (link_base_ == ~Elf64_Addr{0}) link_base_ = program_header->p_vaddr;
        break;
      case PT_DYNAMIC:
        dynamic_program_header = program_header;
        break;
    }
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
  CHECK(~0L != link_base_) << ": no PT_LOADs in VDSO";
#pragma GCC diagnostic pop
  CHECK(dynamic_program_header) << ": no PT_DYNAMIC in VDSO";

  const intptr_t relocation = base_as_uintptr_t - link_base_;
  const Elf64_Dyn* dynamic_entry = reinterpret_cast<const Elf64_Dyn*>(
      dynamic_program_header->p_vaddr + relocation);
  for (; dynamic_entry->d_tag != DT_NULL; ++dynamic_entry) {
    Elf64_Xword value = dynamic_entry->d_un.d_val;
    if (fake_vdso) {
      if (dynamic_entry->d_tag == DT_VERDEF) value += relocation;
    } else {
      value += relocation;
    }
    switch (dynamic_entry->d_tag) {
      case DT_HASH:
        hash_ = reinterpret_cast<const Elf64_Word*>(value);
        break;
      case DT_SYMTAB:
        dynsym_ = reinterpret_cast<const Elf64_Sym*>(value);
        break;
      case DT_STRTAB:
        dynstr_ = reinterpret_cast<const char*>(value);
        break;
      case DT_VERSYM:
        versym_ = reinterpret_cast<const Elf64_Versym*>(value);
        break;
      case DT_VERDEF:
        verdef_ = reinterpret_cast<const Elf64_Verdef*>(value);
        break;
      case DT_VERDEFNUM:
        verdefnum_ = dynamic_entry->d_un.d_val;
        break;
      case DT_STRSZ:
        strsize_ = dynamic_entry->d_un.d_val;
        break;
      default:
        break;
    }
  }
  CHECK(hash_) << ": invalid VDSO (no DT_HASH)";
  CHECK(dynsym_) << ": invalid VDSO (no DT_SYMTAB)";
  CHECK(dynstr_) << ": invalid VDSO (no DT_STRTAB)";
  CHECK(versym_) << ": invalid VDSO (no DT_VERSYM)";
  CHECK(verdef_) << ": invalid VDSO (no DT_VERDEF)";
  CHECK(verdefnum_) << ": invalid VDSO (no DT_VERDEFNUM)";
  CHECK(strsize_) << ": invalid VDSO (no DT_STRSZ)";
}

bool ElfMemImage::LookupSymbol(const char* name, const char* version, int type,
                               SymbolInfo* info) const {
  for (const SymbolInfo& candidate : *this) {
    if (strcmp(candidate.name, name) == 0 && strcmp(candidate.version, version) == 0 &&
        ELF64_ST_TYPE(candidate.symbol->st_info) == type) {
      if (info != nullptr) *info = candidate;
      return true;
    }
  }
  return false;
}

bool ElfMemImage::LookupSymbolByAddress(const void* address, SymbolInfo* info) const {
  for (const SymbolInfo& candidate : *this) {
    const char* const symbol_start = static_cast<const char*>(candidate.address);
    const char* const symbol_end = symbol_start + candidate.symbol->st_size;
    if (symbol_start <= address && address < symbol_end) {
      if (info == nullptr) return true;
      // A global symbol wins at once; an alias of another binding is kept
      // while a global one may still follow.
      *info = candidate;
      if (ELF64_ST_BIND(candidate.symbol->st_info) == STB_GLOBAL) return true;
    }
  }
  return false;
}

ElfMemImage::SymbolIterator::SymbolIterator(const ElfMemImage* image, int index)
    : index_(index), image_(image) {}

ElfMemImage::SymbolIterator& ElfMemImage::SymbolIterator::operator++() {
  Update(1);
  return *this;
}

ElfMemImage::SymbolIterator ElfMemImage::begin() const {
  SymbolIterator it(this, 0);
  it.Update(0);
  return it;
}

ElfMemImage::SymbolIterator ElfMemImage::end() const {
  return SymbolIterator(this, GetNumSymbols());
}

void ElfMemImage::SymbolIterator::Update(int increment) {
  const ElfMemImage* image = image_;
  CHECK(image->IsPresent() || increment == 0);
  if (!image->IsPresent()) return;
  index_ += increment;
  if (index_ >= image->GetNumSymbols()) {
    index_ = image->GetNumSymbols();
    return;
  }
  const Elf64_Sym* symbol = image->GetDynsym(index_);
  const Elf64_Versym* version_symbol = image->GetVersym(index_);
  CHECK(symbol && version_symbol);
  const char* const symbol_name = image->GetDynstr(symbol->st_name);
  const Elf64_Versym version_index = version_symbol[0] & 0x7fff;  // the hidden bit is 0x8000
  const Elf64_Verdef* version_definition = nullptr;
  const char* version_name = "";
  if (symbol->st_shndx != SHN_UNDEF) {
    version_definition = image->GetVerdef(version_index);
  }
  if (version_definition != nullptr) {
    // One auxiliary entry names the version, a second its parent.
    CHECK_LE(1, version_definition->vd_cnt);
    CHECK_LE(version_definition->vd_cnt, 2);
    const Elf64_Verdaux* version_aux = image->GetVerdefAux(version_definition);
    version_name = image->GetVerstr(version_aux->vda_name);
  }
  info_.name = symbol_name;
  info_.version = version_name;
  info_.address = image->GetSymAddr(symbol);
  info_.symbol = symbol;
}

}  // namespace base
