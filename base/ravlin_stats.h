// RavlinStats: records memory allocations and deallocations, each with the
// stats handle of the request that caused it, into an in-memory per-core
// log that the stats-context library reads. The stats runtime creates the
// log (Initialize), reads it (GetLog and the Parse functions) and abandons
// it (Finalize); the allocator records into it. Without a log, recording
// only hands out ids.
//
//   base::RavlinStats::Initialize(1 << 20);
//   const int64 id = base::RavlinStats::RecordAlloc(bytes, depth, stack);
//   ...
//   base::RavlinStats::RecordDealloc(id);
//
// Record layout (native byte order): an 8-byte type word (1 allocation,
// 2 deallocation), then the body. Allocation body: id, handle, size,
// sequence number (8 bytes each), depth (4 bytes and 4 unwritten), depth
// stack addresses. Deallocation body: id, handle, sequence number.
//
// Thread-safe: ids and sequence numbers are atomic counters; the log has
// its own locking; the log pointer is published with release order.
#ifndef BASE_RAVLIN_STATS_H_
#define BASE_RAVLIN_STATS_H_

#include "base/base_log.h"
#include "base/integral_types.h"
#include "base/tracecontext.h"

namespace base {

class RavlinStats {
 public:
  static constexpr int64 kAllocRecordType = 1;
  static constexpr int64 kDeallocRecordType = 2;

  // The current log, or null.
  static BaseLog* GetLog();

  // A new allocation id; with a log that has room, also an allocation
  // record of size, the caller's handle and depth addresses of stack.
  static int64 RecordAlloc(unsigned long size, int depth, void* stack);
  static void RecordDealloc(const int64& id);

  // Read an allocation or deallocation body (the bytes after the type
  // word); they return the body's length. *stack points into the body.
  static int ParseAllocRecord(const void* body, int64* id, RavlinHandle* handle, int64* seqno,
                              unsigned long* size, int* depth, const void** stack);
  static int ParseDeallocRecord(const void* body, int64* id, RavlinHandle* handle,
                                int64* seqno);

  // Creates and publishes a log of about size bytes; fatal when one exists.
  static void Initialize(unsigned long size);
  // Abandons the log (readers may still hold it, so it is not freed);
  // fatal without one.
  static void Finalize();

  // The stats handle of the thread's trace context, or the thread id.
  static RavlinHandle MyRavlinHandle();
};

}  // namespace base

#endif  // BASE_RAVLIN_STATS_H_
