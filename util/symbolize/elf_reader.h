// util::ElfReader reads an ELF object file from disk: its headers, its
// sections by index or by name (compressed ".zdebug_" sections inflated),
// and its symbol tables through a caller's sink.
//
//   util::ElfReader reader("/usr/lib/libfoo.so");
//   size_t size;
//   const char* info = reader.GetSectionByName(".debug_info", &size);
//   reader.VisitSymbols(&sink);   // also "name@plt" for imported functions
//
// 32- and 64-bit little-endian files are read; anything else (a missing
// file, another byte order, a non-ELF file) answers every query with the
// empty result. Section contents are mapped read-only on first use and stay
// valid for the reader's life. A section that reaches past the end of the
// file, cannot be mapped, or does not inflate (or announces more than its
// bytes can inflate to) has no contents and size 0; the others still read.
// A reader is used by one thread at a time.
#ifndef UTIL_SYMBOLIZE_ELF_READER_H_
#define UTIL_SYMBOLIZE_ELF_READER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "base/commandlineflags_declare.h"

DECLARE_bool(elfreader_process_dynsyms);

namespace util {

class SymbolMap;
struct Elf32;
struct Elf64;
template <typename ElfArch>
class ElfReaderImpl;

class ElfReader {
 public:
  // A section header in a width-independent form.
  struct SectionInfo {
    uint32_t type;
    uint64_t flags;
    uint64_t addr;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
    uint32_t info;
    uint64_t addralign;
    uint64_t entsize;
  };

  // Receives the symbols of VisitSymbols.
  class SymbolSink {
   public:
    virtual ~SymbolSink() {}
    virtual void AddSymbol(const char* name, uint64_t address, uint64_t size) = 0;
  };

  // Paths of deleted files (" (deleted)") and "[vdso]" or "[vsyscall]" are
  // not opened; a file that cannot be opened is logged at INFO.
  explicit ElfReader(const std::string& path);
  ~ElfReader();
  ElfReader(const ElfReader&) = delete;
  ElfReader& operator=(const ElfReader&) = delete;

  bool IsNativeElfFile() const;
  bool IsElf32File() const;
  bool IsElf64File() const;

  // Adds the functions of the symbol table, then of the dynamic one, to map
  // at their addresses in a mapping that places file_offset at mem_offset
  // (length is the mapping's length). Local labels (".L" on x86-64, "$x"
  // and "$d" on ARM and AArch64) and symbols nested in an added one are
  // left out.
  void AddSymbols(SymbolMap* map, uint64_t mem_offset, uint64_t file_offset, uint64_t length);

  // The symbols of the symbol table, then of the dynamic one, after the
  // "@plt" names of imported functions. binding and type (-1: any) filter
  // on the high and low nibble of st_info; raw_values reports st_value
  // unchanged (else an ARM Thumb function's low bit is cleared).
  void VisitSymbols(SymbolSink* sink);
  void VisitSymbols(SymbolSink* sink, int binding, int type);
  void VisitSymbols(SymbolSink* sink, int binding, int type, bool raw_values);

  // 0 for a relocatable file, else the address of the first PT_LOAD.
  uint64_t VaddrOfFirstLoadSegment();
  int GetNumSections();
  // Null for an index outside the sections.
  const char* GetSectionName(int index);
  const char* GetSectionByIndex(int index, size_t* size);
  // The first section of that name (the last one in a ".dwp" file), or
  // null; ".debug_x" also finds ".zdebug_x", inflated.
  const char* GetSectionByName(const std::string& name, size_t* size);
  const char* GetSectionInfoByName(const std::string& name, SectionInfo* info);
  bool IsDynamicSharedObject();

  static bool SectionNamesMatch(const std::string& name, const std::string& sh_name);
  // Whether the file has a symbol table / any debug section.
  static bool IsNonStrippedELFBinary(const std::string& path);
  static bool IsNonDebugStrippedELFBinary(const std::string& path);

 private:
  ElfReaderImpl<Elf32>* GetImpl32();
  ElfReaderImpl<Elf64>* GetImpl64();
  // 32 or 64 by the file's identification, 0 when it is not ELF.
  int ElfClass() const;

  const std::string path_;
  int fd_;
  std::unique_ptr<ElfReaderImpl<Elf32>> impl32_;
  std::unique_ptr<ElfReaderImpl<Elf64>> impl64_;
};

}  // namespace util

#endif  // UTIL_SYMBOLIZE_ELF_READER_H_
