// The sized form of the global array delete operator; see sized_delete.cc.
#include <stddef.h>

#include <new>

// The unsized form stays the C++ run-time's (or the allocator's).
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wsized-deallocation"
#endif

void operator delete[](void* p, size_t) noexcept { ::operator delete[](p); }
