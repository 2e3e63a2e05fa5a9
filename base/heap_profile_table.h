// HeapProfileTable: the heap leak checker's view of the heap. It knows
// every live allocation (address, size, allocating call stack) and, per
// distinct call stack, a bucket of allocation and free counts. It takes
// snapshots of the live objects, leaves out those a reachability scan
// marked live, and reports the rest as leaks: to the log, largest first,
// and to a heap-profile file.
//
//   HeapProfileTable table(&ArenaAlloc, &ArenaFree);
//   table.RecordAlloc(ptr, bytes, depth, stack);
//   ...
//   HeapProfileTable::Snapshot* leaks = table.NonLiveSnapshot(nullptr);
//   if (!leaks->empty()) leaks->ReportLeaks(symbolizer, "name", "file.heap");
//   table.ReleaseSnapshot(leaks);
//
// All of its memory comes from the two functions given at construction.
// Not thread-safe: the owner calls every operation under its own lock.
#ifndef BASE_HEAP_PROFILE_TABLE_H_
#define BASE_HEAP_PROFILE_TABLE_H_

#include <stddef.h>
#include <stdint.h>

#include "base/address_map.h"
#include "base/callback.h"
#include "base/commandlineflags_declare.h"

DECLARE_int32(heap_check_max_leaks);

class HeapProfileTable {
 public:
  static const char kFileExt[];  // ".heap"
  static const int kMaxStackDepth = 32;

  typedef void* (*Allocator)(size_t size);
  typedef void (*DeAllocator)(void* ptr);
  // Names a return address into a buffer of the given size; false when it
  // cannot.
  typedef ResultCallback3<bool, const void*, char*, int> Symbolizer;

  struct Stats {
    int32_t allocs;
    int32_t frees;
    int64_t alloc_size;
    int64_t free_size;
  };

  // The statistics of one allocation stack.
  struct Bucket : public Stats {
    uintptr_t hash;
    int depth;
    const void** stack;  // owned, depth entries
    Bucket* next;        // next in the hash chain
  };

  // What the table keeps per object: its size, its bucket and two marks.
  struct AllocValue {
    size_t bytes;
    Bucket* bucket() const { return reinterpret_cast<Bucket*>(bucket_rep & ~uintptr_t{3}); }
    void set_bucket(Bucket* b) { bucket_rep = reinterpret_cast<uintptr_t>(b); }
    bool live() const { return (bucket_rep & kLive) != 0; }
    void set_live(bool l) { bucket_rep = (bucket_rep & ~kLive) | (l ? kLive : 0); }
    bool ignore() const { return (bucket_rep & kIgnore) != 0; }
    void set_ignore(bool r) { bucket_rep = (bucket_rep & ~kIgnore) | (r ? kIgnore : 0); }

    static const uintptr_t kLive = 1;
    static const uintptr_t kIgnore = 2;
    uintptr_t bucket_rep;
  };

  typedef AddressMap<AllocValue> AllocationMap;

  // One object as the table's users see it.
  struct AllocInfo {
    size_t object_size;
    const void* const* call_stack;
    int stack_depth;
    bool live;
    bool ignored;
  };

  class Snapshot;

  HeapProfileTable(Allocator alloc, DeAllocator dealloc);
  ~HeapProfileTable();
  HeapProfileTable(const HeapProfileTable&) = delete;
  HeapProfileTable& operator=(const HeapProfileTable&) = delete;

  // The stack of the allocator's caller, up to kMaxStackDepth frames.
  static int GetCallerStackTrace(int skip_count, void* stack[kMaxStackDepth]);

  void RecordAlloc(const void* ptr, size_t bytes, int stack_depth, const void* const call_stack[]);
  // A pointer the table does not know changes nothing.
  void RecordFree(const void* ptr);

  bool FindAlloc(const void* ptr, size_t* object_size) const;
  bool FindAllocDetails(const void* ptr, AllocInfo* info) const;
  // The object containing ptr, starting at most max_size below it.
  bool FindInsideAlloc(const void* ptr, size_t max_size, const void** object_ptr,
                       size_t* object_size) const;

  // True only when the object is known and was not marked yet.
  bool MarkAsLive(const void* ptr);
  void MarkAsIgnored(const void* ptr);

  // Calls callback(ptr, info, arg) for every object, in the map's order.
  void IterateAllocs(void (*callback)(const void* ptr, const AllocInfo& info, void* arg),
                     void* arg) const;

  const Stats& total() const { return total_; }
  int num_buckets() const { return num_buckets_; }

  // Every object, marks included.
  Snapshot* TakeSnapshot();
  // The objects not marked live and not in base (may be null); the live
  // marks it passes are cleared.
  Snapshot* NonLiveSnapshot(Snapshot* base);
  void ReleaseSnapshot(Snapshot* snapshot);

  // Writes the header line of total and one line per object of allocations
  // not marked live (clearing the marks), then the process's mappings.
  static bool WriteProfile(const char* file_name, const Bucket& total,
                           AllocationMap* allocations);

  // Appends the text line of bucket b to buf (length so far len, size
  // buflen); adds b's statistics to profile_stats when given. A piece that
  // does not fit stops the line and sets *truncated.
  static int UnparseBucket(const Bucket& b, char* buf, int buflen, int bufsize,
                           const char* extra, Stats* profile_stats, bool* truncated);

 private:
  Bucket* GetBucket(int depth, const void* const key[]);

  static size_t AllocValueSize(const AllocValue& v) { return v.bytes; }

  Allocator alloc_;
  DeAllocator dealloc_;
  Bucket total_;
  Bucket** bucket_table_;
  int num_buckets_;
  AllocationMap* allocation_;
};

// Objects copied out of the table at one moment, with their totals.
class HeapProfileTable::Snapshot {
 public:
  const Stats& total() const { return total_; }
  bool empty() const { return total_.allocs == 0 && total_.alloc_size == 0; }

  // Logs the leaks grouped by stack, largest first (at most
  // heap_check_max_leaks groups when that is positive), and writes the
  // profile to file_name. The symbolizer is not deleted.
  void ReportLeaks(Symbolizer* symbolizer, const char* checker_name, const char* file_name);
  // Logs the size and address of every object.
  void ReportIndividualObjects();

  // One report line: objects of one stack.
  struct Entry {
    int count;
    int bytes;
    Bucket* bucket;
    bool operator<(const Entry& x) const { return bytes > x.bytes; }
  };

 private:
  friend class HeapProfileTable;

  Snapshot(Allocator alloc, DeAllocator dealloc);
  void Add(const void* ptr, const AllocValue& v);

  static void ReportObject(const void* ptr, AllocValue* v, char* unused);

  Allocator alloc_;
  DeAllocator dealloc_;
  Bucket total_;
  AllocationMap map_;
};

#endif  // BASE_HEAP_PROFILE_TABLE_H_
