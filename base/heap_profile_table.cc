#include "base/heap_profile_table.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "base/commandlineflags.h"
#include "base/malloc_hook.h"
#include "base/proc_maps_iterator.h"
#include "base/raw_logging.h"
#include "base/raw_printer.h"
#include "base/vlog_is_on.h"

DEFINE_int32(heap_check_max_leaks, 20, "The maximum number of leak reports to print.");
DEFINE_bool(cleanup_old_heap_profiles, true, "At initialization time, delete old heap profiles.");

const char HeapProfileTable::kFileExt[] = ".heap";

namespace {

const int kHashTableSize = 179999;  // chains of the bucket table
const char kProfileHeader[] = "heap profile: ";
const char kProcSelfMapsHeader[] = "\nMAPPED_LIBRARIES:\n";

HeapProfileTable::AllocInfo InfoOf(const HeapProfileTable::AllocValue& v) {
  HeapProfileTable::AllocInfo info;
  info.object_size = v.bytes;
  info.call_stack = v.bucket()->stack;
  info.stack_depth = v.bucket()->depth;
  info.live = v.live();
  info.ignored = v.ignore();
  return info;
}

}  // namespace

HeapProfileTable::HeapProfileTable(Allocator alloc, DeAllocator dealloc)
    : alloc_(alloc), dealloc_(dealloc), num_buckets_(0) {
  const size_t table_bytes = kHashTableSize * sizeof(*bucket_table_);
  bucket_table_ = static_cast<Bucket**>((*alloc_)(table_bytes));
  memset(bucket_table_, 0, table_bytes);
  memset(&total_, 0, sizeof(total_));
  allocation_ = new ((*alloc_)(sizeof(AllocationMap))) AllocationMap(alloc_, dealloc_);
}

HeapProfileTable::~HeapProfileTable() {
  for (int i = 0; i < kHashTableSize; i++) {
    for (Bucket* b = bucket_table_[i]; b != nullptr;) {
      Bucket* next = b->next;
      (*dealloc_)(b->stack);
      (*dealloc_)(b);
      b = next;
    }
  }
  (*dealloc_)(bucket_table_);
  allocation_->~AllocationMap();
  (*dealloc_)(allocation_);
}

int HeapProfileTable::GetCallerStackTrace(int skip_count, void* stack[kMaxStackDepth]) {
  return MallocHook_GetCallerStackTrace(stack, kMaxStackDepth, skip_count + 4);
}

