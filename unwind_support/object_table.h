// Signal-safe look-up of loaded objects for stack unwinders: a replacement
// for dl_iterate_phdr that finds the object containing an address without
// the dynamic linker's lock, a symbol look-up in a loaded object, and a
// signal-safe dlsym. Readers use an immutable, reference-counted table of
// all loaded objects (ELF headers and names) sorted by address, which the
// dynamic linker's change notification rebuilds whenever it reports a new
// consistent set of objects.
//
//   setup_dl_debug_hook();   // once, at unwinder initialisation
//   tavrel_find_phdr(pc, &callback, &data);
//
// The table depends on two optional extensions of the C library: the
// exported pointer __tavrel_auxv (the auxiliary vector) and, in the dynamic
// linker, the hook variable _tavrel_dl_debug_state_hook. Without the first
// nothing is installed and every look-up reports nothing found.
//
// Readers run on any thread, in signal handlers and inside the allocator:
// atomic increments and decrements, a fence and loads only. The writer runs
// inside the dynamic linker's notification, serialised by the linker.
// The names are unmangled so that an unwinder library can call them.
#ifndef UNWIND_SUPPORT_OBJECT_TABLE_H_
#define UNWIND_SUPPORT_OBJECT_TABLE_H_

#include <elf.h>
#include <link.h>
#include <stddef.h>
#include <stdint.h>

extern "C" {

// One loaded object as the patched dynamic linker records it: the public
// link-map fields, then the object's program headers.
struct tavrel_link_map {
  ElfW(Addr) l_addr;
  char* l_name;
  ElfW(Dyn)* l_ld;
  tavrel_link_map* l_next;
  tavrel_link_map* l_prev;
  const ElfW(Phdr)* l_phdr;
  ElfW(Half) l_phnum;
};

// The dynamic linker's record of the link map (the layout of r_debug,
// with the map in tavrel_link_map records).
struct tavrel_r_debug {
  int r_version;
  tavrel_link_map* r_map;
  ElfW(Addr) r_brk;
  int r_state;  // 0 RT_CONSISTENT, 1 RT_ADD, 2 RT_DELETE
  ElfW(Addr) r_ldbase;
};

// One object of a table: its ELF header in memory, the p_vaddr of its
// first loadable segment, and the offset of its name in the table.
struct EhdrEntry {
  const void* ehdr;
  uintptr_t load_vaddr;
  uint64_t name_off;
};

// Locates r_debug, installs dl_debug_state_hook and builds the first table
// (or forwards look-ups to another copy that installed itself first).
// Runs its body once per process.
void setup_dl_debug_hook();
// The dynamic linker's notification of a link-map change.
void dl_debug_state_hook(const tavrel_r_debug* r);
// Calls callback(info, sizeof info, data) for the object containing
// address and returns its result; 0 when no object contains it.
int tavrel_find_phdr(uintptr_t address,
                     int (*callback)(struct dl_phdr_info* info, size_t size, void* data),
                     void* data);
// The address of symbol in the loaded object whose path is library or
// ends in "/" library, or null.
void* libunwind_async_safe_dlsym(const char* library, const char* symbol);
// The address of symbol in the object whose ELF header is at ehdr, through
// its DT_HASH or DT_GNU_HASH table, or null.
void* lookup_dynsym(const void* ehdr, const char* symbol);
// Sorts entries[0, n) by ehdr, with scratch room for n entries.
void mergesort_array(EhdrEntry* entries, size_t n, EhdrEntry* scratch);
// The first loadable program header of a link-map entry; aborts when the
// object has none.
const ElfW(Phdr)* first_pt_load_from_lm(const tavrel_link_map* lm);
// strlen without the C library.
size_t local_strlen(const char* text);

}  // extern "C"

namespace unwind_support_internal {

// Finds the main executable's ELF header and dynamic section from an
// auxiliary vector (steps of setup_dl_debug_hook); both must be unknown.
void FindMainExecutable(const uintptr_t* auxv);
// The current table's generation: the number of tables published so far.
int64_t TablesPublished();
// Pins and unpins the current table for a reader (null when none).
const void* PinTable();
void UnpinTable(const void* table);
// Objects of a pinned table.
int64_t TableCount(const void* table);
// Whether a table is still mapped: tests of unmapping.
bool TableMapped(const void* table);

}  // namespace unwind_support_internal

#endif  // UNWIND_SUPPORT_OBJECT_TABLE_H_
