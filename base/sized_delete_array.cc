// The sized form of the global array delete operator; see sized_delete.cc.
#include <stddef.h>

#include <new>

// The unsized form stays the C++ run-time's (or the allocator's).
#pragma GCC diagnostic ignored "-Wsized-deallocation"

void operator delete[](void* p, size_t) noexcept { ::operator delete[](p); }