HeapProfileTable::Bucket* HeapProfileTable::GetBucket(int depth, const void* const key[]) {
  uintptr_t h = 0;
  for (int i = 0; i < depth; i++) {
    h += reinterpret_cast<uintptr_t>(key[i]);
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  const size_t key_size = sizeof(key[0]) * static_cast<size_t>(depth);
  const unsigned int chain = static_cast<uint32_t>(h) % kHashTableSize;
  for (Bucket* b = bucket_table_[chain]; b != nullptr; b = b->next) {
    if (b->hash == h && b->depth == depth && memcmp(b->stack, key, key_size) == 0) return b;
  }
  const void** stack = static_cast<const void**>((*alloc_)(key_size == 0 ? 1 : key_size));
  if (key_size != 0) memcpy(stack, key, key_size);
  Bucket* b = static_cast<Bucket*>((*alloc_)(sizeof(Bucket)));
  memset(b, 0, sizeof(*b));
  b->hash = h;
  b->depth = depth;
  b->stack = stack;
  b->next = bucket_table_[chain];
  bucket_table_[chain] = b;
  num_buckets_++;
  return b;
}

void HeapProfileTable::RecordAlloc(const void* ptr, size_t bytes, int stack_depth,
                                   const void* const call_stack[]) {
  Bucket* b = GetBucket(stack_depth, call_stack);
  b->allocs++;
  b->alloc_size += static_cast<int64_t>(bytes);
  total_.allocs++;
  total_.alloc_size += static_cast<int64_t>(bytes);
  AllocValue v;
  v.set_bucket(b);  // marks clear
  v.bytes = bytes;
  allocation_->Insert(ptr, v);
}

void HeapProfileTable::RecordFree(const void* ptr) {
  AllocValue v;
  if (allocation_->FindAndRemove(ptr, &v)) {
    Bucket* b = v.bucket();
    b->frees++;
    b->free_size += static_cast<int64_t>(v.bytes);
    total_.frees++;
    total_.free_size += static_cast<int64_t>(v.bytes);
  }
}

bool HeapProfileTable::FindAlloc(const void* ptr, size_t* object_size) const {
  const AllocValue* v = allocation_->Find(ptr);
  if (v != nullptr) *object_size = v->bytes;
  return v != nullptr;
}

bool HeapProfileTable::FindAllocDetails(const void* ptr, AllocInfo* info) const {
  const AllocValue* v = allocation_->Find(ptr);
  if (v != nullptr) *info = InfoOf(*v);
  return v != nullptr;
}

bool HeapProfileTable::FindInsideAlloc(const void* ptr, size_t max_size, const void** object_ptr,
                                       size_t* object_size) const {
  const AllocValue* v = allocation_->FindInside(&AllocValueSize, max_size, ptr, object_ptr);
  if (v != nullptr) *object_size = v->bytes;
  return v != nullptr;
}

bool HeapProfileTable::MarkAsLive(const void* ptr) {
  AllocValue* v = allocation_->FindMutable(ptr);
  if (v != nullptr && !v->live()) {
    v->set_live(true);
    return true;
  }
  return false;
}

void HeapProfileTable::MarkAsIgnored(const void* ptr) {
  AllocValue* v = allocation_->FindMutable(ptr);
  if (v != nullptr) v->set_ignore(true);
}

namespace {

struct IterateArgs {
  void (*callback)(const void* ptr, const HeapProfileTable::AllocInfo& info, void* arg);
  void* arg;
};

void IterateOne(const void* ptr, HeapProfileTable::AllocValue* v, IterateArgs* args) {
  (*args->callback)(ptr, InfoOf(*v), args->arg);
}

}  // namespace

void HeapProfileTable::IterateAllocs(
    void (*callback)(const void* ptr, const AllocInfo& info, void* arg), void* arg) const {
  IterateArgs args = {callback, arg};
  allocation_->Iterate(&IterateOne, &args);
}

int HeapProfileTable::UnparseBucket(const Bucket& b, char* buf, int buflen, int bufsize,
                                    const char* extra, Stats* profile_stats, bool* truncated) {
  if (profile_stats != nullptr) {
    profile_stats->allocs += b.allocs;
    profile_stats->alloc_size += b.alloc_size;
    profile_stats->frees += b.frees;
    profile_stats->free_size += b.free_size;
  }
  // Each piece goes in whole or not at all; the first that does not fit
  // ends the line.
  auto append = [&](int printed) {
    if (printed < 0 || printed >= bufsize - buflen) {
      buf[buflen] = '\0';
      *truncated = true;
      return false;
    }
    buflen += printed;
    return true;
  };
  if (!append(snprintf(buf + buflen, static_cast<size_t>(bufsize - buflen),
                       "%6d: %8lld [%6d: %8lld] @%s", b.allocs - b.frees,
                       static_cast<long long>(b.alloc_size - b.free_size), b.allocs,
                       static_cast<long long>(b.alloc_size), extra))) {
    return buflen;
  }
  for (int d = 0; d < b.depth; d++) {
    if (!append(snprintf(buf + buflen, static_cast<size_t>(bufsize - buflen), " 0x%08lx",
                         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b.stack[d]))))) {
      return buflen;
    }
  }
  append(snprintf(buf + buflen, static_cast<size_t>(bufsize - buflen), "\n"));
  return buflen;
}

