// Memory blocks: a run of bytes together with the knowledge of how its
// memory must be given back, so that large buffers change hands without a
// copy. Passing a MemBlock* passes ownership: a byte sink that receives a
// block with AppendMemBlock, or a Cord that adopts one, destroys it when it
// is done with the bytes.
//
//   char* buf = static_cast<char*>(malloc(n));
//   FillIn(buf, n);
//   sink->AppendMemBlock(new MallocedMemBlock(buf, n));
//
// Each subclass knows one way of releasing memory (free, array delete, a
// heap string, munmap, the aligned allocator, or nothing for borrowed
// bytes). The base class can also pin the block's pages in RAM (MLock) and
// fault them in ahead of use (GetDataIntoMemory).
//
// A block belongs to one thread at a time. Only the process total of mapped
// block bytes is shared, behind its own lock.
#ifndef STRINGS_MEMBLOCK_H_
#define STRINGS_MEMBLOCK_H_

#include <stddef.h>

#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/stringpiece.h"

class MemBlock {
 public:
  // Memory figures of a block; -1 means no figure.
  struct Stats {
    Stats() : reserved(-1), memory_bytes(-1) {}
    int32 reserved;      // set by no block kind
    int64 memory_bytes;  // memory held, block object included
  };

  MemBlock(void* data, size_t length);
  virtual ~MemBlock();

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t length() const { return length_; }
  // The memory the block was built on; trimming does not change these.
  void* orig_data() { return orig_data_; }
  size_t orig_length() const { return orig_length_; }

  StringPiece ToStringPiece() const { return StringPiece(data_, length_); }

  // Drop n bytes from the front or the back; n must not exceed length().
  void DiscardPrefix(size_t n);
  void DiscardSuffix(size_t n);

  // Locks the whole underlying range in RAM, tolerating a shortage of
  // lockable memory: MLockGeneral(true, 0, -1).
  bool MLock() { return MLockGeneral(true, 0, -1); }

  // Locks the underlying range, or its first max_bytes bytes (-1: all), in
  // mlock calls of at most max_chunk bytes (0: one call). True when that is
  // locked, or, with allow_partial, when the system ran out of lockable
  // memory after some bytes were locked (those stay locked). On any other
  // failure everything is unlocked again and the result is false. Less than
  // one page is never locked.
  virtual bool MLockGeneral(bool allow_partial, size_t max_chunk,
                            int64 max_bytes);

  // Releases every lock the block holds. The system refusing is fatal.
  virtual void MUnlock();

  // Faults every page of the underlying range in by locking and at once
  // unlocking it. Gives up quietly when the lock fails; refused while part
  // of the block is locked (an ERROR line).
  virtual void GetDataIntoMemory();

  virtual Stats GetStats() const;

 protected:
  // How many bytes from orig_data() are locked now.
  size_t locked_length() const { return locked_length_; }

 private:
  char* data_;
  size_t length_;
  void* const orig_data_;
  const size_t orig_length_;
  size_t locked_length_;

  DISALLOW_COPY_AND_ASSIGN(MemBlock);
};

// Memory from malloc, released with free.
class MallocedMemBlock : public MemBlock {
 public:
  // Allocates size bytes; an allocation failure is fatal.
  explicit MallocedMemBlock(size_t size);
  // Adopts data, which came from malloc and must not be null.
  MallocedMemBlock(void* data, size_t length);
  ~MallocedMemBlock() override;
};

// An array from new[], released with delete[].
class NewedMemBlock : public MemBlock {
 public:
  // data must not be null.
  NewedMemBlock(char* data, size_t length);
  ~NewedMemBlock() override;
};

// The bytes of a heap-allocated string, which the block adopts and deletes.
// The string must not change while the block holds it.
class StringDataMemBlock : public MemBlock {
 public:
  explicit StringDataMemBlock(std::string* s);
  ~StringDataMemBlock() override;

 private:
  std::string* const string_;
};

// A memory mapping, unmapped on destruction. Live blocks are counted in a
// process total.
class MMappedMemBlock : public MemBlock {
 public:
  MMappedMemBlock(void* address, size_t length);
  ~MMappedMemBlock() override;

  // Bytes held by all live mapped blocks.
  static size_t TotalMappedBytes();

 private:
  const bool unmap_on_destruction_;
};

// Memory owned by someone else; the block releases nothing.
class NoCleanupMemBlock : public MemBlock {
 public:
  NoCleanupMemBlock(void* data, size_t length) : MemBlock(data, length) {}
};

// length bytes at an alignment that is a power of two (fatal otherwise),
// from aligned_malloc; no memory at all for length 0. An alignment of 0
// asks for nothing beyond malloc's own.
class AlignedMemBlock : public MemBlock {
 public:
  AlignedMemBlock(size_t length, size_t alignment);
  ~AlignedMemBlock() override;
};

namespace memblock_internal {

// The system calls behind page locking and unmapping. Tests replace them
// to drive failures the kernel cannot be made to produce on demand.
struct SystemCalls {
  int (*mlock)(const void* address, size_t length);
  int (*munlock)(const void* address, size_t length);
  int (*munmap)(void* address, size_t length);
  int (*getpagesize)();
};

// Installs calls (null: the real ones) and returns the set in force before.
// Only while no block is being locked, unlocked or unmapped.
const SystemCalls* SetSystemCallsForTesting(const SystemCalls* calls);

}  // namespace memblock_internal

#endif  // STRINGS_MEMBLOCK_H_
