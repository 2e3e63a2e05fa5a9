// Small shims of the base library: a function that does nothing, ready for
// callbacks that must do nothing, and the interface of a system memory
// source for allocators.
#ifndef BASE_SMALL_SHIMS_H_
#define BASE_SMALL_SHIMS_H_

#include <stddef.h>

// Returns at once.
void DoNothing();

// A source of memory from the system, for an allocator that wants to be
// fed by something other than sbrk or mmap.
class SysAllocator {
 public:
  SysAllocator() = default;
  SysAllocator(const SysAllocator&) = delete;
  SysAllocator& operator=(const SysAllocator&) = delete;
  virtual ~SysAllocator();

  // At least size bytes aligned to alignment; *actual_size receives what
  // was given. Null when the system has no memory left.
  virtual void* Alloc(size_t size, size_t* actual_size, size_t alignment) = 0;

  // Writes statistics as NUL-terminated text into buffer (size bytes); by
  // default nothing (an empty text).
  virtual void GetStats(char* buffer, int size);
};

#endif  // BASE_SMALL_SHIMS_H_