HeapProfileTable::Snapshot* HeapProfileTable::TakeSnapshot() {
  Snapshot* s = new ((*alloc_)(sizeof(Snapshot))) Snapshot(alloc_, dealloc_);
  allocation_->Iterate(
      +[](const void* ptr, AllocValue* v, Snapshot* snapshot) { snapshot->Add(ptr, *v); }, s);
  return s;
}

namespace {

struct AddNonLiveArgs {
  HeapProfileTable::Snapshot* dest;
  HeapProfileTable::Snapshot* base;
};

}  // namespace

HeapProfileTable::Snapshot* HeapProfileTable::NonLiveSnapshot(Snapshot* base) {
  if (VLOG_IS_ON(2)) {
    RAW_LOG(INFO, "NonLiveSnapshot input: %d %d\n", total_.allocs - total_.frees,
            static_cast<int>(total_.alloc_size - total_.free_size));
  }
  Snapshot* s = new ((*alloc_)(sizeof(Snapshot))) Snapshot(alloc_, dealloc_);
  AddNonLiveArgs args = {s, base};
  allocation_->Iterate(
      +[](const void* ptr, AllocValue* v, AddNonLiveArgs* a) {
        if (v->live()) {
          v->set_live(false);
        } else if (a->base != nullptr && a->base->map_.Find(ptr) != nullptr) {
          // in the baseline: not new
        } else {
          a->dest->Add(ptr, *v);
        }
      },
      &args);
  if (VLOG_IS_ON(2)) {
    RAW_LOG(INFO, "NonLiveSnapshot output: %d %d\n", s->total_.allocs - s->total_.frees,
            static_cast<int>(s->total_.alloc_size - s->total_.free_size));
  }
  return s;
}

void HeapProfileTable::ReleaseSnapshot(Snapshot* s) {
  s->~Snapshot();
  (*dealloc_)(s);
}

bool HeapProfileTable::WriteProfile(const char* file_name, const Bucket& total,
                                    AllocationMap* allocations) {
  if (VLOG_IS_ON(1)) RAW_LOG(INFO, "Dumping non-live heap profile to %s", file_name);
  const int fd = RawOpenForWriting(file_name);
  if (fd < 0) {
    RAW_LOG(ERROR, "Failed dumping filtered heap profile to %s", file_name);
    return false;
  }
  RawWrite(fd, kProfileHeader, strlen(kProfileHeader));
  char buf[512];
  bool truncated = false;
  int len = UnparseBucket(total, buf, 0, sizeof(buf), " heapprofile", nullptr, &truncated);
  RawWrite(fd, buf, static_cast<size_t>(len));
  if (truncated && VLOG_IS_ON(1)) RAW_LOG(INFO, "Heap profile was truncated.");
  allocations->Iterate(
      +[](const void* ptr, AllocValue* v, int fd_arg) {
        (void)ptr;
        if (v->live()) {
          v->set_live(false);
          return;
        }
        Bucket b;
        memset(&b, 0, sizeof(b));
        b.allocs = 1;
        b.alloc_size = static_cast<int64_t>(v->bytes);
        b.depth = v->bucket()->depth;
        b.stack = v->bucket()->stack;
        char line[1024];
        bool line_truncated = false;
        const int n = UnparseBucket(b, line, 0, sizeof(line), "", nullptr, &line_truncated);
        RawWrite(fd_arg, line, static_cast<size_t>(n));
        if (line_truncated && VLOG_IS_ON(1)) RAW_LOG(INFO, "Heap profile was truncated.");
      },
      fd);
  RawWrite(fd, kProcSelfMapsHeader, strlen(kProcSelfMapsHeader));
  ProcMapsIterator::Buffer maps_buffer;
  ProcMapsIterator it(0, &maps_buffer);
  if (it.Valid()) {
    unsigned long long start, end, offset;
    long long inode;
    char* flags;
    char* file;
    unsigned long dev;
    char line[ProcMapsIterator::Buffer::kBufSize];
    while (it.NextExt(&start, &end, &flags, &offset, &inode, &file, &dev)) {
      const int n = ProcMapsIterator::FormatLine(line, sizeof(line), start, end, flags, offset,
                                                 inode, file, dev);
      RawWrite(fd, line, static_cast<size_t>(n));
    }
  }
  RawClose(fd);
  return true;
}

