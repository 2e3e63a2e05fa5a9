// BaseLog: an in-memory byte log that many threads append to without
// waiting and one reader drains. Memory is one anonymous mapping cut into
// 16 KiB blocks; each CPU has its own current block, so writers on
// different CPUs never share a cache line. A writer that cannot get its
// CPU's block at once (full, or another writer holds it) retires the block
// to the list of full blocks and takes a fresh one. The reader walks the
// full blocks oldest first, recycling each once read, then what the CPU
// blocks hold so far. With no free block a write fails and is counted, or,
// in overwrite mode, reuses the oldest full block. The log stores bytes;
// record framing is the users'.
//
//   base::BaseLog log(1, /*overwrite=*/0);
//   if (void* p = log.StartWrite(32)) {
//     memcpy(p, record, 32);
//     log.EndWrite(p, 32);
//   }
//   log.InitReader();
//   size_t n;
//   while (const void* bytes = log.ReadNext(&n)) Consume(bytes, n);
//
// Thread-safety: any number of writers; one reader at a time. StartWrite
// and its EndWrite run on the same thread.
#ifndef BASE_BASE_LOG_H_
#define BASE_BASE_LOG_H_

#include <stddef.h>

namespace base {

class BaseLog {
 public:
  static constexpr size_t kBlockSize = 16384;

  // A log of size_mb MiB (at least one block per CPU).
  BaseLog(size_t size_mb, int overwrite);
  // The same on a machine of num_cpus CPUs, for tests.
  BaseLog(size_t size_mb, int overwrite, int num_cpus);
  ~BaseLog();
  BaseLog(const BaseLog&) = delete;
  BaseLog& operator=(const BaseLog&) = delete;

  // n writable bytes, or null (counted, unless n exceeds a block).
  void* StartWrite(size_t n);
  // Commits the n bytes written at p and lets the block go.
  void EndWrite(void* p, size_t n);

  // Starts a reading pass.
  void InitReader();
  // The next run of committed, unread bytes and its length, or null at the
  // end of the pass; valid until the next ReadNext or InitReader.
  const void* ReadNext(size_t* length);

  // Bytes that can still be written without failing.
  size_t RemainingSpace();
  // Failed StartWrite calls since construction.
  long OutOfSpaceCount();

  // The number of blocks.
  int BlockCount() const;

  struct Rep;

 private:
  Rep* rep_;
};

}  // namespace base

#endif  // BASE_BASE_LOG_H_
