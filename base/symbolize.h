// The signal-safe symbolizer: names the function that contains a code
// address, from the symbol tables of the object file mapped there (read
// with plain system calls) or from the vDSO, demangled and cached.
//
//   char name[1024];
//   if (Symbolize(pc, name, sizeof name)) ...
//
// Usable inside signal handlers and allocation hooks: no ordinary heap (its
// memory comes from a signal-safe low-level arena), no lock that a crashed
// thread could hold (only atomic exchanges, and try-locks of the decorator
// list). Concurrent calls each work on a symbolizer of their own; the cache
// helps calls that do not overlap.
#ifndef BASE_SYMBOLIZE_H_
#define BASE_SYMBOLIZE_H_

#include <elf.h>
#include <stddef.h>

template <typename A1>
class Callback1;

// What a symbol decorator receives: the address, the object file's
// relocation (0 when unknown) and open descriptor (-1 when none), the
// symbol found so far, which the decorator may rewrite, and a scratch
// buffer.
struct SymbolDecoratorArgs {
  const void* pc;
  ptrdiff_t relocation;
  int fd;
  char* symbol_buf;
  size_t symbol_buf_size;
  char* tmp_buf;
  size_t tmp_buf_size;
};

// Writes the name of the function containing pc into out (at most out_size
// bytes, NUL included; a name that does not fit ends in "..."). False when
// no name is found or out_size is 0. A negative out_size is fatal.
bool Symbolize(const void* pc, char* out, int out_size);

// Decorators amend every symbol looked up (also a missing one), in
// installation order; at most 10. The registry owns them and deletes them
// when they are removed. Each returns false only when another thread is
// using the registry (or, for Install, when it is full).
bool InstallSymbolDecorator(Callback1<const SymbolDecoratorArgs*>* decorator);
bool RemoveSymbolDecorator(Callback1<const SymbolDecoratorArgs*>* decorator);
bool RemoveAllSymbolDecorators();

// The header of the section of the ELF file on fd whose name begins with
// the name_len bytes of name.
bool GetSectionHeaderByName(int fd, const char* name, size_t name_len, Elf64_Shdr* out);

#endif  // BASE_SYMBOLIZE_H_