HeapProfileTable::Snapshot::Snapshot(Allocator alloc, DeAllocator dealloc)
    : alloc_(alloc), dealloc_(dealloc), map_(alloc, dealloc) {
  memset(&total_, 0, sizeof(total_));
}

void HeapProfileTable::Snapshot::Add(const void* ptr, const AllocValue& v) {
  total_.allocs++;
  total_.alloc_size += static_cast<int64_t>(v.bytes);
  map_.Insert(ptr, v);
}

void HeapProfileTable::Snapshot::ReportLeaks(Symbolizer* symbolizer, const char* checker_name,
                                             const char* file_name) {
  RAW_LOG(ERROR, "Leak check %s detected leaks of %zu bytes in %zu objects", checker_name,
          static_cast<size_t>(total_.alloc_size), static_cast<size_t>(total_.allocs));

  // Group by bucket: never more groups than objects, each found through a
  // bucket-keyed map.
  AddressMap<int> index(alloc_, dealloc_);
  const int capacity = total_.allocs > 0 ? total_.allocs : 1;
  Entry* entries = static_cast<Entry*>((*alloc_)(sizeof(Entry) * static_cast<size_t>(capacity)));
  int n_groups = 0;
  struct GroupArgs {
    AddressMap<int>* index;
    Entry* entries;
    int* n_groups;
  } group_args = {&index, entries, &n_groups};
  map_.Iterate(
      +[](const void*, AllocValue* v, GroupArgs* a) {
        Bucket* b = v->bucket();
        int* slot = a->index->FindMutable(b);
        if (slot == nullptr) {
          Entry& e = a->entries[*a->n_groups];
          e.count = 0;
          e.bytes = 0;
          e.bucket = b;
          a->index->Insert(b, (*a->n_groups)++);
          slot = a->index->FindMutable(b);
        }
        a->entries[*slot].count++;
        a->entries[*slot].bytes += static_cast<int>(v->bytes);
      },
      &group_args);
  std::sort(entries, entries + n_groups);

  const int max_leaks = FLAGS_heap_check_max_leaks;
  const int to_report = (max_leaks > 0 && max_leaks < n_groups) ? max_leaks : n_groups;
  RAW_LOG(ERROR, "The %d largest leaks:", to_report);
  for (int i = 0; i < to_report; i++) {
    const Entry& e = entries[i];
    char buffer[2048];
    base::RawPrinter printer(buffer, sizeof(buffer));
    printer.Printf("Leak of %d bytes in %d objects allocated from:\n", e.bytes, e.count);
    for (int j = 0; j < e.bucket->depth; j++) {
      const void* pc = e.bucket->stack[j];
      char name[1024];
      if (symbolizer == nullptr || !symbolizer->Run(pc, name, sizeof(name))) name[0] = '\0';
      printer.Printf("\t@ %p %s\n", pc, name);
    }
    RAW_LOG(ERROR, "%s", buffer);
  }
  if (to_report < n_groups) {
    RAW_LOG(ERROR, "Skipping leaks numbered %d..%d", to_report, n_groups - 1);
  }
  (*dealloc_)(entries);
  if (!WriteProfile(file_name, total_, &map_)) {
    RAW_LOG(ERROR, "Could not write pprof profile to %s", file_name);
  }
}

void HeapProfileTable::Snapshot::ReportObject(const void* ptr, AllocValue* v, char*) {
  RAW_LOG(ERROR, "leaked %zu byte object %p", v->bytes, ptr);
}

void HeapProfileTable::Snapshot::ReportIndividualObjects() {
  char unused;
  map_.Iterate(&ReportObject, &unused);
}
