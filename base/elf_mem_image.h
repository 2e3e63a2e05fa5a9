// ElfMemImage reads the dynamic symbol table of an ELF image that is
// already mapped into memory (the kernel's vDSO), without any file access:
// symbols by name and version, by address, or one after another.
//
//   base::ElfMemImage image(base_address);
//   base::ElfMemImage::SymbolInfo info;
//   if (image.LookupSymbol("__vdso_getcpu", "LINUX_2.6", STT_FUNC, &info)) ...
//
// Only 64-bit little-endian images are accepted; a malformed image is a
// fatal CHECK failure. Read-only after Init: concurrent lookups need no
// lock, but Init must not run beside them.
#ifndef BASE_ELF_MEM_IMAGE_H_
#define BASE_ELF_MEM_IMAGE_H_

#include <elf.h>
#include <stddef.h>

namespace base {

class ElfMemImage {
 public:
  // A base that means "not yet determined"; no image may be made from it.
  static const void* const kInvalidBase;

  struct SymbolInfo {
    const char* name;          // in the image's string table
    const char* version;       // "" when the symbol has none
    const void* address;       // where it lies in memory
    const Elf64_Sym* symbol;
  };

  // Walks the symbols in table order.
  class SymbolIterator {
   public:
    const SymbolInfo& operator*() const { return info_; }
    const SymbolInfo* operator->() const { return &info_; }
    SymbolIterator& operator++();
    bool operator==(const SymbolIterator& rhs) const {
      return image_ == rhs.image_ && index_ == rhs.index_;
    }
    bool operator!=(const SymbolIterator& rhs) const { return !(*this == rhs); }

   private:
    friend class ElfMemImage;
    SymbolIterator(const ElfMemImage* image, int index);
    void Update(int increment);

    SymbolInfo info_;
    int index_;
    const ElfMemImage* const image_;
  };

  // base must not be kInvalidBase; null gives an absent image.
  explicit ElfMemImage(const void* base);
  // (Re)reads the image at base; null makes it absent.
  void Init(const void* base);

  bool IsPresent() const { return ehdr_ != nullptr; }
  // The chain count of the hash table; 0 without one.
  int GetNumSymbols() const;
  const Elf64_Phdr* GetPhdr(int index) const;
  const Elf64_Sym* GetDynsym(int index) const;
  const Elf64_Versym* GetVersym(int index) const;
  const Elf64_Verdef* GetVerdef(int index) const;
  const Elf64_Verdaux* GetVerdefAux(const Elf64_Verdef* verdef) const;
  const char* GetDynstr(Elf64_Word offset) const;
  const char* GetVerstr(Elf64_Word offset) const;
  // Where the symbol lies in memory.
  const void* GetSymAddr(const Elf64_Sym* sym) const;

  SymbolIterator begin() const;
  SymbolIterator end() const;

  // The first symbol with this name, version text and ELF symbol type;
  // info (may be null) receives it.
  bool LookupSymbol(const char* name, const char* version, int symbol_type,
                    SymbolInfo* info) const;
  // Whether a global symbol covers address; with info, a covering global
  // symbol is preferred and the last other match is left in info even when
  // the result is false.
  bool LookupSymbolByAddress(const void* address, SymbolInfo* info) const;

 private:
  const Elf64_Ehdr* ehdr_;
  const Elf64_Sym* dynsym_;
  const Elf64_Versym* versym_;
  const Elf64_Verdef* verdef_;
  const Elf64_Word* hash_;
  const char* dynstr_;
  size_t strsize_;
  size_t verdefnum_;
  Elf64_Addr link_base_;  // the first PT_LOAD's address as linked
};

}  // namespace base

#endif  // BASE_ELF_MEM_IMAGE_H_
