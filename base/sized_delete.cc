// The sized form of the global delete operator, defined by the library so
// that it binds inside it (the version script keeps it local): it ignores
// the size and calls the unsized form. Alone in its file (the array form
// has its own), so that a program defining either keeps its own.
#include <stddef.h>

#include <new>

// The unsized form stays the C++ run-time's (or the allocator's).
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wsized-deallocation"
#endif

void operator delete(void* p, size_t) noexcept { ::operator delete(p); }
